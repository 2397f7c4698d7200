/*
 * Runs one real server process for a whole test suite and gives its tests clients that are
 * connected, past their handshakes or logged in. Suite set-up starts the server on a fresh storage
 * folder, reads the administrator's password from it, logs in as the administrator and collects
 * the test users' passwords from room messages. The server, port, folder and passwords are static,
 * so the tests of a suite share them and see what earlier tests left on the server. A set-up error
 * is kept as text and fails each test from SetUp. The team fixture adds three logged-in clients
 * and measurements taken around a disturbance.
 */
#include "e2e_fixture.h"

#include "initial_data_filler.h"
#include "socket_thread_check.h"
#include "test_timing.h"

#include "add_user_to_public_room_request.h"
#include "create_public_room_request.h"
#include "create_public_room_response.h"
#include "latest_text_messages_in_room_request.h"
#include "latest_text_messages_in_room_response.h"
#include "login_request.h"
#include "users_to_rooms_chart_request.h"
#include "users_to_rooms_chart_response.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <csignal>
#include <iostream>

using namespace client_server_protocol;

// These are statics of the base class, so suites deriving from it in one process use the same
// variables, one suite after another. Set-up and tear-down renew the server, folder, port,
// passwords and failure text; the open-file limit and the extra variables carry over.
std::unique_ptr<QTemporaryDir> E2eFixture::s_dir;
std::unique_ptr<ServerProcess> E2eFixture::s_server;
quint16 E2eFixture::s_port = 0;
QHash<QString, QString> E2eFixture::s_passwords;
QString E2eFixture::s_setUpFailure;
int E2eFixture::s_openFileLimit = 0;
QHash<QString, QString> E2eFixture::s_serverVariables;

void E2eFixture::SetUpTestSuite()
{
    // Left over from an earlier suite, a failure text would fail every test of this one, and old
    // passwords would belong to a server that is gone.
    s_setUpFailure.clear();
    s_passwords.clear();
    if (startServer())
        readTestUserPasswords();
}

void E2eFixture::TearDownTestSuite()
{
    // Null when a test has already ended the server through stopServer, which makes its own,
    // shorter checks; only the folder is left to drop then.
    if (s_server) {
        // Whatever the tests did, the server still runs and shuts down normally.
        EXPECT_TRUE(s_server->isRunning()) << "the server ended during the suite:\n"
                                           << s_server->output().right(20000).toStdString();
        // Has to follow the isRunning check, since stopping ends the process that check asks
        // about.
        const ProcessResult result = s_server->stop(SIGTERM);
        EXPECT_FALSE(result.crashed) << result.output().right(20000).toStdString();
        EXPECT_EQ(result.exitCode, 0) << result.standardError.right(20000).toStdString();
        // A sanitizer can report an error and let the program go on to exit with 0, so the exit
        // code alone would not show it.
        EXPECT_FALSE(result.standardError.contains(QStringLiteral("Sanitizer")))
            << result.standardError.right(20000).toStdString();
        // Every socket, framed, web or event stream, was deleted on the thread it lived on.
        EXPECT_FALSE(result.output().contains(QLatin1String(SocketThreadCheck::kLineText)))
            << result.output().right(20000).toStdString();
    }
    // The server goes before its storage folder, which QTemporaryDir deletes on destruction, so no
    // process is still using the files as they are removed.
    s_server.reset();
    s_dir.reset();
}

void E2eFixture::SetUp()
{
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // server that is absent or half prepared.
    ASSERT_TRUE(s_setUpFailure.isEmpty()) << s_setUpFailure.toStdString();
}

void E2eFixture::TearDown()
{
    if (HasFailure() && s_server)
        std::cerr << "--- the server's recent output ---\n"
                  << s_server->output().right(8000).toStdString() << "\n--- end of the server's output ---\n";
}

// Needs a running server: s_server is dereferenced without a check. Afterwards it is null, so
// server() must not be used again in the suite, while storage() still works because s_dir is kept.
void E2eFixture::stopServer()
{
    const ProcessResult result = s_server->stop(SIGTERM);
    EXPECT_FALSE(result.crashed) << result.output().right(20000).toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.standardError.right(20000).toStdString();
    s_server.reset();
}

