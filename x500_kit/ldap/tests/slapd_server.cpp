/*
 * Runs a real slapd for a test out of a temporary folder. start goes through stages that rest on
 * one another: certificates, database folder, configuration and LDIF, an offline load by slapadd,
 * then the server process and a wait for its ports. The static builders produce the LDIF text, and
 * their DNs have to agree with the suffix and access rules in the configuration. waitUntil stands
 * apart from the server and is a general wait on the event loop.
 */
#include "slapd_server.h"

#include "openssl_tool.h"
#include "test_timing.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

// The LDIF and the configuration below spell these DNs out again as literal text, so a change here
// has to be made there as well. The two passwords are taken from these constants.
const char *const SlapdServer::BaseDn = "dc=test";
const char *const SlapdServer::PeopleDn = "ou=people,dc=test";
const char *const SlapdServer::ServiceDn = "cn=service,dc=test";
const char *const SlapdServer::ServicePassword = "service-Secret-7";
const char *const SlapdServer::AdminDn = "cn=admin,dc=test";
const char *const SlapdServer::AdminPassword = "admin-Secret-9";

namespace {

quint16 freePort()
{
    // The listener closes on return, which frees the number for slapd to bind. A result of 0 means
    // that no port was found.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Opening for writing truncates, so an existing file is replaced. A short write counts as
    // failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool accepts(quint16 port)
{
    // The connection is dropped again on return; it merely shows that something listens.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(waitCeilingMs(1000));
}

} // namespace

bool waitUntil(const std::function<bool()> &predicate, int timeoutMsec)
{
    // The predicate is called until it first holds and never again: callers may take something in it.
    if (predicate())
        return true;
    bool satisfied = false;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // A tick that comes after success but before the loop has returned must not call the
        // predicate again.
        if (!satisfied && predicate()) {
            satisfied = true;
            loop.quit();
        }
    });
    poll.start(1);
    // With the loop as its context, this timer cannot fire once an early success has destroyed the
    // loop.
    QTimer::singleShot(waitCeilingMs(timeoutMsec), &loop, &QEventLoop::quit);
    loop.exec();
    // On a timeout the predicate is not asked once more, since a call that succeeded could take
    // something the caller would then miss.
    return satisfied;
}

SlapdServer::SlapdServer(const Options &options)
    : m_options(options)
{
}

SlapdServer::SlapdServer()
    : SlapdServer(Options())
{
}

SlapdServer::~SlapdServer()
{
    // slapd has to end before the members go, among them the temporary folder that holds its
    // database.
    stop();
}

QByteArray SlapdServer::ldif(const QByteArray &entries)
{
    // Parents come before their children, so the given entries can lie under ou=people. The blank
    // line after the password closes the service account's record; without it the first given
    // entry would run into it.
    QByteArray text = QByteArrayLiteral("dn: dc=test\nobjectClass: dcObject\nobjectClass: organization\no: test\n"
                                        "dc: test\n\n"
                                        "dn: ou=people,dc=test\nobjectClass: organizationalUnit\nou: people\n\n"
                                        "dn: cn=service,dc=test\nobjectClass: person\ncn: service\nsn: service\n"
                                        "userPassword: ");
    text += ServicePassword;
    text += "\n\n";
    text += entries;
    return text;
}

// rdnUid goes into the DN and uid into the attribute values, so the two can differ. The closing
// blank line ends the record, which lets several results be joined and passed to ldif.
QByteArray SlapdServer::person(const QString &rdnUid, const QString &uid, const QString &password,
                               const QStringList &extraLines)
{
    // Values beyond ASCII are written in base64, as LDIF requires.
    const QByteArray value = uid.toUtf8();
    // Bytes of a multi-byte UTF-8 character are negative where char is signed and above 127
    // elsewhere, so both bounds are needed. For example, "é" is C3 A9 and gives "uid:: w6k=",
    // where the double colon marks base64.
    const bool isAscii = std::all_of(value.cbegin(), value.cend(), [](char c) { return c > 0 && c < 127; });
    const QByteArray separator = isAscii ? ": " : ":: ";
    const QByteArray written = isAscii ? value : value.toBase64();
    QByteArray text = "dn: uid=" + rdnUid.toUtf8() + ",ou=people,dc=test\nobjectClass: inetOrgPerson\n"
                      "objectClass: messengerPerson\n";
    // The person class beneath inetOrgPerson requires cn and sn, so both repeat the uid.
    for (const char *name : {"uid", "cn", "sn"})
        text += name + separator + written + '\n';
    // An empty password leaves the attribute out, so the entry has no password to bind with.
    if (!password.isEmpty())
        text += "userPassword: " + password.toUtf8() + '\n';
    for (const QString &line : extraLines)
        text += line.toUtf8() + '\n';
    return text + '\n';
}

QString SlapdServer::caCertificatePath() const
{
    // Needs an earlier start, because makeCertificates creates m_openssl.
    return m_openssl->path(QStringLiteral("ca.pem"));
}

bool SlapdServer::makeCertificates()
{
    m_openssl = std::make_unique<OpensslTool>();
    const OpensslTool &o = *m_openssl;
    return o.run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                  "ca.key", "-subj", "/CN=Directory Test CA", "-days", "2", "-out", "ca.pem", "-addext",
                  "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"})
        && o.run({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
                  "server.key", "-subj", "/CN=127.0.0.1", "-out", "server.csr"})
        && writeFile(o.path("server.ext"), "subjectAltName=IP:127.0.0.1\nextendedKeyUsage=serverAuth\n")
        && o.run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial", "11",
                  "-days", "2", "-extfile", "server.ext", "-out", "server.pem"});
}

