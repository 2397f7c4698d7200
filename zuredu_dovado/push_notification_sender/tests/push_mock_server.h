#pragma once

// The stand-in of APNs and FCM (tests/push_mock.py) as a running HTTP/2 TLS server on 127.0.0.1, with a
// certificate of its own test CA for IP 127.0.0.1. It expects the bearer tokens, topic and device key below.

#include "openssl_tool.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

class PushMockServer
{
public:
    static const QString kApnsToken;
    static const QString kFcmToken;
    static const QString kTopic;
    // The 32-byte key every test device registers.
    static QByteArray deviceKey();

    // Makes the certificates and starts the server; check isRunning().
    PushMockServer();
    ~PushMockServer();

    bool isRunning() const { return m_port != 0; }
    // https://127.0.0.1:<port><path>
    QString url(const QString &path = QString()) const;
    QString caCertificatePath() const { return m_openssl.path(QStringLiteral("mock-ca.pem")); }

    // Every request received since the last clear, in order, as the script records it.
    QList<QJsonObject> requests() const;
    // The time is stretched by the tests' time factor.
    bool waitForRequests(qsizetype count, int timeoutMs = 10000) const;
    void clear();

private:
    OpensslTool m_openssl;
    QProcess m_process;
    int m_port = 0;
};
