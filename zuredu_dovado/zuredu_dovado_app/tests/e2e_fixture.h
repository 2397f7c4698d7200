#pragma once

// The end-to-end fixture: the real server program on 127.0.0.1 with a fresh storage folder and the tests'
// certificate, started once for a test suite and shared by its tests, and clients of the accounts a first start
// creates (admin, bob and alice). The administrator's password comes from the file the server writes; the test
// users' passwords from their greetings, which the administrator reads in the private rooms like any client would.
//
// A suite of a new feature derives its own class from E2eFixture and gets a server of its own.

#include "e2e_client.h"
#include "e2e_figures.h"
#include "process_helpers.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class E2eFixture : public ::testing::Test
{
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    // A public room made by the moderator's client, with the users added by the moderator; -1 on failure. Any
    // server's client will do (a test's own server too).
    static qint64 createPublicRoom(E2eClient &moderator, const QString &name, const QList<qint64> &memberIds);
    // The texts of the room's latest 100 messages as the client reads them (a failed read fails the test).
    static QStringList roomTexts(E2eClient &client, qint64 roomId);

protected:
    // Logs in under each of the names with a wrong password at once, each on a connection of its own (a refusal
    // that pauses holds only its own connection), and counts the answers by status name ("no answer" for none).
    static void countWrongLoginsAtOnce(const QStringList &userNames, QMap<QString, int> *statuses);
    // The counts as "2 InvalidPasswordError,1 no answer", for a figures line.
    static QString countsText(const QMap<QString, int> &counts);

    void SetUp() override;
    void TearDown() override;

    // A suite that starts its server under a limit of open files sets it before E2eFixture::SetUpTestSuite runs
    // (0: the limit of the tests); it holds until it is set again.
    static void setServerOpenFileLimit(int limit) { s_openFileLimit = limit; }
    // Environment variables of the suite's server beside those of every test server, set in the same way; they
    // hold until they are set again.
    static void setServerVariables(const QHash<QString, QString> &variables) { s_serverVariables = variables; }

    static quint16 port() { return s_port; }
    static QString storage();
    // Where a first start leaves the administrator's password.
    static QString adminPasswordFilePath();
    static ServerProcess &server() { return *s_server; }
    // Stops the suite's server with SIGTERM and expects a clean end; its storage stays for the suite to use.
    static void stopServer();

    // The password of "admin", "bob" or "alice".
    static QString password(const QString &userName) { return s_passwords.value(userName); }

    // A new connection past its handshake, not logged in.
    static std::unique_ptr<E2eClient> connectClient();
    // Takes connections made at once past their handshakes, in turn. On a busy machine the TLS handshakes, which
    // run below the sessions already in, may not all be reached within the server's limit for a connection's first
    // bytes: a connection closed that way is made again from its source address, as clients do, for at most ten
    // rounds. Returns how many are past their handshakes; rounds, when given, says how many rounds it took.
    static int handshakeAll(std::vector<std::unique_ptr<E2eClient>> &clients, int *rounds = nullptr);
    // A new connection logged in as the user with its password (a desktop client unless told otherwise); fails the
    // test when the login does not succeed.
    static std::unique_ptr<E2eClient> loginAs(const QString &userName, ClientType clientType = ClientType::Windows,
                                              const QString &clientDeviceToken = QString());
    // Runs a command of the browser checks (http_request_processor/tests/browser/web_client_checks.py) in headless
    // Chromium on the server's page as the user, with the arguments the command takes besides. A failing check
    // leaves its screenshot, page and console in the artifacts folder of the test's build folder; a passing one
    // ends with "PASS" and exit code 0.
    static ProcessResult runBrowserCheck(const QString &command, const QString &userName,
                                         const QStringList &arguments, const QString &artifactsFolder);


private:
    static bool startServer();
    static bool readTestUserPasswords();

    static std::unique_ptr<QTemporaryDir> s_dir;
    static std::unique_ptr<ServerProcess> s_server;
    static quint16 s_port;
    static QHash<QString, QString> s_passwords;
    static QString s_setUpFailure;
    static int s_openFileLimit;
    static QHash<QString, QString> s_serverVariables;
};

// A suite whose tests begin with the administrator, bob and alice logged in, each on a client of their own.
class E2eTeamFixture : public E2eFixture
{
protected:
    void SetUp() override;

    // Runs the attack while alice and admin ping the suite's server, each on a PingerThread of their own, with
    // their baselines (100 pings each) taken before it and their pings stopped after it. The attack is not run when
    // either could not log in and ping (pinging false), which the case asserts.
    static BystanderFigures whileBystandersPing(const std::function<void()> &attack);

    std::unique_ptr<E2eClient> m_admin;
    std::unique_ptr<E2eClient> m_bob;
    std::unique_ptr<E2eClient> m_alice;
};
