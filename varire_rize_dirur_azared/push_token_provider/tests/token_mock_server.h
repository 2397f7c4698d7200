#pragma once

// The Python stand-in of tests/token_mock.py as a running HTTPS server on 127.0.0.1 with a certificate of its own
// test CA, plus the keys and certificates of a test in a temporary directory. The process-wide default TLS
// configuration trusts the test CA while a TrustedTestCa lives, so requests verify the server as in production.

#include "openssl_tool.h"

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QSslConfiguration>
#include <QUrl>

class TokenMockServer
{
public:
    // Makes the test CA and the server's certificate (for IP 127.0.0.1) and starts the server; check isRunning().
    TokenMockServer();
    ~TokenMockServer();

    bool isRunning() const { return m_port != 0; }
    // https://127.0.0.1:<port><path>
    QUrl url(const QString &path = QString()) const;
    OpensslTool &openssl() { return m_openssl; }
    QString caCertificatePath() const { return m_openssl.path(QStringLiteral("mock-ca.pem")); }

    // The next answers; body is sent as it is.
    void setReply(int status, const QByteArray &body, int delayMs = 0);
    // The public key that the signatures of posted assertions must verify against.
    void setPublicKey(const QByteArray &pem);

    // Every request received so far, in order, as the script records it.
    QList<QJsonObject> requests() const;
    // Waits up to timeoutMs, stretched by the test time factor, for count requests.
    bool waitForRequests(qsizetype count, int timeoutMs = 30000) const;
    // The answers written so far, or given up because their client had gone.
    qsizetype answeredCount() const;

private:
    OpensslTool m_openssl;
    QString m_dir;
    QProcess m_process;
    int m_port = 0;
};

// Adds a CA to the process-wide default TLS configuration for its lifetime.
class TrustedTestCa
{
public:
    explicit TrustedTestCa(const QString &caCertificatePath);
    ~TrustedTestCa();

private:
    QSslConfiguration m_saved;
};

// Makes a private key with openssl ("rsa:2048", "ec:P-256", ...) as unencrypted PKCS#8 PEM and its public key.
struct TestKeyPair
{
    QByteArray privatePem;
    QByteArray publicPem;
};
TestKeyPair makeTestKeyPair(OpensslTool &openssl, const QString &name, const QString &keyKind);

// Runs the script's verify mode: the token's header and claims when its signature verifies, an empty object
// (with the script's reason in *error) otherwise.
QJsonObject verifyJwt(const QString &token, const QByteArray &publicPem, const OpensslTool &openssl,
                      QString *error = nullptr);
