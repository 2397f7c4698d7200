#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class OpensslTool;

// Runs the event loop until the predicate holds or the time is up; the predicate's value at the end. Unlike
// QTest::qWaitFor it never sleeps between turns, so work spread over many turns of the loop goes at full speed.
// The time is a ceiling for a quick machine, stretched by the test time factor.
bool waitUntil(const std::function<bool()> &predicate, int timeoutMsec = 30000);

// A real directory for tests: Debian's slapd in a temporary folder, filled by slapadd from LDIF, listening on
// 127.0.0.1 for plain LDAP and for LDAPS with a certificate of a test CA. The suffix is dc=test with the
// people under ou=people,dc=test; the service account cn=service,dc=test has the password ServicePassword and
// is an ordinary entry, so the size limit applies to it (the root DN cn=admin,dc=test is not limited).
class SlapdServer
{
public:
    struct Options
    {
        // The size limit of a search without paging; 0 for none. Paged searches get pages of up to 500
        // and no limit in total.
        int sizeLimit = 0;
    };

    explicit SlapdServer(const Options &options);
    SlapdServer();
    ~SlapdServer();

    // The base entries and the service account, then the given entries.
    static QByteArray ldif(const QByteArray &entries);
    // One person under ou=people: uid, cn and sn, the password, then further attribute lines as given.
    static QByteArray person(const QString &rdnUid, const QString &uid, const QString &password,
                             const QStringList &extraLines = {});

    // Writes the configuration, loads the LDIF, starts slapd and waits until both ports accept.
    bool start(const QByteArray &ldif);
    // Kills slapd at once (SIGKILL), as a directory that goes away.
    void kill();
    void stop();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

    quint16 port() const { return m_port; }
    quint16 tlsPort() const { return m_tlsPort; }
    // The PEM file of the CA that signed the LDAPS certificate.
    QString caCertificatePath() const;

    static const char *const BaseDn;
    static const char *const PeopleDn;
    static const char *const ServiceDn;
    static const char *const ServicePassword;
    static const char *const AdminDn;
    static const char *const AdminPassword;

private:
    bool makeCertificates();
    bool writeConfiguration() const;

    Options m_options;
    QTemporaryDir m_dir;
    std::unique_ptr<OpensslTool> m_openssl;
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
};
