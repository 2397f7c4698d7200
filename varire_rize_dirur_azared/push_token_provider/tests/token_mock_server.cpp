/*
 * Runs the token mock script as a child process and exchanges data with it through files in one
 * directory. The constructor makes the certificates, starts the script and reads the port from its
 * standard output; the port stays 0 if any of this fails. After that, replies and the public key
 * go in as files, and requests and answers are read back from line logs, so each query sees the
 * state at that moment. TrustedTestCa lets clients in this process accept the mock's certificate,
 * and verifyJwt runs the same script once per token.
 */
#include "token_mock_server.h"

#include "test_timing.h"

#include <QFile>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kScript = QStringLiteral(TESMAR_TEST_DATA_DIR "/token_mock.py");

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

// The directory path comes from m_openssl, which is declared before m_dir and so is already
// constructed here.
TokenMockServer::TokenMockServer()
    : m_dir(m_openssl.path(QString()))
{
    if (!m_openssl.makeSelfSigned(QStringLiteral("mock-ca"), QStringLiteral("ec:P-256")))
        return;
    // Clients address the server by IP, so the certificate must carry that IP as a subjectAltName
    // to pass the host check.
    writeFile(m_openssl.path(QStringLiteral("server.ext")),
              "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    if (!m_openssl.run({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                        "server.key", "-subj", "/CN=127.0.0.1", "-out", "server.csr"}) ||
        !m_openssl.run({"x509", "-req", "-in", "server.csr", "-CA", "mock-ca.pem", "-CAkey", "mock-ca.plain.key",
                        "-set_serial", "11", "-days", "30", "-extfile", "server.ext", "-out", "server.pem"}))
        return;

    // Errors of the script show up in the test's own output, while standard output stays reserved
    // for the port line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {kScript, QStringLiteral("serve"), m_openssl.path(QStringLiteral("server.pem")),
                     m_openssl.path(QStringLiteral("server.key")), m_dir});
    if (!m_process.waitForStarted(waitCeilingMs(30000))) {
        ADD_FAILURE() << "the token mock does not start";
        return;
    }
    // One readyRead may bring only part of a line, hence the loop; it also ends on a timeout or
    // when the process exits. Without output, toInt() gives 0, which isRunning() reports as not
    // running.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(waitCeilingMs(30000))) { }
    m_port = m_process.readLine().trimmed().toInt();
    if (m_port == 0)
        ADD_FAILURE() << "the token mock names no port";
}

TokenMockServer::~TokenMockServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        // The wait matters because QProcess complains when it is destroyed with its process still
        // running.
        m_process.kill();
        m_process.waitForFinished(waitCeilingMs(30000));
    }
}

QUrl TokenMockServer::url(const QString &path) const
{
    // The path is inserted last, so percent escapes in it are not taken for placeholders.
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path));
}

void TokenMockServer::setReply(int status, const QByteArray &body, int delayMs)
{
    // The body travels as a JSON string, so it has to be valid UTF-8 to arrive unchanged.
    const QJsonObject reply{{QStringLiteral("status"), status},
                            {QStringLiteral("body"), QString::fromUtf8(body)},
                            {QStringLiteral("delay_ms"), delayMs}};
    // Renamed into place, so that the server never reads half a file.
    const QString part = m_openssl.path(QStringLiteral("reply.json.part"));
    writeFile(part, QJsonDocument(reply).toJson(QJsonDocument::Compact));
    // QFile::rename() does not overwrite an existing file, so the previous reply has to go first.
    QFile::remove(m_openssl.path(QStringLiteral("reply.json")));
    QFile::rename(part, m_openssl.path(QStringLiteral("reply.json")));
}

void TokenMockServer::setPublicKey(const QByteArray &pem)
{
    writeFile(m_openssl.path(QStringLiteral("public.pem")), pem);
}

QList<QJsonObject> TokenMockServer::requests() const
{
    QList<QJsonObject> result;
    // Splitting empty content still gives one piece, so removeLast() below has something to
    // remove.
    QList<QByteArray> lines = m_openssl.read(QStringLiteral("requests.jsonl")).split('\n');
    // The last piece is empty once every line is whole; a line the script is still writing is not counted yet.
    lines.removeLast();
    for (const QByteArray &line : std::as_const(lines))
        result.append(QJsonDocument::fromJson(line).object());
    return result;
}

qsizetype TokenMockServer::answeredCount() const
{
    // Whole lines only, as for the requests.
    return m_openssl.read(QStringLiteral("answers.jsonl")).count('\n');
}

bool TokenMockServer::waitForRequests(qsizetype count, int timeoutMs) const
{
    // The log is read again at each poll, and qWaitFor() keeps the event loop running so that this
    // process's own requests can proceed.
    return QTest::qWaitFor([&] { return requests().size() >= count; }, waitCeilingMs(timeoutMs));
}

TrustedTestCa::TrustedTestCa(const QString &caCertificatePath)
    : m_saved(QSslConfiguration::defaultConfiguration())
{
    QSslConfiguration changed = m_saved;
    changed.addCaCertificates(QSslCertificate::fromPath(caCertificatePath));
    QSslConfiguration::setDefaultConfiguration(changed);
}

TrustedTestCa::~TrustedTestCa()
{
    // Puts back the whole saved configuration, so nested instances must end in reverse order of
    // creation.
    QSslConfiguration::setDefaultConfiguration(m_saved);
}

TestKeyPair makeTestKeyPair(OpensslTool &openssl, const QString &name, const QString &keyKind)
{
    // The self-signed certificate that comes with the key is not used.
    if (!openssl.makeSelfSigned(name, keyKind) ||
        !openssl.run({"pkey", "-in", name + ".key", "-pubout", "-out", name + ".pub"}))
        return TestKeyPair();
    return TestKeyPair{openssl.read(name + ".key"), openssl.read(name + ".pub")};
}

QJsonObject verifyJwt(const QString &token, const QByteArray &publicPem, const OpensslTool &openssl, QString *error)
{
    const QString keyPath = openssl.path(QStringLiteral("verify.pub"));
    writeFile(keyPath, publicPem);
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), {kScript, QStringLiteral("verify"), keyPath});
    process.write(token.toUtf8());
    // Ends the script's input, so that reading to the end can finish.
    process.closeWriteChannel();
    if (!process.waitForFinished(waitCeilingMs(30000))) {
        ADD_FAILURE() << "the verifier does not finish";
        return QJsonObject();
    }
    const QByteArray output = process.readAllStandardOutput();
    // The exit code means something only after a normal exit. *error is written only in this
    // branch and keeps its old value on success or timeout.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(output + process.readAllStandardError()).trimmed();
        return QJsonObject();
    }
    return QJsonDocument::fromJson(output).object();
}