QString E2eFixture::storage()
{
    return s_dir->filePath(QStringLiteral("storage"));
}

QString E2eFixture::adminPasswordFilePath()
{
    return QDir(storage()).filePath(QLatin1String(InitialDataFiller::kAdminPasswordFileName));
}

bool E2eFixture::startServer()
{
    // Ready once a TLS handshake on the port succeeds. A port picked by another test's server at the same time
    // ends this server at once ("address in use"): it starts again on another.
    QProcessEnvironment environment = serverEnvironment();
    // insert replaces a variable of the same name, so the suite's value wins over the one every
    // test server gets.
    for (auto it = s_serverVariables.cbegin(); it != s_serverVariables.cend(); ++it)
        environment.insert(it.key(), it.value());
    for (int attempt = 1;; ++attempt) {
        // The folder is renewed before the server is built because storage() reads s_dir. Each
        // attempt thus begins with empty storage and is a first start, the kind that writes the
        // password file read below.
        s_dir = std::make_unique<QTemporaryDir>();
        s_port = freeLocalPort();
        s_server = std::make_unique<ServerProcess>(QStringList{QStringLiteral("--listen"),
                                                               QStringLiteral("127.0.0.1:%1").arg(s_port),
                                                               QStringLiteral("--storage-dir"), storage()}
                                                       + testCertificateArguments(),
                                                   environment, QByteArray(), s_openFileLimit);
        if (waitForTls(s_port, *s_server))
            break;
        // Only a server that has ended is tried again, at most three times in all: ending on
        // attempts 1 and 2 leads to attempt 3, whose failure is final. One still running without
        // answering TLS did not lose its port, so another port would not help. s_server stays set
        // on failure, and tear-down still stops and checks it.
        if (attempt == 3 || s_server->isRunning()) {
            s_setUpFailure = QStringLiteral("the server did not start:\n") + s_server->output();
            return false;
        }
    }

    QFile passwordFile(adminPasswordFilePath());
    if (!passwordFile.open(QIODevice::ReadOnly)) {
        s_setUpFailure = QStringLiteral("no administrator password file in ") + storage();
        return false;
    }
    // Trimmed because white space around the password in the file, such as a final line break,
    // would make the login fail.
    s_passwords.insert(QStringLiteral("admin"), QString::fromUtf8(passwordFile.readAll()).trimmed());
    return true;
}

// Relies on startServer having stored the password of "admin". The administrator's client lives
// only for this call, so its connection does not linger into the tests.
bool E2eFixture::readTestUserPasswords()
{
    E2eClient admin(s_port);
    if (!admin.waitForEncrypted() || !admin.handshake()) {
        s_setUpFailure = QStringLiteral("the administrator's client cannot shake hands");
        return false;
    }
    const LoginResponse login = admin.login(QStringLiteral("admin"), password(QStringLiteral("admin")));
    if (login.status() != LoginResponseStatus::Success) {
        s_setUpFailure = QStringLiteral("the administrator cannot log in: ") + login.toString();
        return false;
    }
    const auto chart = admin.call<UsersToRoomsChartResponse>(UsersToRoomsChartRequest(admin.nextRequestId(), {}));
    if (!chart) {
        s_setUpFailure = QStringLiteral("the administrator got no users-to-rooms chart");
        return false;
    }
    // The greetings of the test users name their accounts and passwords.
    static const QRegularExpression credentials(
        QStringLiteral("user name <em>([^<]+)</em> and the password <em>([^<]+)</em>"));
    for (const qint64 roomId : chart->chart().roomIdToLastModifiedPairs().keys()) {
        const auto latest = admin.call<LatestTextMessagesInRoomResponse>(
            LatestTextMessagesInRoomRequest(admin.nextRequestId(), roomId, 0, 100));
        // One unread room is no failure in itself: if it held a needed greeting, the check after
        // the loop reports the missing name.
        if (!latest)
            continue;
        for (const TextMessage &message : latest->textMessages().textMessages()) {
            // Each captured group stops at the next "<", so a greeting with <em>bob</em> and
            // <em>abc</em> stores "abc" under "bob". Messages of other kinds do not match and are
            // passed over.
            const QRegularExpressionMatch match = credentials.match(message.text());
            if (match.hasMatch())
                s_passwords.insert(match.captured(1), match.captured(2));
        }
    }
    // password() gives an empty string for an unknown name, so a missing greeting would otherwise
    // surface later as a puzzling refused login.
    for (const char *name : {"bob", "alice"}) {
        if (!s_passwords.contains(QLatin1String(name))) {
            s_setUpFailure = QStringLiteral("no greeting names the password of ") + QLatin1String(name);
            return false;
        }
    }
    return true;
}

