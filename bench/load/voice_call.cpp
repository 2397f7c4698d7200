// The voice relay of the real server program: talkers speak into one room in which listeners listen, all of them
// sessions logged in over TLS like desktop clients, each with a UDP socket of its own on 127.0.0.1.
//
// It starts the server on a prepared storage folder (pinned to the given CPUs with taskset), has the administrator
// put --talkers + --listeners users into a new public room, logs them in (handshake, login, the session's UDP key
// from its event), and sets each session's intercom summary: the talkers talk to the room, the listeners listen in
// it. Every session then sends a UDP ping, so that the server knows its client's address. The talkers send Opus
// frames (80 bytes) at --frame-rate frames per second, all talkers together, for --duration seconds, while one
// thread reads every listener's socket and counts what arrives. It reports:
//   - the frames sent, and what the kernel dropped at the server's socket (the server fell behind);
//   - the datagrams the server relayed: those the listeners received, and those the kernel dropped at their
//     sockets (the receiving thread fell behind), against frames x listeners;
//   - the CPU time of the server's busiest threads while sending (the UDP thread first), and relayed datagrams
//     per second of the UDP thread's CPU: the relay's rate per core.
//
//   voice_call --server build/rel/zuredu_dovado/zuredu_dovado_app/zuredu_dovado --storage DIR
//              [--talkers 50] [--listeners 1000] [--frame-rate 2500] [--duration 20] [--cpus 2,3]
//
// Every phase has a time limit; the exit code is 0 when every session logged in and every frame the server took
// in reached every listener.

#include "admin_client.h"
#include "load_connection.h"
#include "load_report.h"
#include "load_server.h"
#include "load_udp.h"
#include "load_worker.h"
#include "server_probe.h"
#include "tls_bench_clients.h"

#include "add_user_to_public_room_request.h"
#include "aes_crypt.h"
#include "arg_list.h"
#include "client_type.h"
#include "create_public_room_request.h"
#include "create_public_room_response.h"
#include "handshake_request.h"
#include "handshake_response.h"
#include "login_request.h"
#include "login_response.h"
#include "network_message.h"
#include "set_user_intercom_summary_request.h"
#include "tcp_ping_request.h"
#include "transmit_opus_frame_command.h"
#include "udp_crypt_key_changed_event.h"
#include "udp_ping_request.h"
#include "user_session_id_hash.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace client_server_protocol;

namespace {

// The protocol version of a current desktop client.
constexpr qint32 kProtocolVersion = 21;
// Room for a burst in each listener's receive queue (the system caps it at net.core.rmem_max).
constexpr int kListenerReceiveBuffer = 1 << 20;
// Milliseconds between two TCP pings of one ready session. VoiceClients::turn() compares it with
// m_clock, so a session that became ready at 5000 is first pinged in the first sweep at or after
// 25000.
constexpr qint64 kPingIntervalMs = 20000;

// Returns a non-blocking UDP socket bound to 127.0.0.1. The port stays 0 in the zeroed address, so
// the kernel picks a free one, and localPortOf() reads it back later. The caller owns the
// descriptor; VoiceClients closes it in its destructor.
int udpSocket()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kListenerReceiveBuffer, sizeof kListenerReceiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    return fd;
}

// Asks the kernel for the port it chose when udpSocket() bound the socket. The port comes in
// network byte order and is converted, because main() matches it against the host-order ports it
// hands to loopbackUdpDrops().
quint16 localPortOf(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    return ntohs(address.sin_port);
}

