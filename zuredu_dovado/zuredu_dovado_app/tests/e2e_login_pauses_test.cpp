// End to end, against the running server program: the login pauses cannot be dodged or misreported. Spellings of a
// directory user's name that no local user name matches (spaces around it, full-width letters) are refused before
// the directory is asked, counted under the name they fold to and answered as a wrong password, the right password
// included; and a crowd of web logins for one account sent at once is answered 429 wherever it is not checked,
// whichever step of the login found the pause. Peers use addresses of the loopback network of their own (curl binds
// its source to 127.0.0.x). Each case prints its figures on a line starting with "[ figures ]".
#include "e2e_fixture.h"

#include "directory_server_options.h"
#include "login_request.h"
#include "login_response.h"
#include "login_throttle.h"
#include "set_directory_server_options_request.h"
#include "slapd_server.h"
#include "test_timing.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryFile>

#include <atomic>
#include <iostream>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace client_server_protocol;

namespace login_pauses_e2e {

// A TCP relay on 127.0.0.1 in front of a directory, on a thread of its own, that counts the connections made
// through it: the directory's own view of who asked it.
class CountingRelay
{
public:
    explicit CountingRelay(quint16 upstreamPort)
        : m_upstreamPort(upstreamPort)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 64) != 0)
            return;
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~CountingRelay()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }

    quint16 port() const { return m_port; }
    int accepted() const { return m_accepted.load(); }

private:
    static sockaddr_in loopback(quint16 port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    void run()
    {
        std::vector<std::pair<int, int>> pairs;
        char buffer[65536];
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            for (const auto &pair : pairs) {
                fds.push_back({pair.first, POLLIN, 0});
                fds.push_back({pair.second, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            std::vector<size_t> closed;
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const auto &pair = pairs[(i - 1) / 2];
                const int to = fds[i].fd == pair.first ? pair.second : pair.first;
                const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
                bool isOpen = got > 0;
                for (ssize_t sent = 0; isOpen && sent < got;) {
                    const ssize_t now = ::write(to, buffer + sent, size_t(got - sent));
                    isOpen = now > 0;
                    sent += std::max<ssize_t>(now, 0);
                }
                if (!isOpen && (closed.empty() || closed.back() != (i - 1) / 2))
                    closed.push_back((i - 1) / 2);
            }
            for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
                ::close(pairs[*it].first);
                ::close(pairs[*it].second);
                pairs.erase(pairs.begin() + std::ptrdiff_t(*it));
            }
            if (fds[0].revents & POLLIN) {
                const int client = ::accept(m_listener, nullptr, nullptr);
                if (client < 0)
                    continue;
                ++m_accepted;
                const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in address = loopback(m_upstreamPort);
                if (upstream < 0 || ::connect(upstream, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
                    ::close(client);
                    if (upstream >= 0)
                        ::close(upstream);
                    continue;
                }
                pairs.emplace_back(client, upstream);
            }
        }
        for (const auto &pair : pairs) {
            ::close(pair.first);
            ::close(pair.second);
        }
    }

    quint16 m_upstreamPort;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
};

class E2eLoginPausesTest : public E2eFixture
{
protected:
    static QString url() { return QStringLiteral("https://127.0.0.1:%1/api/v1/login").arg(port()); }

    // Posts the logins from the source address all at once, in one curl; the status of each, in the order of the
    // passwords (0 when none came), with its Retry-After.
    static QList<QPair<int, int>> postLoginsAtOnce(const QString &source, const QString &userName,
                                                   const QStringList &passwords)
    {
        QTemporaryFile config;
        if (!config.open()) {
            ADD_FAILURE() << "no config file for curl";
            return {};
        }
        const auto quoted = [](const QString &text) {
            return QLatin1Char('"')
                + QString(text).replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'),
                                                                                         QStringLiteral("\\\""))
                + QLatin1Char('"');
        };
        QString text;
        for (const QString &password : passwords) {
            if (!text.isEmpty())
                text += QStringLiteral("next\n");
            const QString body = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("userName"), userName},
                                                                             {QStringLiteral("password"), password}})
                                                       .toJson(QJsonDocument::Compact));
            text += QStringLiteral("url = %1\nsilent\ninsecure\ninterface = %2\nmax-time = %3\noutput = \"/dev/null\"\n"
                                   "header = \"Content-Type: application/json\"\ndata-binary = %4\n"
                                   "write-out = \"%{urlnum} %{http_code} %header{retry-after}\\n\"\n")
                        .arg(quoted(url()), source, QString::number(waitCeilingMs(60000) / 1000), quoted(body));
        }
        config.write(text.toUtf8());
        config.flush();
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("--parallel"), QStringLiteral("--parallel-immediate"),
                                            QStringLiteral("--parallel-max"), QString::number(passwords.size()),
                                            QStringLiteral("-K"), config.fileName()});
        if (!curl.waitForFinished(waitCeilingMs(120000))) {
            curl.kill();
            curl.waitForFinished();
            ADD_FAILURE() << "curl did not end";
            return {};
        }
        QList<QPair<int, int>> answers(passwords.size(), {0, 0});
        for (const QByteArray &line : curl.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            const qsizetype index = fields.value(0).toInt();
            if (fields.size() >= 2 && index >= 0 && index < answers.size())
                answers[index] = {fields.value(1).toInt(), fields.value(2).toInt()};
        }
        return answers;
    }
};

