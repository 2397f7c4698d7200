/*
 * Runs a Python script as a child process that plays the push services, and reads back what it
 * recorded. The constructor makes a test CA and a server certificate in the directory of
 * m_openssl, starts the script with their paths and the expected credentials, and takes the port
 * from its first output line. After that the results pass through one file, requests.jsonl, which
 * requests() parses anew on each call, waitForRequests() polls and clear() deletes.
 */
#include "push_mock_server.h"

#include "test_timing.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

const QString PushMockServer::kApnsToken = QStringLiteral("apns-provider-token");
const QString PushMockServer::kFcmToken = QStringLiteral("fcm-access-token");
const QString PushMockServer::kTopic = QStringLiteral("com.example.pushtest");

QByteArray PushMockServer::deviceKey()
{
    return QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
}

PushMockServer::PushMockServer()
{
    QFile extensions(m_openssl.path(QStringLiteral("server.ext")));
    // Clients connect to the bare address, so TLS verification needs it as an IP entry in
    // subjectAltName; the common name would not do.
    if (!extensions.open(QIODevice::WriteOnly)
        || extensions.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n") < 0)
        return;
    extensions.close();
    if (!m_openssl.makeSelfSigned(QStringLiteral("mock-ca"), QStringLiteral("ec:P-256"))
        || !m_openssl.run({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                           "server.key", "-subj", "/CN=127.0.0.1", "-out", "server.csr"})
        || !m_openssl.run({"x509", "-req", "-in", "server.csr", "-CA", "mock-ca.pem", "-CAkey", "mock-ca.plain.key",
                           "-set_serial", "5", "-days", "30", "-extfile", "server.ext", "-out", "server.pem"}))
        return;

    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(TESMAR_TEST_DATA_DIR "/push_mock.py"), m_openssl.path(QStringLiteral("server.pem")),
                     m_openssl.path(QStringLiteral("server.key")), m_openssl.path(QString()), kApnsToken, kFcmToken,
                     kTopic, QString::fromLatin1(deviceKey().toHex())});
    if (!m_process.waitForStarted(waitCeilingMs(10000))) {
        ADD_FAILURE() << "the push mock does not start";
        return;
    }
    // Ends with a whole line, or when the wait fails by timeout or exit. Without a number toInt()
    // gives 0, the value isRunning() takes as not running.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(waitCeilingMs(10000))) { }
    m_port = m_process.readLine().trimmed().toInt();
    if (m_port == 0)
        ADD_FAILURE() << "the push mock names no port";
}

PushMockServer::~PushMockServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(waitCeilingMs(5000));
    }
}

QString PushMockServer::url(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path);
}

QList<QJsonObject> PushMockServer::requests() const
{
    QList<QJsonObject> result;
    // Even an empty text splits into one piece, so removeLast() has something to remove.
    QList<QByteArray> lines = m_openssl.read(QStringLiteral("requests.jsonl")).split('\n');
    // The last piece is empty, or a line still being written.
    lines.removeLast();
    for (const QByteArray &line : lines)
        result.append(QJsonDocument::fromJson(line).object());
    return result;
}

bool PushMockServer::waitForRequests(qsizetype count, int timeoutMs) const
{
    // qWaitFor() keeps the event loop turning, so a sender in this thread can go on posting
    // meanwhile.
    return QTest::qWaitFor([&] { return requests().size() >= count; }, waitCeilingMs(timeoutMs));
}

void PushMockServer::clear()
{
    QFile::remove(m_openssl.path(QStringLiteral("requests.jsonl")));
}
