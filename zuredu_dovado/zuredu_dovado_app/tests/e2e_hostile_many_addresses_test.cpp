// End to end, against the real program: one peer with hundreds of addresses of its own (every one of the loopback
// network binds, as every one of an IPv6 /64 would). Connections that never log in, one from each address, stream
// the largest frames a newcomer may send, each a request that needs a login and is refused with a text naming it
// whole: the users pinging meanwhile wait for one of those refusals at a time, not for one of each address. And
// wrong passwords for names that exist, framed and in Basic credentials, from hundreds of addresses and thousands of
// connections: a user's own login waits for one password check of each network ahead of his, not for all of them.
#include "e2e_figures.h"
#include "e2e_fixture.h"
#include "e2e_raw_https_connection.h"
#include "tsan_annotations.h"

#include "create_user_request.h"
#include "create_user_response.h"
#include "data_frame.h"
#include "handshake_request.h"
#include "host_port.h"
#include "login_request.h"
#include "login_response.h"
#include "network_message_type.h"
#include "server_error_event.h"
#include "users_by_user_ids_request.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTimer>

#include <algorithm>
#include <iostream>
#include <memory>
#include <vector>

using namespace client_server_protocol;

namespace e2e_hostile_many_addresses {
namespace {

// The largest payload a connection may send before it logs in.
constexpr qsizetype kPreLoginMaxPayload = 65536;
constexpr qint64 kFirstMissingId = 5000000000;

// The i-th address of the peer's network 127.<network>.0.0/16, 127.<network>.0.1 on; 250 of them to each /24.
QHostAddress floodAddress(int i, int network = 40)
{
    return QHostAddress(QStringLiteral("127.%1.%2.%3").arg(network).arg(i / 250).arg(1 + i % 250));
}

// A frame of a UsersByUserIdsRequest naming as many ids as a newcomer's payload holds.
QByteArray largestPreLoginFrame()
{
    const auto payloadOf = [](qint64 idCount) {
        QList<qint64> ids;
        for (qint64 id = kFirstMissingId; id < kFirstMissingId + idCount; ++id)
            ids.append(id);
        return UsersByUserIdsRequest(1, FlatSet<qint64>(ids)).toByteArray(false);
    };
    qint64 idCount = 1000;
    const qsizetype perId = (payloadOf(idCount + 100).size() - payloadOf(idCount).size()) / 100;
    idCount += (kPreLoginMaxPayload - payloadOf(idCount).size()) / std::max<qsizetype>(1, perId);
    QByteArray payload = payloadOf(idCount);
    while (payload.size() > kPreLoginMaxPayload)
        payload = payloadOf(--idCount);
    return DataFrame(payload).toByteArray();
}

class E2eHostileManyAddressesTest : public E2eTeamFixture
{ };

// The flood's connections are past their handshakes before the bystanders' baseline; each then keeps a frame or two
// on its way (it writes the next once the system has taken the one before), and the attack lasts until every one of
// them has had its refusals. The main thread takes the newcomers as one caller, in turn by network, and each refusal
// costs it about half a millisecond. What held the users was the socket workers: each refusal, some 80,000
// characters naming 7,000 ids, was converted and compressed by the newcomer's worker, a millisecond or two a frame
// for each of the 37 newcomers a worker carries, and the users' connections on those workers waited for all of them
// (release build, at a load of 14 to 22 on 8 cores: p99 on the pings' own way 318 and 2,154 ms, wall 1.1 and 5.6 s,
// against 7 and 8 ms before; the workers' time two fifths in zlib). Long refusals are encoded on the pool now, in
// the turn of the newcomer's network there.
TEST_F(E2eHostileManyAddressesTest, NewcomersFromManyAddressesHoldNoLoggedInUser)
{
    if (TsanAnnotations::kEnabled)
        GTEST_SKIP() << "the newcomers from many addresses are measured in a release build";
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    // The test's one thread drives the 300 TLS clients and times the pings: under the sanitizer it ran at a full
    // processor, and the pings waited behind the newcomers' refusals it decrypted and inflated (wall p99 98 and 128 s
    // in two runs, the server's own freezes far shorter): the figures are the test's, not the server's.
    GTEST_SKIP() << "the newcomers from many addresses are measured in a release build";
#endif
#endif
    constexpr int kAddresses = 300;
    constexpr int kRefusalsEach = 10;
    const QByteArray frame = largestPreLoginFrame();
    ASSERT_GT(frame.size(), kPreLoginMaxPayload - 64);

    std::vector<std::unique_ptr<E2eClient>> flood;
    for (int i = 0; i < kAddresses; ++i)
        flood.push_back(std::make_unique<E2eClient>(port(), floodAddress(i)));
    ASSERT_EQ(handshakeAll(flood), kAddresses);

    const auto loginRequiredLines = [] {
        return server().output().count(QLatin1String("Login required, operation 'UsersByUserIdsRequest'"));
    };
    const qsizetype linesBefore = loginRequiredLines();
    std::vector<int> refusals(flood.size(), 0);
    bool allRefused = false;
    const BystanderFigures figures = whileBystandersPing([&] {
        allRefused = E2eClient::waitFor(
            [&] {
                bool done = true;
                for (size_t i = 0; i < flood.size(); ++i) {
                    E2eClient &client = *flood[i];
                    refusals[i] += int(client.payloads().size());
                    client.forgetReceived();
                    if (refusals[i] >= kRefusalsEach || !client.isConnected())
                        continue;
                    done = false;
                    if (client.bytesToWrite() < frame.size())
                        client.sendRaw(frame);
                }
                return done;
            },
            300000);
    });
    ASSERT_TRUE(figures.pinging);
    figures.print("before the newcomers",
                  QStringLiteral("during %1 newcomers from as many addresses, each streaming %2-byte frames")
                      .arg(kAddresses)
                      .arg(frame.size())
                      .toStdString());

    // Each network's lines pass the log's limiter a few times a minute (ten, then one with the count left out):
    // the flood's two networks leave a few dozen lines however many addresses they hold.
    const qsizetype lines = loginRequiredLines() - linesBefore;
    std::cout << "[figures] " << lines << " lines of refused newcomers' requests" << std::endl;
    EXPECT_LE(lines, 50);

    EXPECT_TRUE(allRefused);
    const int connected = int(std::count_if(flood.cbegin(), flood.cend(), [](const auto &c) { return c->isConnected(); }));
    EXPECT_EQ(connected, kAddresses);
    EXPECT_TRUE(figures.aliceAllAnswered);
    EXPECT_TRUE(figures.adminAllAnswered);
    // Within twice the rule's allowance, as the one-user floods are: on their own way the pings were within the rule
    // in some runs (55, 81 and 98 ms) and up to 175 ms in others at loads of 14 to 30 on 8 cores (335 ms once at a
    // load of 23), where the newcomers' refusals kept the pool's threads and the test's own clients busy.
    EXPECT_TRUE(withinTheRule(figures.aliceBefore, figures.aliceDuring, 2));
    EXPECT_TRUE(withinTheRule(figures.adminBefore, figures.adminDuring, 2));
}

// ---- Password checks.

// A flood of wrong passwords for the names of existing accounts, from addresses of the network 127.<network>/16.
struct LoginFlood {
    const char *name;
    int addresses;
    int connectionsEach;
    bool isBasic;
    int network;
};

const LoginFlood kLoginFloods[] = {
    {"FramedFrom500Addresses", 500, 1, false, 41},
    {"FramedFrom100AddressesTimes20", 100, 20, false, 42},
    {"BasicFrom100AddressesTimes20", 100, 20, true, 43},
};

constexpr char kUserPassword[] = "a-Secret-1";
// The names the flood guesses at in turn: each address may fail five times for a name before that name is paused
// there, and fifty times in all before the whole address is.
constexpr int kGuessedNames = 10;

class E2eHostileLoginFloodTest : public E2eTeamFixture, public ::testing::WithParamInterface<LoginFlood>
{
protected:
    // A new account with kUserPassword; fails the test when it cannot be made.
    void createAccount(const QString &name)
    {
        const auto created = m_admin->call<CreateUserResponse>(
            CreateUserRequest(m_admin->nextRequestId(), name, QString::fromLatin1(kUserPassword), UserProperties()));
        ASSERT_TRUE(created);
        ASSERT_EQ(created->error().errorCode(), 0) << created->error().errorText().toStdString();
    }