// CPU seconds and name of each of the server's threads, from the scheduler's account.
struct ThreadTime
{
    QString name;
    double cpuSeconds = 0;
};
// Keyed by thread id, not by name, since several threads may share a name. The figures are running
// totals since each thread began, so the caller takes one reading before and one after and
// subtracts. The process must still be alive, as its /proc entries go away with it.
QHash<qint64, ThreadTime> threadTimes(qint64 pid)
{
    QHash<qint64, ThreadTime> times;
    const QString taskDirectory = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(taskDirectory).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(taskDirectory + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        QFile comm(taskDirectory + QLatin1Char('/') + task + QStringLiteral("/comm"));
        // A thread can end between the directory listing and the open; it is then left out of the
        // result.
        if (!schedstat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue;
        // The first field of schedstat is the time spent on a CPU in nanoseconds: a line that
        // starts with 1500000000 gives 1.5 s. An empty read gives 0.
        times.insert(task.toLongLong(), ThreadTime{QString::fromUtf8(comm.readAll().trimmed()),
                                                   double(schedstat.readAll().split(' ').value(0).toLongLong()) / 1e9});
    }
    return times;
}

// One user's client: the TLS connection of its session and its UDP socket.
struct VoiceSession
{
    // A login goes through the stages from left to right, and the arrival of each answer moves it
    // on. Connecting to Summary are the stages counted in VoiceClients::m_inFlight. Failed is
    // final: nothing takes a session out of it.
    enum class Stage { Waiting, Connecting, Handshake, Login, Summary, Ready, Failed };

    LoadUser user;
    bool talks = false;
    Stage stage = Stage::Waiting;
    LoadConnection connection;
    QByteArray sessionId;
    // Computed once at login, because it goes in front of each datagram the session sends.
    QByteArray sessionIdHash;
    // Empty until the server's key event arrives, which may come before or after the login
    // response. A later event replaces it, and the next datagram is encrypted with the new key.
    QByteArray key;
    bool summarySent = false;
    // In milliseconds of VoiceClients::m_clock; it has a meaning once the session is Ready.
    qint64 nextPingMs = 0;
    // Stays -1 until helloAll() opens a socket for a ready session, so the loops over all sessions
    // use it to skip those that never logged in.
    int udpFd = -1;
    bool udpAnswered = false;
    // Counts this talker's own frames and wraps from 65535 to 0. At 50 frames per second that
    // takes about 22 minutes.
    quint16 frameNumber = 0;
};

// Owns the sessions and drives them all from the calling thread with one epoll set, without locks.
// The order of calls matters: add() for every user, loginAll(), helloAll(), and then sendFrame()
// mixed with turn(). A frame needs the session id, key and UDP socket which the earlier steps
// obtain. The TLS context is borrowed and must outlive the object.
class VoiceClients
{
public:
    VoiceClients(SSL_CTX *context, quint16 port, qint64 roomId, const QString &fixedPassword)
        : m_context(context)
        , m_port(port)
        , m_roomId(roomId)
        , m_fixedPassword(fixedPassword)
        , m_epoll(::epoll_create1(EPOLL_CLOEXEC))
    {
        m_aes.setPaddingEnabled(false);
        m_clock.start();
    }

    // The UDP sockets are bare descriptors and are closed here. A ListenerCounter reading them has
    // to be gone by then; main() declares its counter after the clients, so it is destroyed first.
    ~VoiceClients()
    {
        for (const auto &session : m_sessions) {
            if (session->udpFd >= 0)
                ::close(session->udpFd);
        }
        ::close(m_epoll);
    }

    void add(const LoadUser &user, bool talks)
    {
        // Each session has a heap object of its own, because epoll keeps its raw address: the
        // vector may grow and move its elements without moving the sessions.
        auto session = std::make_unique<VoiceSession>();
        session->user = user;
        session->talks = talks;
        m_sessions.push_back(std::move(session));
    }

    const std::vector<std::unique_ptr<VoiceSession>> &sessions() const { return m_sessions; }

    // Walks all sessions, so it suits progress reports and the end of a phase rather than the path
    // of each frame.
    int count(VoiceSession::Stage stage) const
    {
        int n = 0;
        for (const auto &session : m_sessions)
            n += session->stage == stage ? 1 : 0;
        return n;
    }

    // Logs every session in and sets its intercom summary, `window` of them in progress at a time.
    void loginAll(int window, int timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        size_t next = 0;
        qint64 lastReport = 0;
        while (!deadline.hasExpired()) {
            // Refills the window as logins finish or fail. A session whose connection cannot even
            // be opened is not counted in flight, so the loop goes straight on to the next one.
            while (next < m_sessions.size() && m_inFlight < window)
                start(m_sessions[next++].get());
            if (next == m_sessions.size() && m_inFlight == 0)
                return;
            // The wait is capped at 100 ms so that the deadline and the window are looked at again
            // even when the network is silent. The same call pings sessions which are ready while
            // others are still logging in.
            turn(100);
            if (m_clock.elapsed() - lastReport >= 10000) {
                lastReport = m_clock.elapsed();
                sayOut("[%5.0f s] ready %d, failed %d", double(lastReport) / 1000, count(VoiceSession::Stage::Ready),
                       count(VoiceSession::Stage::Failed));
            }
        }
        // After a timeout each session ends up either Ready or Failed, including those which were
        // still Waiting. The count of lost sessions in main() relies on this. For sessions that
        // had failed earlier, fail() does nothing.
        for (const auto &session : m_sessions) {
            if (session->stage != VoiceSession::Stage::Ready)
                fail(session.get(), "timed out");
        }
    }

    // Each ready session pings over UDP until it is answered (at most a few times): the server then knows the
    // address of its client. Returns the sessions answered.
    int helloAll(int timeoutMs)
    {
        for (const auto &session : m_sessions) {
            // A session that is not ready keeps udpFd at -1 and is passed over by the loops below.
            if (session->stage != VoiceSession::Stage::Ready)
                continue;
            session->udpFd = udpSocket();
            epoll_event event{};
            event.events = EPOLLIN;
            // One epoll set holds two kinds of entries: TCP entries carry a session pointer, UDP
            // entries a descriptor with the top bit set. User-space pointers on Linux have that
            // bit clear, so turn() can tell them apart. Descriptor 7 becomes 0x8000000000000007,
            // and the low 32 bits give 7 back.
            event.data.u64 = quint64(1) << 63 | quint64(session->udpFd);
            ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, session->udpFd, &event);
        }
        const QDeadlineTimer deadline(timeoutMs);
        int answered = 0;
        // Datagrams can get lost, so sessions still without an answer ping again, in at most five
        // rounds of about a second each. A round runs its full second before the answers are
        // counted, and the hello ends early once they match the number of ready sessions.
        for (int attempt = 0; attempt < 5 && !deadline.hasExpired(); ++attempt) {
            for (const auto &session : m_sessions) {
                if (session->udpFd >= 0 && !session->udpAnswered)
                    sendDatagram(session.get(), UdpPingRequest(quint32(attempt + 1)));
            }
            const QDeadlineTimer round(1000);
            while (!round.hasExpired())
                turn(50);
            answered = 0;
            for (const auto &session : m_sessions)
                answered += session->udpAnswered ? 1 : 0;
            if (answered == count(VoiceSession::Stage::Ready))
                break;
        }
        // From here on the listeners' sockets belong to the counting thread.
        for (const auto &session : m_sessions) {
            if (session->udpFd >= 0)
                ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, session->udpFd, nullptr);
        }
        return answered;
    }

    // Sends one frame from the talker, as its client sends it.
    void sendFrame(VoiceSession *talker)
    {
        // The stamp advances by 960 with each frame, so frame 3 carries 2880. It is derived from
        // the 16-bit number and therefore starts again from 0 together with it.
        const quint16 number = talker->frameNumber++;
        QByteArray payload(80, '\0');
        // Fills the whole payload: 20 words of 4 bytes are the 80 bytes allocated above. The two
        // numbers have to change together, or the fill would run past the buffer or leave zeros at
        // its end.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(payload.data()), 20);
        sendDatagram(talker, TransmitOpusFrameCommand(m_roomId, TesmarAudioFrame(payload, number, quint32(number) * 960)));
    }

    // Services the TCP connections for a moment: pings and whatever the server pushes.
    void turn(int timeoutMs)
    {
        epoll_event events[256];
        const int ready = ::epoll_wait(m_epoll, events, 256, timeoutMs);
        for (int i = 0; i < ready; ++i) {
            // The top bit marks a UDP socket, as tagged in helloAll(); the other entries are
            // session pointers. These remain valid even if an earlier event of the same batch
            // failed the session, because failed sessions stay in m_sessions.
            if (events[i].data.u64 >> 63)
                readHello(int(events[i].data.u64 & 0xffffffff));
            else
                service(static_cast<VoiceSession *>(events[i].data.ptr));
        }
        const qint64 now = m_clock.elapsed();
        // The sweep visits all sessions, so it runs at most once in 100 ms although turn() may be
        // called far more often. A ping is therefore late by that much or so, which is little
        // against its interval of 20 seconds.
        if (now - m_lastSweepMs < 100)
            return;
        m_lastSweepMs = now;
        for (const auto &owned : m_sessions) {
            VoiceSession *session = owned.get();
            if (session->stage == VoiceSession::Stage::Ready && now >= session->nextPingMs) {
                session->nextPingMs = now + kPingIntervalMs;
                session->connection.send(TcpPingRequest(session->connection.nextRequestId(),
                                                        QDateTime::currentMSecsSinceEpoch(), 0));
                // The ping has to be pushed out here: the sockets are registered edge-triggered,
                // and one that simply stays writable raises no new event that would flush it.
                service(session);
            }
        }
    }

    qint64 sendErrors() const { return m_sendErrors; }

