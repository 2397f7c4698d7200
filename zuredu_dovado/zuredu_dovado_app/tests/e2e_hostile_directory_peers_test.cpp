// End to end, against the running server program: directories that misbehave during a login. One that declares a
// message of 2 GiB and streams it, one that floods the login's search with large entries, one that takes the TLS
// connection and never completes its handshake, one that never answers while a client writes hundreds of logins,
// and one that drips its answer. Each is a directory played by the test on 127.0.0.1; each case asserts its figure
// (the server's memory, another user's pings, directory connections, time to the answer) and prints it on a line
// starting with "[ figures ]".
#include "e2e_figures.h"
#include "e2e_fixture.h"

#include "data_frame.h"
#include "directory_server_options.h"
#include "login_request.h"
#include "scripted_directory.h"
#include "set_directory_server_options_request.h"
#include "test_timing.h"

#include <QElapsedTimer>
#include <QTimer>

#include <iostream>
#include <memory>
#include <vector>

using namespace client_server_protocol;

namespace hostile_directory_peers_e2e {

// What the server's directory login makes of an answer: how long it took and its status (null when none came).
struct LoginFigure {
    qint64 msec = -1;
    std::shared_ptr<LoginResponse> answer;
};

class E2eHostileDirectoryPeersTest : public E2eFixture
{
protected:
    void SetUp() override
    {
        E2eFixture::SetUp();
        m_admin = loginAs(QStringLiteral("admin"));
    }
    void TearDown() override
    {
        // Later cases log in locally again.
        if (m_admin)
            setDirectory(0, false, false);
        m_admin.reset();
        E2eFixture::TearDown();
    }

    // Logins of unknown names go to the directory on the port (TLS from the first byte when asked); no
    // synchronisation runs.
    void setDirectory(quint16 directoryPort, bool useTls, bool isEnabled = true)
    {
        const DirectoryServerOptions options(
            isEnabled, HostPort(QStringLiteral("127.0.0.1"), directoryPort ? directoryPort : 1), useTls,
            QStringLiteral("cn=service,dc=test"), QStringLiteral("service secret"), QStringLiteral("ou=people,dc=test"),
            QStringLiteral("uid"), false, 3600000, DirectoryFieldMapping::defaultMapping());
        const auto set = m_admin->call<SetDirectoryServerOptionsResponse>(
            SetDirectoryServerOptionsRequest(m_admin->nextRequestId(), options, true));
        ASSERT_TRUE(set);
        ASSERT_EQ(set->error().errorCode(), 0) << set->toString().toStdString();
    }

    // Starts a directory login of a name the server does not know on a client of its own.
    static quint32 startLogin(E2eClient &client, const QString &userName)
    {
        const LoginRequest login(client.nextRequestId(), userName, QStringLiteral("directory password"),
                                 ClientType::Windows, QString(), true);
        client.send(login);
        return login.requestId();
    }
    static std::shared_ptr<LoginResponse> answerTo(E2eClient &client, quint32 requestId, int ceilingMsec)
    {
        std::shared_ptr<LoginResponse> found;
        E2eClient::waitFor(
            [&] {
                for (const auto &response : client.received<LoginResponse>()) {
                    if (response->requestId() == requestId)
                        found = response;
                }
                return found != nullptr || !client.isConnected();
            },
            ceilingMsec);
        return found;
    }

    // Streams `total` bytes after the header to the directory's connection taken last, a chunk whenever the system
    // has taken the one before, while the admin pings; returns the pings, in *before the admin's pings just before
    // the flood, and in *sent what the connection took.
    PingFigures flood(ScriptedDirectory &directory, qint64 total, const QByteArray &chunk, PingFigures *before,
                      qint64 *sent)
    {
        *before = pingFigures(*m_admin, 100);
        *sent = 0;
        return pingFigures(*m_admin, 400, [&] {
            while (*sent < total && directory.pendingBytes() >= 0 && directory.pendingBytes() < 4 * chunk.size()) {
                directory.send(chunk);
                *sent += chunk.size();
            }
            return *sent < total && directory.pendingBytes() >= 0;
        });
    }

