/* Prints every GBK double-byte code that glibc iconv converts, one per line:
   "CODE CODEPOINT" in hex, e.g. "B0A1 554A". Used by generate.js. */
#include <iconv.h>
#include <stdio.h>
#include <string.h>

int main(void)
{
    iconv_t cd = iconv_open("UTF-32LE", "GBK");
    if (cd == (iconv_t)-1) {
        perror("iconv_open");
        return 1;
    }
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            char in[2] = { (char)lead, (char)trail };
            unsigned char out[16];
            char* ip = in;
            char* op = (char*)out;
            size_t il = 2, ol = sizeof out;
            iconv(cd, NULL, NULL, NULL, NULL);
            if (iconv(cd, &ip, &il, &op, &ol) == (size_t)-1 || il != 0 || ol != sizeof out - 4)
                continue;
            unsigned cp = out[0] | out[1] << 8 | out[2] << 16 | (unsigned)out[3] << 24;
            printf("%02X%02X %04X\n", lead, trail, cp);
        }
    }
    iconv_close(cd);
    return 0;
}