private:
    // Opens the TCP connection and hands the session over to the event loop. The in-flight count
    // rises only after a successful open, so the early return must not lower it.
    void start(VoiceSession *session)
    {
        if (!session->connection.open(m_context, m_port)) {
            session->stage = VoiceSession::Stage::Failed;
            return;
        }
        session->stage = VoiceSession::Stage::Connecting;
        ++m_inFlight;
        epoll_event event{};
        // Edge-triggered, so EPOLLOUT can stay registered for good: an idle writable socket does
        // not wake the loop again and again. In return, whoever queues output must call service()
        // to get it moving.
        event.events = EPOLLIN | EPOLLOUT | EPOLLET | EPOLLRDHUP;
        event.data.ptr = session;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, session->connection.fd(), &event);
        service(session);
    }

    // Moves bytes both ways for one session and feeds the complete payloads to handle(). Answering
    // a message queues new output, so it goes round again to flush that at once, four times at
    // most, so that one session cannot hold up the others. What is left then waits for a later
    // event or call.
    void service(VoiceSession *session)
    {
        QList<QByteArray> payloads;
        for (int round = 0; round < 4; ++round) {
            // Remembered before the connection is serviced, so that the handshake goes out exactly
            // when a connecting session is found open, and not again in later rounds, where the
            // stage has moved on.
            const VoiceSession::Stage before = session->stage;
            payloads.clear();
            const LoadConnection::State state = session->connection.service(&payloads);
            if (before == VoiceSession::Stage::Connecting && state == LoadConnection::State::Open) {
                session->stage = VoiceSession::Stage::Handshake;
                session->connection.send(HandshakeRequest(session->connection.nextRequestId(), kProtocolVersion,
                                                          HostPort(), NetworkMessageType::allTypes().values()));
            }
            for (const QByteArray &payload : payloads)
                handle(session, payload);
            // Checked after the payloads, so messages that arrived together with the close are
            // still handled, and a refusal among them is reported as the reason. The call to
            // fail() below then has no effect, since the session has already failed.
            if (state == LoadConnection::State::Closed) {
                fail(session, session->stage == VoiceSession::Stage::Ready ? "lost" : "closed while logging in");
                return;
            }
            if (!session->connection.hasPendingOutput())
                return;
        }
    }

    // The state machine of a login: each answer is accepted only in the stage that waits for it
    // and triggers the next request. Answers out of turn are ignored.
    void handle(VoiceSession *session, const QByteArray &payload)
    {
        if (payload.size() < 2)
            return;
        // The first two bytes hold the message type. Looking at them first spares the cost of
        // decoding the many events the server pushes to a room's members. A compressed message
        // shows its real type only after decoding, so it is let through and sorted out by the
        // second switch.
        switch (qFromLittleEndian<quint16>(payload.constData())) {
        case NetworkMessageType::HandshakeResponse:
        case NetworkMessageType::LoginResponse:
        case NetworkMessageType::UdpCryptKeyChangedEvent:
        case NetworkMessageType::SetUserIntercomSummaryResponse:
        case NetworkMessageType::NetworkMessageWithCompressedArgsDataMark:
            break;
        default:
            return;
        }
        const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload));
        if (!message)
            return;
        switch (message->type().toInt()) {
        case NetworkMessageType::HandshakeResponse:
            if (session->stage != VoiceSession::Stage::Handshake)
                return;
            if (static_cast<const HandshakeResponse &>(*message).error().errorCode() != 0) {
                fail(session, "handshake refused");
                return;
            }
            session->stage = VoiceSession::Stage::Login;
            session->connection.send(LoginRequest(session->connection.nextRequestId(), session->user.name,
                                                  passwordOf(m_fixedPassword, session->user.name), ClientType::Windows,
                                                  QString(), true));
            return;
        case NetworkMessageType::LoginResponse: {
            if (session->stage != VoiceSession::Stage::Login)
                return;
            const auto &response = static_cast<const LoginResponse &>(*message);
            if (response.status() != LoginResponseStatus::Success) {
                fail(session, qPrintable(response.toString()));
                return;
            }
            session->sessionId = response.userSessionId();
            session->sessionIdHash = calculateUserSessionIdHash(session->sessionId);
            session->stage = VoiceSession::Stage::Summary;
            // Leaves the switch instead of returning, because the key may already be there; the
            // check at the end then sends the summary. The key event does the same for the
            // opposite order of arrival.
            break;
        }
        case NetworkMessageType::UdpCryptKeyChangedEvent:
            session->key = static_cast<const UdpCryptKeyChangedEvent &>(*message).udpCryptKey();
            break;
        case NetworkMessageType::SetUserIntercomSummaryResponse:
            if (session->stage != VoiceSession::Stage::Summary)
                return;
            // The last step of a login: the session gives its place in the window free, and its
            // ping clock starts. From here on fail() must not lower m_inFlight for it again.
            session->stage = VoiceSession::Stage::Ready;
            session->nextPingMs = m_clock.elapsed() + kPingIntervalMs;
            --m_inFlight;
            return;
        default:
            return;
        }
        // Logged in with a key: the session says what it does in the room.
        if (session->stage == VoiceSession::Stage::Summary && !session->key.isEmpty() && !session->summarySent) {
            session->summarySent = true;
            const FlatSet<qint64> room{m_roomId};
            // Listeners put the room into the first set and talkers into the second; the sets a
            // session does not use are empty.
            session->connection.send(SetUserIntercomSummaryRequest(session->connection.nextRequestId(),
                                                                   session->talks ? FlatSet<qint64>() : room,
                                                                   session->talks ? room : FlatSet<qint64>(),
                                                                   FlatSet<qint64>(), FlatSet<qint64>()));
        }
    }

    // Takes a session out of the run from whatever stage it is in. Calling it twice is harmless,
    // as the second call returns at once; otherwise the in-flight count would drop twice for one
    // login.
    void fail(VoiceSession *session, const char *reason)
    {
        if (session->stage == VoiceSession::Stage::Failed)
            return;
        // Ready sessions have already left the count and waiting ones never entered it. A session
        // that fails in Login lowers it by one, which lets loginAll() start the next.
        if (session->stage != VoiceSession::Stage::Ready && session->stage != VoiceSession::Stage::Waiting)
            --m_inFlight;
        // Prints the first five failures only, so that a server refusing everybody does not flood
        // the output. The total still shows in the stage counts.
        if (m_failuresShown < 5) {
            ++m_failuresShown;
            sayOut("%s: %s %s", qPrintable(session->user.name), reason, session->connection.failure().constData());
        }
        session->stage = VoiceSession::Stage::Failed;
        // Removed from epoll and reported before the connection is closed, while its descriptor
        // and failure text can still be asked for.
        if (session->connection.fd() >= 0)
            ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, session->connection.fd(), nullptr);
        session->connection.close();
    }

    // Wraps a message in two layers. The inner one, the session id and the message, is encrypted
    // with the session's key; the outer one puts the hash of the session id in clear in front of
    // it, so the receiver can tell whose key to use before it decrypts.
    void sendDatagram(VoiceSession *session, const NetworkMessage &message)
    {
        ArgList plain;
        plain.appendByteArray(session->sessionId);
        plain.appendByteArray(message.toByteArray(false));
        ArgList outer;
        outer.appendByteArray(session->sessionIdHash);
        outer.appendByteArray(m_aes.encrypt(plain.toByteArray(), session->key));
        const QByteArray datagram = outer.toByteArray();
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server.sin_port = htons(m_port);
        // The socket does not block, so a full send buffer makes this fail at once. The datagram
        // is then counted and not sent again, and the sending loop keeps its schedule.
        if (::sendto(session->udpFd, datagram.constData(), size_t(datagram.size()), 0,
                     reinterpret_cast<const sockaddr *>(&server), sizeof server)
            < 0)
            ++m_sendErrors;
    }

    // A datagram for a session in the hello phase: the server answered its ping.
    void readHello(int fd)
    {
        char buffer[2048];
        while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
            for (const auto &session : m_sessions) {
                if (session->udpFd == fd)
                    session->udpAnswered = true;
            }
        }
    }

    SSL_CTX *m_context;
    quint16 m_port;
    qint64 m_roomId;
    QString m_fixedPassword;
    int m_epoll;
    AesCrypt m_aes;
    std::vector<std::unique_ptr<VoiceSession>> m_sessions;
    // Sessions from Connecting to Summary. Raised in start(), lowered once per session: when the
    // summary is answered or in fail(). loginAll() ends when it is 0 and no session is left to
    // start.
    int m_inFlight = 0;
    int m_failuresShown = 0;
    qint64 m_sendErrors = 0;
    QElapsedTimer m_clock;
    qint64 m_lastSweepMs = 0;
};

