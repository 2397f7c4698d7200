/*
 * Obtains a certificate and its private key through OpenSSL, by parsing PEM text or by generating
 * a self-signed pair, and converts both to Qt's types by way of PEM in memory. loadFromPem() or
 * generateSelfSigned() fills m_certificate and m_key, exportTo() copies them out, and the
 * destructor frees them. After a failure, errorLines() joins the builder's own sentence with what
 * OpenSSL has queued. That queue belongs to the thread, so a builder must be used on one thread
 * from construction to errorLines().
 */
#include "ssl_certificate_builder.h"

#include <QSslCertificate>
#include <QSslKey>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstring>
#include <memory>

namespace qtaux_network_impl {

namespace {

constexpr int kSelfSignedRsaBits = 4096;
constexpr char kSelfSignedEcCurve[] = "secp384r1";
constexpr long kSelfSignedValiditySeconds = 94608000; // 1095 days

struct BioDeleter
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

// The BIO reads the array in place, so the array must outlive it unchanged.
BioPtr readOnlyBio(const QByteArray &bytes)
{
    return BioPtr(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
}

// BIO_get_mem_data only lends the BIO's own buffer; the copy stays valid after the BIO is freed.
QByteArray bioContent(BIO *bio)
{
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return length > 0 ? QByteArray(data, qsizetype(length)) : QByteArray();
}

struct Passphrase
{
    const QByteArray *bytes;
};

// Hands OpenSSL the configured passphrase. Without one the key must be unencrypted: OpenSSL's own fallback
// would prompt on the terminal, which a server must never do.
int passphraseCallback(char *buffer, int size, int /*rwflag*/, void *userData)
{
    const auto *passphrase = static_cast<const Passphrase *>(userData);
    // A passphrase longer than OpenSSL's buffer is refused, not cut: with a size of 1024, 1024
    // bytes fit, as no terminator is written, and 1025 return -1, which fails the key read.
    if (passphrase == nullptr || passphrase->bytes->isEmpty() || passphrase->bytes->size() > size)
        return -1;
    std::memcpy(buffer, passphrase->bytes->constData(), size_t(passphrase->bytes->size()));
    return int(passphrase->bytes->size());
}

QSsl::KeyAlgorithm qtKeyAlgorithm(const EVP_PKEY *key)
{
    switch (EVP_PKEY_get_base_id(key)) {
    case EVP_PKEY_RSA:
        return QSsl::Rsa;
    case EVP_PKEY_DSA:
        return QSsl::Dsa;
    case EVP_PKEY_EC:
        return QSsl::Ec;
    case EVP_PKEY_DH:
        return QSsl::Dh;
    // Types without a case, such as Ed25519, end here.
    default:
        return QSsl::Opaque;
    }
}

} // namespace

SslCertificateBuilder::SslCertificateBuilder()
{
    // Only the errors of this builder's own calls belong in its error lines.
    ERR_clear_error();
}

SslCertificateBuilder::~SslCertificateBuilder()
{
    // Both calls accept null, so a builder that failed halfway is freed the same way.
    X509_free(m_certificate);
    EVP_PKEY_free(m_key);
}

bool SslCertificateBuilder::loadFromPem(const QByteArray &certificatePem, const QByteArray &privateKeyPem,
                                        const QByteArray &passphrase)
{
    BioPtr certificateBio = readOnlyBio(certificatePem);
    if (!certificateBio)
        return false;
    // Takes the first certificate in the text; later ones are not read.
    m_certificate = PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr);
    if (m_certificate == nullptr) {
        m_failure = QStringLiteral("the certificate file holds no readable PEM certificate");
        return false;
    }

