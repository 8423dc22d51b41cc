/*
 * Makes and reads the phone page's TLS certificate with OpenSSL, and turns text into QR code
 * modules with libqrencode. loadOrMakeCertificate makes a missing pair first. It does this through
 * makeCertificate, which generates a P-256 key, fills in and self-signs an X.509 v3 certificate,
 * renders both as PEM through pem, and writes each through writePrivate. It then reads the
 * certificate file back, whatever its origin, and takes its SHA-256 fingerprint with
 * fingerprintOf. Owned frees the OpenSSL objects on every early return. makeQrCode stands apart
 * and only copies libqrencode's module bits.
 */
#include "web/web_certificate.h"
#include "data/common_messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <qrencode.h>

namespace {

// Frees the held object with Free when it goes out of scope, so every early return below still
// releases the key and certificate; one must not be copied, since each copy would free the same
// pointer.
template <typename T, void (*Free)(T*)>
struct Owned {
    T* p = nullptr;
    ~Owned() { if (p) Free(p); }
};

// Runs `write` into a memory BIO and copies out what it wrote; when the BIO cannot be made or
// `write` returns 0 the result is empty, which makeCertificate counts as failure.
QByteArray pem(auto write)
{
    BIO* bio = BIO_new(BIO_s_mem());
    QByteArray out;
    if (bio && write(bio)) {
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        out = QByteArray(data, int(n));
    }
    BIO_free(bio);
    return out;
}

// Upper-case hex of the SHA-256 digest with a colon between bytes, so 32 bytes give 95 characters;
// empty when the digest fails.
QString fingerprintOf(X509* cert)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!X509_digest(cert, EVP_sha256(), digest, &n))
        return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(n)).toHex(':').toUpper());
}

// Writes a file readable by its owner alone, complete or not at all.
bool writePrivate(const QString& path, const QByteArray& data)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The owner-only permission is set on the temporary file before any data goes in, and is set
    // again on the final path once commit has renamed it into place.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(data);
    return f.commit() && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool makeCertificate(const QString& certFile, const QString& keyFile)
{
    // Both objects are owned from the start, so any failed step below frees the key and the
    // unfinished certificate.
    Owned<EVP_PKEY, EVP_PKEY_free> key{EVP_EC_gen("P-256")};
    Owned<X509, X509_free> cert{X509_new()};
    if (!key.p || !cert.p)
        return false;
    // Version value 2 means X.509 v3, which the extensions added below require.
    X509_set_version(cert.p, 2);
    unsigned char serial[16];
    // A random serial: browsers remember certificates by issuer and serial.
    if (RAND_bytes(serial, sizeof serial) != 1)
        return false;
    // Clearing the top bit keeps the 16 random bytes a positive ASN.1 integer.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.p));
    BN_free(bn);
    // Valid from one day before now, so a clock running a little behind still accepts it, until
    // ten years of 365 days ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert.p), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.p), 10L * 365 * 24 * 3600);
    X509_set_pubkey(cert.p, key.p);
    X509_NAME* name = X509_get_subject_name(cert.p);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Quorvel 手机记账"), -1, -1, 0);
    // Issuer equals subject, and the certificate is signed with its own key below: it is
    // self-signed.
    X509_set_issuer_name(cert.p, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.p, cert.p, nullptr, nullptr, 0);
    // Not a CA, for server authentication only, with localhost and both loopback addresses as
    // alternative names; any extension that fails to build abandons the whole certificate.
    for (const auto& [nid, value] : {std::pair{NID_basic_constraints, "critical,CA:FALSE"},
                                     std::pair{NID_ext_key_usage, "serverAuth"},
                                     std::pair{NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1,IP:::1"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        if (!ext)
            return false;
        X509_add_ext(cert.p, ext, -1);
        X509_EXTENSION_free(ext);
    }
    if (!X509_sign(cert.p, key.p, EVP_sha256()))
        return false;
    // Both PEM texts must be non-empty before either file is written; the key file is written
    // first.
    const QByteArray keyPem = pem([&](BIO* b) { return PEM_write_bio_PrivateKey(b, key.p, nullptr, nullptr, 0, nullptr, nullptr); });
    const QByteArray certPem = pem([&](BIO* b) { return PEM_write_bio_X509(b, cert.p); });
    return !keyPem.isEmpty() && !certPem.isEmpty() && writePrivate(keyFile, keyPem) && writePrivate(certFile, certPem);
}

} // namespace

QString webFolder(const QString& programFolder) { return QDir(programFolder).filePath(QStringLiteral("Web")); }

std::optional<WebCertificate> loadOrMakeCertificate(const QString& folder, QString* error)
{
    // The fingerprint stays empty until the certificate has been read back and parsed.
    WebCertificate c{QDir(folder).filePath(QStringLiteral("phone-cert.pem")), QDir(folder).filePath(QStringLiteral("phone-key.pem")), {}};
    // Either file missing remakes both, overwriting whichever one was still there.
    if (!QFileInfo::exists(c.certificateFile) || !QFileInfo::exists(c.keyFile)) {
        // The folder is limited to its owner (read, write, search) before the key goes into it.
        if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
            || !makeCertificate(c.certificateFile, c.keyFile)) {
            if (error)
                *error = QStringLiteral("无法在 %1 中创建证书！").arg(QDir::toNativeSeparators(folder));
            return std::nullopt;
        }
    }
    QFile f(c.certificateFile);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = certificateUnreadableMessage(c.certificateFile);
        return std::nullopt;
    }
    const QByteArray data = f.readAll();
    BIO* bio = BIO_new_mem_buf(data.constData(), int(data.size()));
    // Only the first PEM certificate in the file is read; a file that exists but yields none is
    // reported as damaged, with a hint to delete it.
    Owned<X509, X509_free> cert{PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)};
    BIO_free(bio);
    if (!cert.p) {
        if (error)
            *error = QStringLiteral("证书 %1 已损坏，请删除后重新启动。").arg(QDir::toNativeSeparators(c.certificateFile));
        return std::nullopt;
    }
    c.fingerprint = fingerprintOf(cert.p);
    return c;
}

// Version 0 lets libqrencode pick the smallest symbol that fits, at error level M; a null result
// (text too long or an error) leaves width 0 and no modules.
QrCode makeQrCode(const QString& text)
{
    QrCode out;
    const QByteArray bytes = text.toUtf8();
    QRcode* code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return out;
    out.width = code->width;
    out.modules.resize(size_t(code->width) * size_t(code->width));
    // Only bit 0 of each libqrencode byte marks a dark module; the higher bits are dropped.
    for (size_t i = 0; i < out.modules.size(); ++i)
        out.modules[i] = code->data[i] & 1;
    QRcode_free(code);
    return out;
}