// The expectations are not fatal: a client that failed to connect is still returned, never null,
// and the test goes on with its failure recorded.
std::unique_ptr<E2eClient> E2eFixture::connectClient()
{
    auto client = std::make_unique<E2eClient>(s_port);
    EXPECT_TRUE(client->waitForEncrypted());
    EXPECT_TRUE(client->handshake());
    return client;
}

int E2eFixture::handshakeAll(std::vector<std::unique_ptr<E2eClient>> &clients, int *rounds)
{
    constexpr int kMaxRounds = 10;
    std::vector<bool> isAnswered(clients.size(), false);
    size_t answered = 0;
    int round = 0;
    // Each round visits every client not yet through. With three clients, one of them closed in
    // the first round, that round counts two and replaces the third; the second counts it, giving
    // 3 answered in 2 rounds. An empty vector takes 0 rounds.
    for (; answered < clients.size() && round < kMaxRounds; ++round) {
        for (size_t i = 0; i < clients.size(); ++i) {
            if (isAnswered[i])
                continue;
            if (clients[i]->waitForEncrypted() && clients[i]->handshake()) {
                isAnswered[i] = true;
                ++answered;
            } else if (!clients[i]->isConnected()) {
                // The replacement is first tried in the next round, so one made in the last round
                // is returned without a handshake and is not counted. A client that failed but is
                // still connected is kept and tried again.
                clients[i] = std::make_unique<E2eClient>(s_port, clients[i]->source());
            }
        }
    }
    if (rounds != nullptr)
        *rounds = round;
    return static_cast<int>(answered);
}

std::unique_ptr<E2eClient> E2eFixture::loginAs(const QString &userName, ClientType clientType,
                                               const QString &clientDeviceToken)
{
    auto client = connectClient();
    // An unsuccessful login is recorded without ending the test, and the client comes back
    // connected but not logged in.
    const LoginResponse response = client->login(userName, password(userName), clientType, clientDeviceToken);
    EXPECT_EQ(response.status(), LoginResponseStatus::Success) << userName.toStdString();
    return client;
}

ProcessResult E2eFixture::runBrowserCheck(const QString &command, const QString &userName,
                                          const QStringList &arguments, const QString &artifactsFolder)
{
    // The script takes its timeout in seconds, hence the division of the millisecond ceiling by
    // 1000. The artifacts folder is made absolute from the current directory, so it does not
    // depend on where the script runs.
    return runProcess(
        QStringLiteral("/usr/bin/python3"),
        QStringList{QStringLiteral(TESMAR_SOURCE_DIR "/zuredu_dovado/http_request_processor/tests/browser/"
                                   "web_client_checks.py"),
                    command, QStringLiteral("--url"), QStringLiteral("https://127.0.0.1:%1/").arg(s_port),
                    QStringLiteral("--user"), userName, QStringLiteral("--password"), password(userName),
                    QStringLiteral("--timeout"), QString::number(waitCeilingMs(20000) / 1000),
                    QStringLiteral("--artifacts-dir"), QDir::current().filePath(artifactsFolder)}
            + arguments);
}

QStringList E2eFixture::roomTexts(E2eClient &client, qint64 roomId)
{
    QStringList texts;
    const auto page = client.call<LatestTextMessagesInRoomResponse>(
        LatestTextMessagesInRoomRequest(client.nextRequestId(), roomId, 0, 100));
    // A failed read and an empty room both give an empty list; only the recorded failure tells
    // them apart.
    EXPECT_TRUE(page);
    if (page) {
        for (const TextMessage &message : page->textMessages().textMessages())
            texts.append(message.text());
    }
    return texts;
}

