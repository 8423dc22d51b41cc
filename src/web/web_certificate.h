#pragma once
// The phone page's own certificate: a self-signed certificate and its key,
// made on the first start in the program's data folder (both 0600), and the
// SHA-256 fingerprint that the pairing QR code carries so a phone can tell it
// reached this program.

#include <QString>
#include <optional>
#include <vector>

struct WebCertificate {
    QString certificateFile;
    QString keyFile;
    QString fingerprint;   // "AB:CD:..." SHA-256 of the certificate
};

// The certificate in `folder` (made with its key when missing); *error gets
// the reason when it can be neither read nor made.
std::optional<WebCertificate> loadOrMakeCertificate(const QString& folder, QString* error);

// The folder below the program folder where the certificate lives.
QString webFolder(const QString& programFolder);

// The modules of a QR code for `text` (row by row, true for dark), and its
// width; empty when the text does not fit a code.
struct QrCode {
    int width = 0;
    std::vector<bool> modules;
    bool dark(int x, int y) const { return modules[size_t(y) * size_t(width) + size_t(x)]; }
};
QrCode makeQrCode(const QString& text);
