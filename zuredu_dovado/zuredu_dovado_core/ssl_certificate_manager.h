#pragma once

#include "ssl_certificate.h"
#include "ssl_certificate_file_options.h"

#include <QObject>

#include <functional>

class Engine;

// The certificate and private key of the shared TLS port. With certificate files configured they come from those
// files, which are watched and reloaded whenever they appear, disappear or change; without them, or while they
// cannot be used, the server serves its own self-signed certificate. That one is made once per database and kept
// there as a server property, so that clients see the same certificate after every restart.
//
// Main thread only, like the engine it reads.
class SslCertificateManager : public QObject
{
    Q_OBJECT

public:
    // Settles the certificate before returning. Ends the process with exit code 1 when it needs a self-signed
    // certificate and can neither read one from the database nor make one.
    SslCertificateManager(const SslCertificateFileOptions &sslArgs, Engine *engine, QObject *parent);

    // Never null once constructed.
    const SslCertificate &sslCertificate() const { return m_sslCertificate; }
    // Whether that is the server's own self-signed certificate: none was given, or the files given cannot be used.
    bool servesSelfSigned() const { return m_servesSelfSigned; }

    // How often the certificate files are looked at.
    static constexpr int kFilePollingInterval = 5000;

    // For tests about what happens around a new self-signed certificate rather than about making one: a new
    // 4096-bit key takes seconds, and many more on a busy machine. The maker given replaces the making until it is
    // reset with an empty one.
    static void setSelfSignedMakerForTesting(std::function<SslCertificate()> maker);

signals:
    // After every reload caused by a change of the certificate files, whatever it found.
    void changed();

private:
    // Null, with the reason in words, when the files cannot be used.
    SslCertificate createSslCertificateFromFile(QString *failure) const;
    SslCertificate getOrCreateSelfSignedSslCertificate();
    SslCertificate recreateSelfSignedSslCertificate();
    void reloadSslCertificateFromFile();

    SslCertificateFileOptions m_sslArgs;
    Engine *m_engine = nullptr;
    SslCertificate m_sslCertificate;
    bool m_servesSelfSigned = false;
};