namespace {

// A path as one argument of slapd.conf: in double quotes, with quotes and backslashes escaped, so that a temporary
// folder with a blank in its name (the application's name goes into it) stays one argument.
QString quotedPath(const QString &path)
{
    QString escaped = path;
    // Backslashes go first. In the other order the backslash just added before a quote would
    // itself be doubled, and the quote would end the argument.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

bool SlapdServer::writeConfiguration() const
{
    const QString dir = m_dir.path();
    QString conf;
    // Schemas are read in order, and inetorgperson refers to definitions in cosine and core.
    conf += QStringLiteral("include /etc/ldap/schema/core.schema\n"
                           "include /etc/ldap/schema/cosine.schema\n"
                           "include /etc/ldap/schema/inetorgperson.schema\n");
    conf += QStringLiteral("include %1\n")
                .arg(quotedPath(QStringLiteral(TESMAR_TEST_DATA_DIR "/messenger_test.schema")));
    conf += QStringLiteral("pidfile %1\n").arg(quotedPath(dir + QStringLiteral("/slapd.pid")));
    conf += QStringLiteral("modulepath /usr/lib/ldap\nmoduleload back_mdb\n");
    conf += QStringLiteral("TLSCACertificateFile %1\nTLSCertificateFile %2\nTLSCertificateKeyFile %3\n")
                .arg(quotedPath(m_openssl->path("ca.pem")), quotedPath(m_openssl->path("server.pem")),
                     quotedPath(m_openssl->path("server.key")));
    // slapd's own default is 500 entries, paged searches included.
    if (m_options.sizeLimit > 0) {
        // The hard limit equals the soft one, so a client cannot get more by asking for more. With
        // sizeLimit 3, an unpaged search that matches 10 entries stops after 3, while a paged one
        // can still reach all 10.
        conf += QStringLiteral("sizelimit size.soft=%1 size.hard=%1 size.pr=500 size.prtotal=unlimited\n")
                    .arg(m_options.sizeLimit);
    } else {
        conf += QStringLiteral("sizelimit unlimited\n");
    }
    // Directives from here on belong to this database; the global ones have to stand above.
    conf += QStringLiteral("database mdb\nmaxsize 1073741824\nsuffix \"dc=test\"\nrootdn \"cn=admin,dc=test\"\n");
    conf += QStringLiteral("rootpw %1\n").arg(QLatin1String(AdminPassword));
    conf += QStringLiteral("directory %1\n").arg(quotedPath(dir + QStringLiteral("/db")));
    // The first rule that matches an attribute decides, so the password rule must precede the
    // general one, which would let everybody read it. The auth right lets an anonymous client bind
    // against the password without reading it.
    conf += QStringLiteral("access to attrs=userPassword by anonymous auth by self read by * none\n"
                           "access to * by * read\n");
    return writeFile(dir + QStringLiteral("/slapd.conf"), conf.toUtf8());
}

bool SlapdServer::start(const QByteArray &ldif)
{
    if (!m_dir.isValid() || !makeCertificates())
        return false;
    // slapd and slapadd expect the database directory to exist.
    QDir(m_dir.path()).mkdir(QStringLiteral("db"));
    if (!writeConfiguration() || !writeFile(m_dir.filePath("data.ldif"), ldif))
        return false;

    QProcess slapadd;
    // slapadd writes the database files directly, so it has to finish before slapd opens them.
    slapadd.start(QStringLiteral("/usr/sbin/slapadd"),
                  {"-q", "-f", m_dir.filePath("slapd.conf"), "-l", m_dir.filePath("data.ldif")});
    if (!slapadd.waitForFinished(waitCeilingMs(120000)) || slapadd.exitCode() != 0) {
        ADD_FAILURE() << "slapadd failed: " << slapadd.readAllStandardError().toStdString();
        return false;
    }

    m_port = freePort();
    m_tlsPort = freePort();
    // Error output joins the standard output, so the readAll below also catches the reason for an
    // early end.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // With a debug level given, even 0, slapd stays in the foreground. m_process is then the
    // server itself, and its state, terminate and kill apply to it.
    m_process.start(QStringLiteral("/usr/sbin/slapd"),
                    {"-d", "0", "-f", m_dir.filePath("slapd.conf"), "-h",
                     QStringLiteral("ldap://127.0.0.1:%1/ ldaps://127.0.0.1:%2/").arg(m_port).arg(m_tlsPort)});
    if (!m_process.waitForStarted(waitCeilingMs(30000)))
        return false;
    // slapd tells nothing when it listens: its ports are tried until both take a connection.
    const bool ended = !QTest::qWaitFor(
        [&] { return m_process.state() == QProcess::NotRunning || (accepts(m_port) && accepts(m_tlsPort)); },
        waitCeilingMs(30000));
    // The wait also succeeds when slapd has exited, so this comes before the verdict on the ports.
    if (m_process.state() == QProcess::NotRunning) {
        ADD_FAILURE() << "slapd ended: " << m_process.readAll().toStdString();
        return false;
    }
    // Despite its name, ended is true when the wait ran out while slapd was still running.
    if (ended) {
        ADD_FAILURE() << "slapd does not listen";
        return false;
    }
    return true;
}

void SlapdServer::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Waiting here means that isRunning is normally false as soon as kill returns.
    m_process.waitForFinished(waitCeilingMs(30000));
}

void SlapdServer::stop()
{
    // A call before start or after kill does nothing, so the destructor can call stop in any
    // state.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The termination request lets slapd close its database in order; kill follows when it has not
    // ended in time.
    m_process.terminate();
    if (!m_process.waitForFinished(waitCeilingMs(30000)))
        kill();
}