// A directory matches "dana" also under " dana", "dana " or full-width letters, none of which the local user table
// can take. From one address, the right password under such a spelling is answered as a wrong one, and twelve wrong
// passwords under twelve such spellings are counted as "dana"'s: the pause comes after five, and the directory is
// asked for none of them.
TEST_F(E2eLoginPausesTest, SpellingsThatNoLocalNameMatchesNeverReachTheDirectoryAndShareItsPause)
{
    SlapdServer slapd;
    ASSERT_TRUE(slapd.start(SlapdServer::ldif(SlapdServer::person("dana", "dana", "dana-pw"))));
    CountingRelay relay(slapd.port());
    ASSERT_NE(relay.port(), 0);
    const std::unique_ptr<E2eClient> admin = loginAs(QStringLiteral("admin"));
    const auto directoryOptions = [&](bool isEnabled) {
        return DirectoryServerOptions(isEnabled, HostPort(QStringLiteral("127.0.0.1"), relay.port()), false,
                                      QString::fromLatin1(SlapdServer::ServiceDn),
                                      QString::fromLatin1(SlapdServer::ServicePassword),
                                      QString::fromLatin1(SlapdServer::PeopleDn), QStringLiteral("uid"), false, 3600000,
                                      DirectoryFieldMapping::defaultMapping());
    };
    const auto set = admin->call<SetDirectoryServerOptionsResponse>(
        SetDirectoryServerOptionsRequest(admin->nextRequestId(), directoryOptions(true), true));
    ASSERT_TRUE(set);
    ASSERT_EQ(set->error().errorCode(), 0) << set->toString().toStdString();

    // The name as the directory holds it logs in, through the relay.
    EXPECT_EQ(connectClient()->login(QStringLiteral("dana"), QStringLiteral("dana-pw")).status().value(),
              LoginResponseStatus::Success);
    const int askedForDana = relay.accepted();
    EXPECT_GE(askedForDana, 1);

    const QStringList spellings{
        QStringLiteral("dana "),          QStringLiteral(" dana"),         QStringLiteral("  dana"),
        QStringLiteral("dana  "),         QStringLiteral(" Dana "),        QStringLiteral("\tdana"),
        QStringLiteral("\uff44\uff41\uff4e\uff41"), QStringLiteral("\uff24\uff21\uff2e\uff21"),
        QStringLiteral("\uff44ana"),      QStringLiteral("\u3000dana"),    QStringLiteral("dana\u00a0"),
        QStringLiteral("\uff44\uff41\uff4e\uff41 ")};
    const std::unique_ptr<E2eClient> guesser = connectClient();
    // The right password under a spelling of its own first: a wrong password's answer.
    const LoginResponse rightButRefused = guesser->login(QStringLiteral(" dana "), QStringLiteral("dana-pw"));
    EXPECT_EQ(rightButRefused.status().value(), LoginResponseStatus::DirectoryServerInvalidCredentialsError);

    // The failures before the pause one after another, as a lock-out needs them; those after it at once, each on a
    // connection of its own, since each refusal waits.
    QMap<QString, int> statuses;
    const int beforePause = LoginThrottle::kMaxFailures - 1;
    for (int i = 0; i < beforePause; ++i)
        ++statuses[guesser->login(spellings.at(i), QStringLiteral("wrong")).status().name()];
    countWrongLoginsAtOnce(spellings.mid(beforePause), &statuses);
    // Paused: the right password under the directory's own spelling too.
    const LoginResponse right = guesser->login(QStringLiteral("dana"), QStringLiteral("dana-pw"));

    std::cout << "[ figures ] right password under \" dana \": " << rightButRefused.status().name().toStdString()
              << "; " << spellings.size() << " spellings from one address: " << countsText(statuses).toStdString()
              << "; then the right password: " << right.status().name().toStdString()
              << "; directory connections for them: " << relay.accepted() - askedForDana << std::endl;
    EXPECT_EQ(relay.accepted(), askedForDana);
    EXPECT_EQ(statuses.value(QStringLiteral("DirectoryServerInvalidCredentialsError")), beforePause);
    EXPECT_EQ(statuses.value(QStringLiteral("InvalidPasswordError")), spellings.size() - beforePause);
    EXPECT_EQ(right.status().value(), LoginResponseStatus::InvalidPasswordError);

    const auto off = admin->call<SetDirectoryServerOptionsResponse>(
        SetDirectoryServerOptionsRequest(admin->nextRequestId(), directoryOptions(false), false));
    ASSERT_TRUE(off);
}