    std::unique_ptr<E2eClient> m_admin;
};

TEST_F(E2eHostileDirectoryPeersTest, AMessageDeclaredAtTwoGibibytesClosesTheDirectoryConnection)
{
    ScriptedDirectory directory;
    directory.setResponder([](const ScriptedDirectory::Request &request) -> QByteArray {
        if (request.type != ScriptedDirectory::BindRequest)
            return QByteArray();
        return QByteArray::fromHex("3084"
                                   "7fffffff"
                                   "020101");
    });
    setDirectory(directory.port(), false);
    const qint64 pid = server().processId();
    const qint64 rssBefore = residentKiBOf(pid);
    const std::unique_ptr<E2eClient> client = connectClient();
    const quint32 login = startLogin(*client, QStringLiteral("flooded"));
    ASSERT_TRUE(E2eClient::waitFor([&] { return directory.answeredCount() > 0; }));
    qint64 sent = 0;
    PingFigures before;
    const PingFigures pings = flood(directory, 96LL << 20, QByteArray(1 << 20, '\x04'), &before, &sent);
    const qint64 rssAfter = residentKiBOf(pid);
    const std::shared_ptr<LoginResponse> answer = answerTo(*client, login, waitCeilingMs(20000));
    printFigures("a bind answer declared at 2 GiB", pings, rssBefore, rssAfter);
    std::cout << "[ figures ] bytes the server took before closing: " << sent << "; login answered "
              << (answer ? answer->status().name().toStdString() : "never") << std::endl;
    EXPECT_TRUE(directory.isClosedByPeer());
    EXPECT_LE(sent, 16LL << 20);
    EXPECT_LE(rssAfter - rssBefore, 24 * 1024);
    EXPECT_TRUE(latencyHeld(before, pings, {200}));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status(), LoginResponseStatus(LoginResponseStatus::DirectoryServerUnavailableError));
}

TEST_F(E2eHostileDirectoryPeersTest, LargeEntriesFloodingTheLoginsSearchAreCutOff)
{
    ScriptedDirectory directory;
    qint32 searchId = -1;
    directory.setResponder([&searchId](const ScriptedDirectory::Request &request) -> QByteArray {
        if (request.type == ScriptedDirectory::BindRequest)
            return ScriptedDirectory::response(ScriptedDirectory::BindResponse, request.id, 0);
        if (request.type == ScriptedDirectory::SearchRequest)
            searchId = request.id;
        return QByteArray();
    });
    setDirectory(directory.port(), false);
    const qint64 pid = server().processId();
    const qint64 rssBefore = residentKiBOf(pid);
    const std::unique_ptr<E2eClient> client = connectClient();
    const quint32 login = startLogin(*client, QStringLiteral("many"));
    ASSERT_TRUE(E2eClient::waitFor([&] { return searchId >= 0; }));
    // Entries of 64 KiB that all match the name.
    const QByteArray entry = ScriptedDirectory::entry(searchId, QStringLiteral("uid=many,ou=people,dc=test"), "uid",
                                                      "many" + QByteArray(64 * 1024, ' '));
    QByteArray chunk;
    while (chunk.size() < (1 << 20))
        chunk += entry;
    qint64 sent = 0;
    PingFigures before;
    const PingFigures pings = flood(directory, 96LL << 20, chunk, &before, &sent);
    const qint64 rssAfter = residentKiBOf(pid);
    const std::shared_ptr<LoginResponse> answer = answerTo(*client, login, waitCeilingMs(20000));
    printFigures("64 KiB entries for the login's search", pings, rssBefore, rssAfter);
    std::cout << "[ figures ] bytes the server took: " << sent << "; login answered "
              << (answer ? answer->status().name().toStdString() : "never") << std::endl;
    EXPECT_LE(rssAfter - rssBefore, 24 * 1024);
    EXPECT_TRUE(latencyHeld(before, pings, {200}));
    EXPECT_TRUE(E2eClient::waitFor([&] { return directory.isClosedByPeer(); }));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status(), LoginResponseStatus(LoginResponseStatus::DirectoryServerDuplicateUsersError));
}

TEST_F(E2eHostileDirectoryPeersTest, ATlsHandshakeThatNeverCompletesIsGivenUp)
{
    // The directory takes the connection and the client's hello, and says nothing.
    ScriptedDirectory directory;
    setDirectory(directory.port(), true);
    const std::unique_ptr<E2eClient> client = connectClient();
    QElapsedTimer time;
    time.start();
    const quint32 login = startLogin(*client, QStringLiteral("handshaker"));
    const std::shared_ptr<LoginResponse> answer = answerTo(*client, login, int(boundMsec(40000)));
    const qint64 answeredMsec = time.elapsed();
    const bool isClosed = E2eClient::waitFor([&] { return directory.openCount() == 0; }, int(boundMsec(5000)));
    std::cout << "[ figures ] TLS handshake never completed: login answered after " << answeredMsec << " ms with "
              << (answer ? answer->status().name().toStdString() : "nothing") << "; directory connection "
              << (isClosed ? "closed" : "still open") << std::endl;
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status(), LoginResponseStatus(LoginResponseStatus::DirectoryServerUnavailableError));
    // Connecting and the handshake share one budget of 15 s.
    EXPECT_LE(answeredMsec, boundMsec(20000));
    EXPECT_TRUE(isClosed);
}