// Reads every listener's socket on a thread of its own and counts the datagrams.
class ListenerCounter
{
public:
    explicit ListenerCounter(const std::vector<int> &fds)
        : m_epoll(::epoll_create1(EPOLL_CLOEXEC))
    {
        for (const int fd : fds) {
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.fd = fd;
            ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
        }
        // Started in the body, not in the initializer list: the atomics are declared after
        // m_thread, and the thread may touch them only once they are initialized.
        m_thread = std::thread([this] { run(); });
    }

    ~ListenerCounter()
    {
        // The thread has to be joined before the epoll descriptor is closed, since it polls that
        // descriptor until it sees the flag.
        m_stop.store(true);
        m_thread.join();
        ::close(m_epoll);
    }

    qint64 received() const { return m_received.load(std::memory_order_relaxed); }
    // When the last datagram arrived, in nanoseconds of the steady clock.
    qint64 lastReceiveNs() const { return m_lastReceiveNs.load(std::memory_order_relaxed); }

    // Returns when two readings 100 ms apart are equal, or after about 10 seconds. With readings
    // of 5000, 5200 and 5200 it stops at the third. Starting from -1 makes it wait at least once,
    // even if nothing has arrived yet.
    void waitUntilQuiet() const
    {
        qint64 last = -1;
        for (int i = 0; i < 100 && received() != last; ++i) {
            last = received();
            QThread::msleep(100);
        }
    }

private:
    void run()
    {
        DatagramBatchReader reader;
        epoll_event events[256];
        while (!m_stop.load(std::memory_order_relaxed)) {
            // It polls without sleeping: on 127.0.0.1 the sending thread does the receiving side's kernel work, and
            // a reader asleep in epoll_wait would add a wake-up to every datagram the relay sends.
            const int ready = ::epoll_wait(m_epoll, events, 256, 0);
            // The sockets are level-triggered, so any that do not fit into the 256 entries, or
            // still hold datagrams, are reported again by the next poll.
            for (int e = 0; e < ready; ++e) {
                reader.drain(events[e].data.fd, [this](int count) {
                    m_received.fetch_add(count, std::memory_order_relaxed);
                    m_lastReceiveNs.store(loadNowNs(), std::memory_order_relaxed);
                });
            }
        }
    }