    static QByteArray basicStatusRequest(const QString &userName, const QString &password)
    {
        return "GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic "
            + (userName + QLatin1Char(':') + password).toUtf8().toBase64() + "\r\n\r\n";
    }

    // How long the user's framed login takes, from the address every test client has; -1 when it failed.
    static qint64 framedLoginMsec(const QString &userName)
    {
        const std::unique_ptr<E2eClient> client = connectClient();
        QElapsedTimer timer;
        timer.start();
        const LoginResponse answer = client->login(userName, QString::fromLatin1(kUserPassword));
        const qint64 took = timer.elapsed();
        EXPECT_EQ(answer.status(), LoginResponseStatus::Success) << userName.toStdString();
        return answer.status() == LoginResponseStatus::Success ? took : -1;
    }

    // How long the user's first request with Basic credentials takes (its password is checked); -1 when refused.
    static qint64 basicRequestMsec(const QString &userName)
    {
        e2e_raw_https::RawHttpsConnection connection(port());
        if (!connection.waitForEncrypted())
            return -1;
        QElapsedTimer timer;
        timer.start();
        connection.write(basicStatusRequest(userName, QString::fromLatin1(kUserPassword)));
        const e2e_raw_https::Answer answer = connection.waitForAnswer();
        const qint64 took = timer.elapsed();
        EXPECT_EQ(answer.status, 200) << userName.toStdString() << ": " << answer.describe();
        return answer.status == 200 ? took : -1;
    }
};

// One connection of the flood: a framed one keeps one wrong login under way, a web one one request with wrong Basic
// credentials; either is made again from its address when the server closes it.
class Guesser
{
public:
    Guesser(quint16 port, const QHostAddress &source, bool isBasic)
        : m_port(port)
        , m_source(source)
        , m_isBasic(isBasic)
    {
    }