void E2eFixture::countWrongLoginsAtOnce(const QStringList &userNames, QMap<QString, int> *statuses)
{
    std::vector<std::unique_ptr<E2eClient>> clients;
    QList<quint32> requestIds;
    // Sending and waiting are separate loops: waiting here would finish one login before the next
    // was sent. Clients and request ids are filled in step, so the same index finds both.
    for (const QString &userName : userNames) {
        clients.push_back(connectClient());
        const LoginRequest login(clients.back()->nextRequestId(), userName, QStringLiteral("wrong"),
                                 ClientType::Windows, QString(), true);
        clients.back()->send(login);
        requestIds.append(login.requestId());
    }
    for (qsizetype i = 0; i < qsizetype(clients.size()); ++i) {
        const auto answer = clients[i]->waitForEvent<LoginResponse>(
            [&](const LoginResponse &response) { return response.requestId() == requestIds.at(i); });
        // Adds to what the map already holds, so repeated calls accumulate unless the caller
        // clears it. A status seen for the first time starts from 0.
        ++(*statuses)[answer ? answer->status().name() : QStringLiteral("no answer")];
    }
}

QString E2eFixture::countsText(const QMap<QString, int> &counts)
{
    // QMap iterates in key order, so equal counts always give the same text, whatever order the
    // answers came in. No counts give an empty string.
    QStringList texts;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        texts.append(QStringLiteral("%1 %2").arg(it.value()).arg(it.key()));
    return texts.join(u',');
}

qint64 E2eFixture::createPublicRoom(E2eClient &moderator, const QString &name, const QList<qint64> &memberIds)
{
    const auto created =
        moderator.call<CreatePublicRoomResponse>(CreatePublicRoomRequest(moderator.nextRequestId(), name));
    if (!created || created->error().errorCode() != 0) {
        ADD_FAILURE() << "cannot create the room " << name.toStdString() << ": "
                      << (created ? created->toString().toStdString() : "no answer");
        return -1;
    }
    for (const qint64 userId : memberIds) {
        const auto added = moderator.call<AddUserToPublicRoomResponse>(
            AddUserToPublicRoomRequest(moderator.nextRequestId(), userId, created->createdRoomId()));
        // Error code 0 means success. The first member that cannot be added ends the call with -1,
        // but the room and the members added before stay on the server.
        if (!added || added->error().errorCode() != 0) {
            ADD_FAILURE() << "cannot add user " << userId
                          << " to the room: " << (added ? added->toString().toStdString() : "no answer");
            return -1;
        }
    }
    return created->createdRoomId();
}

void E2eTeamFixture::SetUp()
{
    E2eFixture::SetUp();
    // A fatal assertion leaves only the function it stands in, so the base SetUp returns here even
    // after failing; without this check the logins would run against a server that did not start.
    if (HasFatalFailure())
        return;
    m_admin = loginAs(QStringLiteral("admin"));
    m_bob = loginAs(QStringLiteral("bob"));
    m_alice = loginAs(QStringLiteral("alice"));
}

BystanderFigures E2eTeamFixture::whileBystandersPing(const std::function<void()> &attack)
{
    BystanderFigures figures;
    PingerThread alice(port(), QStringLiteral("alice"), password(QStringLiteral("alice")), server().processId());
    PingerThread admin(port(), QStringLiteral("admin"), password(QStringLiteral("admin")), server().processId());
    // The early return leaves pinging false and the other figures at their defaults, so they must
    // not be read as measurements.
    if (!alice.waitUntilPinging() || !admin.waitUntilPinging())
        return figures;
    figures.pinging = true;
    // Both threads are already pinging when the baselines are taken, so each is measured beside
    // the other's load, as it will be during the attack. Memory is read last, just before the
    // attack, to leave the cost of the logins and baseline pings out of the difference.
    figures.aliceBefore = alice.takeFigures(100);
    figures.adminBefore = admin.takeFigures(100);
    figures.rssBeforeKib = residentKiBOf(server().processId());

    attack();

    // The pings run until these calls, so the figures span the whole attack. Memory is read again
    // once both have stopped.
    figures.aliceDuring = alice.stop(&figures.aliceAllAnswered);
    figures.adminDuring = admin.stop(&figures.adminAllAnswered);
    figures.rssAfterKib = residentKiBOf(server().processId());
    return figures;
}