// A hundred web logins for one account from one address at once, the right password among them: a few are checked
// and answered for what their passwords are (401 for each failed check, which the log counts, 200 at most once), and
// every other one is answered 429 with Retry-After, including those that waited for the checks under way and found
// the pause when their turn came. Four rounds, each from an address of its own.
TEST_F(E2eLoginPausesTest, EveryLoginOfACrowdThatIsNotCheckedIsToldToWait)
{
    constexpr int kLogins = 100;
    const struct {
        const char *source;
        const char *userName;
    } rounds[] = {{"127.0.0.81", "bob"}, {"127.0.0.82", "alice"}, {"127.0.0.83", "bob"}, {"127.0.0.84", "alice"}};
    for (const auto &round : rounds) {
        const QString source = QString::fromLatin1(round.source);
        const QString userName = QString::fromLatin1(round.userName);
        SCOPED_TRACE(round.source);
        QStringList passwords;
        for (int i = 0; i < kLogins; ++i)
            passwords.append(i == kLogins / 2 ? password(userName) : QStringLiteral("guess %1").arg(i));
        QList<QPair<int, int>> answers = postLoginsAtOnce(source, userName, passwords);
        // The server takes a few dozen web connections of one address at once and closes the others at once, before
        // their requests are read: those are sent again, as a client would, and come while the pause holds.
        int sentAgain = 0;
        for (int attempt = 0; attempt < 5; ++attempt) {
            QList<qsizetype> unanswered;
            for (qsizetype i = 0; i < answers.size(); ++i) {
                if (answers.at(i).first == 0)
                    unanswered.append(i);
            }
            if (unanswered.isEmpty())
                break;
            sentAgain += int(unanswered.size());
            QStringList again;
            for (const qsizetype i : unanswered)
                again.append(passwords.at(i));
            const QList<QPair<int, int>> answersAgain = postLoginsAtOnce(source, userName, again);
            for (qsizetype j = 0; j < unanswered.size(); ++j)
                answers[unanswered.at(j)] = answersAgain.value(j);
        }
        QMap<int, int> byStatus;
        int pausedWithoutRetryAfter = 0;
        for (const auto &answer : answers) {
            ++byStatus[answer.first];
            if (answer.first == 429 && answer.second < 1)
                ++pausedWithoutRetryAfter;
        }
        // Each failed check leaves its line, written before its answer; the lines are read as they come.
        const QString failedLine = source + QStringLiteral(" through the web API failed:");
        E2eClient::waitFor([&] { return server().output().count(failedLine) >= byStatus.value(401); },
                           10000);
        const int checkedAndFailed = int(server().output().count(failedLine));
        QStringList figures;
        for (auto it = byStatus.cbegin(); it != byStatus.cend(); ++it)
            figures.append(QStringLiteral("%1 x%2").arg(it.key()).arg(it.value()));
        std::cout << "[ figures ] " << kLogins << " web logins of " << round.userName << " at once from "
                  << round.source << ": " << figures.join(QStringLiteral(", ")).toStdString()
                  << "; failed checks in the log: " << checkedAndFailed << "; sent again after their connection was "
                  << "refused: " << sentAgain << std::endl;
        EXPECT_EQ(byStatus.value(0), 0);
        EXPECT_EQ(byStatus.value(401), checkedAndFailed);
        EXPECT_LE(checkedAndFailed, 2 * LoginThrottle::kMaxFailures);
        EXPECT_LE(byStatus.value(200), 1);
        EXPECT_EQ(byStatus.value(429), kLogins - byStatus.value(401) - byStatus.value(200));
        EXPECT_EQ(pausedWithoutRetryAfter, 0);
    }
}

} // namespace login_pauses_e2e