    // Sends the next guess once the last is answered; returns the answers taken since the last call.
    int pump(const QStringList &names)
    {
        if (m_isBasic) {
            if (m_web && !m_web->isOpen()) {
                m_web.reset();
                m_isWaiting = false;
            }
            if (!m_web)
                m_web = std::make_unique<e2e_raw_https::RawHttpsConnection>(m_port, m_source.toString());
            int answers = 0;
            e2e_raw_https::Answer answer;
            while (m_web->takeAnswer(&answer)) {
                ++answers;
                m_isWaiting = false;
            }
            if (!m_isWaiting) {
                m_web->write("GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Basic "
                             + (names.at(m_guesses++ % names.size()) + QStringLiteral(":wrong")).toUtf8().toBase64()
                             + "\r\n\r\n");
                m_isWaiting = true;
            }
            return answers;
        }
        if (m_framed && !m_framed->isConnected()) {
            m_framed.reset();
            m_isWaiting = false;
        }
        if (!m_framed) {
            m_framed = std::make_unique<E2eClient>(m_port, m_source);
            m_framed->send(client_server_protocol::HandshakeRequest(
                m_framed->nextRequestId(), E2eClient::ProtocolVersion, HostPort(),
                client_server_protocol::NetworkMessageType::allTypes().values()));
            m_awaitsHandshake = true;
        }
        int answers = int(m_framed->payloads().size());
        m_framed->forgetReceived();
        // The handshake's answer is not a guess's.
        if (m_awaitsHandshake && answers > 0) {
            --answers;
            m_awaitsHandshake = false;
        }
        if (answers > 0)
            m_isWaiting = false;
        if (!m_isWaiting) {
            m_framed->send(client_server_protocol::LoginRequest(m_framed->nextRequestId(),
                                                                names.at(m_guesses++ % names.size()),
                                                                QStringLiteral("wrong"), ClientType::Windows,
                                                                QString(), true));
            m_isWaiting = true;
        }
        return answers;
    }

private:
    quint16 m_port;
    QHostAddress m_source;
    bool m_isBasic;
    std::unique_ptr<E2eClient> m_framed;
    std::unique_ptr<e2e_raw_https::RawHttpsConnection> m_web;
    bool m_isWaiting = false;
    bool m_awaitsHandshake = false;
    int m_guesses = 0;
};

// Before, the login routine began its check in an event of its own and the Basic head check outside any turn, so
// the password pool took every check under no owner, in the order they came: the user's check waited for all the
// flood's checks queued before it (the issue measured 2.5 to 20.9 s). Now each waits under its caller's network.
TEST_P(E2eHostileLoginFloodTest, AUsersLoginWaitsForOneCheckOfEachNetworkAhead)
{
    // Thousands of TLS connections: beyond the test run's limit under ThreadSanitizer, where the pool's turns are
    // covered by their own tests.
    if (TsanAnnotations::kEnabled)
        GTEST_SKIP() << "the login floods run in the ASan build";
    const LoginFlood &flood = GetParam();
    QStringList guessed;
    for (int i = 0; i < kGuessedNames; ++i) {
        guessed.append(QStringLiteral("n%1t%2").arg(flood.network).arg(i));
        createAccount(guessed.last());
        ASSERT_FALSE(HasFatalFailure());
    }
    // Every Basic measurement takes an account of its own: a check that passed is remembered for minutes.
    constexpr int kMeasurements = 3;
    QStringList users;
    for (int i = 0; i < 2 * kMeasurements; ++i) {
        users.append(QStringLiteral("n%1u%2").arg(flood.network).arg(i));
        createAccount(users.last());
        ASSERT_FALSE(HasFatalFailure());
    }
    const auto slowest = [&](int firstUser) {
        qint64 framed = 0;
        qint64 basic = 0;
        for (int i = 0; i < kMeasurements; ++i) {
            const qint64 login = framedLoginMsec(users.at(firstUser + i));
            const qint64 request = basicRequestMsec(users.at(firstUser + i));
            framed = login < 0 || framed < 0 ? -1 : std::max(framed, login);
            basic = request < 0 || basic < 0 ? -1 : std::max(basic, request);
        }
        return std::make_pair(framed, basic);
    };
    const std::pair<qint64, qint64> quiet = slowest(0);

    std::vector<std::unique_ptr<Guesser>> guessers;
    for (int a = 0; a < flood.addresses; ++a) {
        for (int c = 0; c < flood.connectionsEach; ++c)
            guessers.push_back(std::make_unique<Guesser>(port(), floodAddress(a, flood.network), flood.isBasic));
    }
    qint64 answers = 0;
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [&] {
        for (const auto &guesser : guessers)
            answers += guesser->pump(guessed);
    });
    pump.start(10);
    // The flood is under way once as many guesses as it has addresses are answered: the checks queue from then on.
    const bool isUnderWay = E2eClient::waitFor([&] { return answers >= flood.addresses; }, 120000);
    const std::pair<qint64, qint64> during = slowest(kMeasurements);
    pump.stop();
    guessers.clear();

    std::cout << "[figures] " << flood.name << ": " << answers << " guesses answered; the user's slowest framed login "
              << during.first << " ms (" << quiet.first << " ms before), first Basic request " << during.second
              << " ms (" << quiet.second << " ms before)" << std::endl;
    EXPECT_TRUE(isUnderWay);
    ASSERT_GE(quiet.first, 0);
    ASSERT_GE(quiet.second, 0);
    EXPECT_GE(during.first, 0);
    EXPECT_GE(during.second, 0);
    // Within the rule's 100 ms of the quiet figure, stretched by the time factor as every wait's ceiling is: a
    // login is not taken on its own way as a ping is, and the user's check itself runs at the password pool's lowest
    // weight beside the flood's, waiting for a processor as long as the machine's load says.
    EXPECT_LE(during.first, quiet.first + boundMsec(bystanderRuleMsec()));
    EXPECT_LE(during.second, quiet.second + boundMsec(bystanderRuleMsec()));
}

INSTANTIATE_TEST_SUITE_P(Floods, E2eHostileLoginFloodTest, ::testing::ValuesIn(kLoginFloods),
                         [](const ::testing::TestParamInfo<LoginFlood> &info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e_hostile_many_addresses