    int m_epoll;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_received{0};
    // Stays 0 if nothing arrives; main() then gets a negative span from it and falls back on the
    // sending time.
    std::atomic<qint64> m_lastReceiveNs{0};
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs the server program's voice relay under a call."));
    parser.addHelpOption();
    LoadOptions flags(&parser);
    QString serverPath, storage, cpus, adminName, adminPassword, userPassword;
    double talkerCount = 0, listenerCount = 0, frameRate = 0, duration = 0, loginWindow = 0;
    flags.text("server", &serverPath, "", "The server program.");
    flags.text("storage", &storage, "", "The server's storage folder, with its database (used as it is).");
    flags.text("cpus", &cpus, "0,1", "The CPUs the server runs on (taskset -c); empty: not pinned.");
    flags.text("admin", &adminName, "admin", "The administrator's name.");
    flags.text("admin-password", &adminPassword, "qevur", "The administrator's password.");
    flags.text("user-password", &userPassword, "", "One password for every user (default: the name without digits).");
    flags.number("talkers", &talkerCount, "50", "Sessions that talk into the room.");
    flags.number("listeners", &listenerCount, "1000", "Sessions that listen in the room.");
    flags.number("frame-rate", &frameRate, "2500", "Frames per second, all talkers together (a talker sends 50).");
    flags.number("duration", &duration, "20", "Seconds of talking.");
    flags.number("login-window", &loginWindow, "64", "Logins in flight at once.");
    parser.process(app);
    // The option values are copied into the variables here, so none of them may be used before
    // this point.
    flags.read();
    const int talkers = int(talkerCount);
    const int listeners = int(listenerCount);
    if (serverPath.isEmpty() || storage.isEmpty() || talkers <= 0 || listeners <= 0 || frameRate <= 0
        || duration <= 0) {
        sayOut("--server, --storage and positive --talkers, --listeners, --frame-rate and --duration are needed");
        return 2;
    }
    // Each session takes two descriptors, one for TCP and one for UDP. The default 1050 sessions
    // need more than 2100, above the common soft limit of 1024.
    raiseDescriptorLimit();