    BioPtr keyBio = readOnlyBio(privateKeyPem);
    if (!keyBio)
        return false;
    Passphrase given{&passphrase};
    // OpenSSL asks the callback only when the key is encrypted, so a passphrase given with a
    // clear-text key has no effect.
    m_key = PEM_read_bio_PrivateKey(keyBio.get(), nullptr, passphraseCallback, &given);
    if (m_key == nullptr) {
        m_failure = passphrase.isEmpty()
                        ? QStringLiteral("the private key cannot be read (not a PEM private key, or one that needs a "
                                         "password)")
                        : QStringLiteral("the private key cannot be read (a wrong password, or not a PEM private "
                                         "key)");
        return false;
    }
    // A key of another pair loads as well as the right one, and every handshake made with the two fails: the pair
    // is refused here, where the files are named.
    if (X509_check_private_key(m_certificate, m_key) != 1) {
        m_failure = QStringLiteral("the private key does not belong to the certificate");
        return false;
    }
    return true;
}

bool SslCertificateBuilder::generateSelfSigned(QSsl::KeyAlgorithm algorithm)
{
    switch (algorithm) {
    case QSsl::Rsa:
        m_key = EVP_RSA_gen(kSelfSignedRsaBits);
        break;
    case QSsl::Ec:
        m_key = EVP_EC_gen(kSelfSignedEcCurve);
        break;
    default:
        return false;
    }
    if (m_key == nullptr)
        return false;

    m_certificate = X509_new();
    if (m_certificate == nullptr)
        return false;
    // Serial 1, valid from now for 1095 days, empty subject and issuer, no extensions.
    if (ASN1_INTEGER_set(X509_get_serialNumber(m_certificate), 1) != 1)
        return false;
    // Both times are offsets in seconds from now: 0 for the start, 1095 * 86400 = 94608000 for the
    // end.
    if (X509_gmtime_adj(X509_getm_notBefore(m_certificate), 0) == nullptr)
        return false;
    if (X509_gmtime_adj(X509_getm_notAfter(m_certificate), kSelfSignedValiditySeconds) == nullptr)
        return false;
    if (X509_set_pubkey(m_certificate, m_key) != 1)
        return false;
    if (X509_set_issuer_name(m_certificate, X509_get_subject_name(m_certificate)) != 1)
        return false;
    // The signature covers the fields set above, so it comes last. X509_sign returns the
    // signature's length, or 0 on failure, hence the test for more than 0.
    return X509_sign(m_certificate, m_key, EVP_sha384()) > 0;
}

// Call only after a load or generation that returned true: a mismatched pair, for one, leaves both
// members set. An output whose PEM cannot be written keeps the caller's value.
void SslCertificateBuilder::exportTo(QSslCertificate *certificate, QSslKey *key) const
{
    if (m_certificate == nullptr || m_key == nullptr)
        return;

    BioPtr certificateBio(BIO_new(BIO_s_mem()));
    if (certificateBio && PEM_write_bio_X509(certificateBio.get(), m_certificate) == 1)
        *certificate = QSslCertificate(bioContent(certificateBio.get()), QSsl::Pem);

    BioPtr keyBio(BIO_new(BIO_s_mem()));
    // Without a cipher the key is written in clear text, which QSslKey can read with an empty
    // passphrase.
    if (keyBio && PEM_write_bio_PrivateKey(keyBio.get(), m_key, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
        QByteArray keyPem = bioContent(keyBio.get());
        *key = QSslKey(keyPem, qtKeyAlgorithm(m_key), QSsl::Pem, QSsl::PrivateKey, QByteArray());
        // The clear-text key must not linger in freed memory.
        OPENSSL_cleanse(keyPem.data(), size_t(keyPem.size()));
        // keyPem was a copy; the BIO's own buffer still holds the key and has to be wiped before
        // keyBio frees it.
        char *data = nullptr;
        const long length = BIO_get_mem_data(keyBio.get(), &data);
        if (length > 0)
            OPENSSL_cleanse(data, size_t(length));
    }
}

QStringList SslCertificateBuilder::errorLines() const
{
    QStringList lines;
    if (!m_failure.isEmpty())
        lines.append(m_failure);
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio)
        return lines;
    // Printing empties OpenSSL's queue, so a second call returns only m_failure.
    ERR_print_errors(bio.get());
    return lines + QString::fromUtf8(bioContent(bio.get())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace qtaux_network_impl