// A server of its own: logins left waiting when the case ends would fail against the local table and lock the
// clients' address out for the other cases.
class E2eHostileDirectoryCrowdTest : public E2eHostileDirectoryPeersTest
{
protected:
    void TearDown() override
    {
        m_admin.reset();
        E2eFixture::TearDown();
    }
};

TEST_F(E2eHostileDirectoryCrowdTest, LoginsWrittenAtOnceOpenAFewDirectoryConnectionsAndCloseThemWhenTheirClientsGo)
{
    // The directory takes connections and never answers; 20 clients write 15 logins each in one write.
    ScriptedDirectory directory;
    directory.setResponder([](const ScriptedDirectory::Request &) { return QByteArray(); });
    setDirectory(directory.port(), false);
    const qint64 pid = server().processId();
    const int descriptorsBefore = openDescriptorsOf(pid);
    std::vector<std::unique_ptr<E2eClient>> clients;
    for (int c = 0; c < 20; ++c) {
        clients.push_back(connectClient());
        QByteArray burst;
        for (int i = 0; i < 15; ++i) {
            burst +=
                DataFrame(LoginRequest(clients.back()->nextRequestId(), QStringLiteral("silent%1x%2").arg(c).arg(i),
                                       QStringLiteral("pw"), ClientType::Windows, QString(), true)
                              .toByteArray(false))
                    .toByteArray();
        }
        clients.back()->sendRaw(burst);
    }
    // The first directory connections come at once; the pings give the server turns to open more if it would.
    ASSERT_TRUE(E2eClient::waitFor([&] { return directory.acceptedCount() >= 5; }));
    const PingFigures pings = pingFigures(*m_admin, 50);
    const int mostOpen = directory.mostOpenAtOnce();
    const int descriptorsDuring = openDescriptorsOf(pid);
    clients.clear();
    QElapsedTimer time;
    time.start();
    const bool isClosed = E2eClient::waitFor([&] { return directory.openCount() == 0; }, int(boundMsec(10000)));
    std::cout << "[ figures ] 300 directory logins in 20 writes: directory connections open at once " << mostOpen
              << ", server descriptors " << descriptorsBefore << " before, " << descriptorsDuring
              << " during; after the clients left, directory connections closed in " << time.elapsed() << " ms ("
              << directory.openCount() << " open), admin ping p99 " << pings.p99Msec << " ms" << std::endl;
    EXPECT_GE(mostOpen, 1);
    EXPECT_LE(mostOpen, 8);
    EXPECT_LE(descriptorsDuring - descriptorsBefore, 20 + 8 + 8);
    EXPECT_TRUE(isClosed);
}

TEST_F(E2eHostileDirectoryPeersTest, ADirectoryThatDripsItsAnswerIsGivenUpAtTheLoginsDeadline)
{
    // Every page comes 2 s after it was asked for, empty, with a cookie for another page: each answer is well
    // within the time-out of one request, and the pages would never end.
    ScriptedDirectory directory;
    QList<qint32> unanswered;
    int pages = 0;
    directory.setResponder([&unanswered](const ScriptedDirectory::Request &request) -> QByteArray {
        if (request.type == ScriptedDirectory::BindRequest)
            return ScriptedDirectory::response(ScriptedDirectory::BindResponse, request.id, 0);
        if (request.type == ScriptedDirectory::SearchRequest)
            unanswered.append(request.id);
        return QByteArray();
    });
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, [&] {
        if (unanswered.isEmpty() || directory.pendingBytes() < 0)
            return;
        ++pages;
        directory.send(ScriptedDirectory::response(ScriptedDirectory::SearchResultDone, unanswered.takeFirst(), 0,
                                                   ScriptedDirectory::pagedCookie("page" + QByteArray::number(pages))));
    });
    drip.start(2000);
    setDirectory(directory.port(), false);
    const std::unique_ptr<E2eClient> client = connectClient();
    QElapsedTimer time;
    time.start();
    const quint32 login = startLogin(*client, QStringLiteral("dripped"));
    const std::shared_ptr<LoginResponse> answer = answerTo(*client, login, int(boundMsec(60000)));
    const qint64 answeredMsec = time.elapsed();
    std::cout << "[ figures ] a page every 2 s: login answered after " << answeredMsec << " ms and " << pages
              << " pages with " << (answer ? answer->status().name().toStdString() : "nothing") << std::endl;
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status(), LoginResponseStatus(LoginResponseStatus::DirectoryServerUnavailableError));
    EXPECT_LE(answeredMsec, boundMsec(40000));
    EXPECT_TRUE(E2eClient::waitFor([&] { return directory.openCount() == 0; }));
}

} // namespace hostile_directory_peers_e2e