    // ---- The server -----------------------------------------------------------------------------------------
    QTemporaryDir work;
    const QString serverLog = work.filePath(QStringLiteral("server.log"));
    const quint16 port = tls_bench::freePort();
    ServerProcess server({serverPath, storage, cpus, serverLog}, port);
    QString error;
    if (!server.start(&error)) {
        sayOut("the server did not start: %s", qPrintable(error));
        return 1;
    }
    const qint64 pid = server.pid();
    SSL_CTX *context = tls_bench::clientContext(true);
    // Queued output may be sent in parts, and its buffer may have moved by the time a write is
    // retried. Without the second mode OpenSSL rejects a retry from a different address. Both are
    // set before any connection is made from the context.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Declared before the connections, so freed after them.
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> contextOwner(context, SSL_CTX_free);
    AdminClient admin;
    if (!server.logAdminIn(admin, context, adminName, adminPassword, 120000, &error)) {
        sayOut("the administrator could not log in: %s (server log %s)", qPrintable(error), qPrintable(serverLog));
        server.stop();
        return 1;
    }

    // ---- The room and its members ---------------------------------------------------------------------------
    const QList<LoadUser> users = readUsers(admin, talkers + listeners);
    if (users.size() < talkers + listeners) {
        sayOut("only %lld users found, %d needed", qlonglong(users.size()), talkers + listeners);
        server.stop();
        return 1;
    }
    const auto created = std::dynamic_pointer_cast<CreatePublicRoomResponse>(admin.call(CreatePublicRoomRequest(
        admin.nextRequestId(),
        QStringLiteral("voice %1").arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"))))));
    // The cast gives null both when no answer came and when it is of another type, so one test
    // covers these cases and the server's own refusal.
    if (!created || created->error().errorCode() != 0) {
        sayOut("the room could not be created");
        server.stop();
        return 1;
    }
    const qint64 roomId = created->createdRoomId();
    int refused = 0;
    admin.pipeline(
        int(users.size()), 100,
        [&](int i) { return std::make_unique<AddUserToPublicRoomRequest>(admin.nextRequestId(), users.at(i).id, roomId); },
        [&](int, const Response *answer) { refused += !answer || answer->error().errorCode() != 0; });
    if (refused > 0)
        sayOut("%d members could not be added", refused);
    admin.close();

    // ---- Logins and the UDP hello ---------------------------------------------------------------------------
    VoiceClients clients(context, port, roomId, userPassword);
    // The first users of the list talk and the rest listen: with 50 talkers, users 0 to 49 talk
    // and those from 50 on listen.
    for (int i = 0; i < users.size(); ++i)
        clients.add(users.at(i), i < talkers);
    QElapsedTimer loginClock;
    loginClock.start();
    clients.loginAll(int(loginWindow), 900000);
    // Taken before the UDP hello; the count of lost sessions further down is measured against it.
    const int ready = clients.count(VoiceSession::Stage::Ready);
    sayOut("| logins | %d of %lld ready in %.1f s |", ready, qlonglong(users.size()),
           double(loginClock.elapsed()) / 1000);
    const int answered = clients.helloAll(15000);
    sayOut("| UDP hello | %d of %d sessions answered |", answered, ready);

    std::vector<VoiceSession *> talking;
    std::vector<int> listenerFds;
    QSet<quint16> listenerPorts;
    for (const auto &session : clients.sessions()) {
        // Only sessions that logged in and got their ping answered take part. The expected number
        // of datagrams is based on these listeners, not on the number asked for on the command
        // line.
        if (session->stage != VoiceSession::Stage::Ready || !session->udpAnswered)
            continue;
        if (session->talks) {
            talking.push_back(session.get());
        } else {
            listenerFds.push_back(session->udpFd);
            listenerPorts.insert(localPortOf(session->udpFd));
        }
    }
    if (talking.empty() || listenerFds.empty()) {
        sayOut("no talker or no listener is ready");
        server.stop();
        return 1;
    }

    // ---- Talking --------------------------------------------------------------------------------------------
    const QSet<quint16> serverPorts{port};
    // Starts reading before the first frame is sent, and after helloAll() has taken the sockets
    // out of the other epoll set, so each socket has a single reader.
    ListenerCounter counter(listenerFds);
    // The kernel's drop counts are running totals, so they are read before and after the talking
    // and subtracted.
    const qint64 serverDropsBefore = loopbackUdpDrops(serverPorts);
    const qint64 listenerDropsBefore = loopbackUdpDrops(listenerPorts);
    const QHash<qint64, ThreadTime> threadsBefore = threadTimes(pid);
    const ServerProbe probe(pid);
    const ServerProbe::Reading before = probe.read();
    const qint64 frameCount = qint64(frameRate * duration);
    const double framePeriodNs = 1e9 / frameRate;
    const qint64 sendStartNs = loadNowNs();
    QElapsedTimer sendClock;
    sendClock.start();
    qint64 sentFrames = 0;
    // The extra 30 seconds bound the run when this thread cannot keep up. Fewer frames are sent
    // then, and the expected count follows sentFrames, not the plan.
    while (sentFrames < frameCount && sendClock.elapsed() < qint64(duration * 1000) + 30000) {
        // Frame k is due at k periods after the start, hence the + 1 for frame 0. At 2500 frames
        // per second the period is 400000 ns, and after 1 ms the frames 0, 1 and 2 are due. After
        // a long sleep the loop below catches up in a burst, so the average rate holds.
        const qint64 due = std::min(frameCount, qint64(double(sendClock.nsecsElapsed()) / framePeriodNs) + 1);
        while (sentFrames < due) {
            // Round robin: 2500 frames per second over 50 talkers give each of them 50.
            clients.sendFrame(talking[size_t(sentFrames) % talking.size()]);
            ++sentFrames;
        }
        clients.turn(0);
        ::usleep(500);
    }
    // Read before the wait for the last datagrams, so that the wait does not lower the reported
    // sending rate.
    const double sendSeconds = double(sendClock.nsecsElapsed()) / 1e9;
    counter.waitUntilQuiet();
    // The relay's own time: until the last copy arrived, which is later than the last send when it fell behind.
    const double relaySeconds = std::max(sendSeconds, double(counter.lastReceiveNs() - sendStartNs) / 1e9);
    // This and the readings below come after the relay has gone quiet, so they include its work on
    // the last frames, and before server.stop(), because the process's figures and its socket's
    // drop count vanish with it.
    const ServerProbe::Reading after = probe.read();
    const QHash<qint64, ThreadTime> threadsAfter = threadTimes(pid);
    const qint64 serverDrops = loopbackUdpDrops(serverPorts) - serverDropsBefore;
    const qint64 listenerDrops = loopbackUdpDrops(listenerPorts) - listenerDropsBefore;
    const qint64 received = counter.received();
    // After loginAll() each session is either ready or failed, so the subtraction removes the
    // logins that failed. With 1050 users, 1048 ready and 3 failed now, 1 is lost. A session that
    // failed during the UDP hello counts as well.
    const int lost = clients.count(VoiceSession::Stage::Failed) - (int(users.size()) - ready);
    server.stop();

    // The busiest threads while talking; the UDP thread is the one that relays.
    QList<QPair<double, QString>> busiest;
    for (auto it = threadsAfter.cbegin(); it != threadsAfter.cend(); ++it) {
        // A thread that started during the talking has no earlier reading; the default of 0 then
        // counts all its time.
        const double spent = it->cpuSeconds - threadsBefore.value(it.key()).cpuSeconds;
        busiest.append({spent, it->name});
    }
    std::sort(busiest.begin(), busiest.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    const double relayCpu = busiest.isEmpty() ? 0 : busiest.first().first;
    const qint64 expected = sentFrames * qint64(listenerFds.size());
    // A datagram dropped at a listener's socket was still sent by the server, so it counts for the
    // relay and not against it.
    const qint64 relayed = received + listenerDrops;
    QString threadsText;
    for (int i = 0; i < std::min<qsizetype>(3, busiest.size()); ++i)
        threadsText += QStringLiteral("%1%2 %3 s").arg(i ? QStringLiteral(", ") : QString(), busiest.at(i).second)
                           .arg(busiest.at(i).first, 0, 'f', 2);

    sayOut("| talkers, listeners | %zu, %zu |", talking.size(), listenerFds.size());
    sayOut("| frames sent | %lld in %.1f s (%.0f/s); %lld send errors; %lld dropped at the server's socket |",
           qlonglong(sentFrames), sendSeconds, double(sentFrames) / sendSeconds, qlonglong(clients.sendErrors()),
           qlonglong(serverDrops));
    sayOut("| datagrams relayed | %lld of %lld expected (%.2f %%): %lld received, %lld dropped at the listeners' "
           "sockets |",
           qlonglong(relayed), qlonglong(expected), expected > 0 ? double(relayed) * 100 / double(expected) : 0.0,
           qlonglong(received), qlonglong(listenerDrops));
    sayOut("| server CPU while talking | %.2f s in all, busiest threads: %s; waited %.2f s for a CPU |",
           after.totalCpuSeconds - before.totalCpuSeconds, qPrintable(threadsText),
           ServerProbe::waitSecondsBetween(before, after));
    sayOut("| relay rate | %.0f datagrams/s over %.1f s until the last arrived; %.0f datagrams per second of the "
           "busiest thread's CPU |",
           double(relayed) / relaySeconds, relaySeconds, relayCpu > 0 ? double(relayed) / relayCpu : 0.0);
    sayOut("| sessions lost while talking | %d |", lost);
    // Drops at the listeners do not fail the run, as they are part of relayed. A frame that could
    // not be sent, or was dropped at the server's socket, does: it is in expected but has no
    // copies.
    return ready == users.size() && lost == 0 && relayed == expected ? 0 : 1;
}
