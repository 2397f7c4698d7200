// The voice relay as the UDP thread runs it, one received datagram at a time: open the envelope, decrypt, decode,
// choose the recipients, and encrypt and send one copy to each over a real socket on 127.0.0.1. A number of talkers
// speak into one room in which the listeners listen; each Opus frame (80 bytes, 20 ms of voice) goes out once per
// listener. Every listener has a UDP socket of its own on 127.0.0.1, and a receiver thread reads them all (epoll
// and recvmmsg) and counts what arrives, so that loss shows: sent against received, and what the kernel dropped
// for a full receive queue (the drops column of /proc/net/udp for the listeners' sockets).
//
// Arguments of each case: talkers, listeners. Counters:
//   frames      received frames relayed per second of wall time;
//   sent        datagrams sent per second of wall time (one per listener and frame);
//   sent/cpu-s  datagrams sent per second of the relay thread's own CPU time: the relay's rate per core;
//   received    datagrams the listeners read, in per cent of those sent;
//   dropped     datagrams the kernel dropped at the listeners' sockets, in per cent of those sent;
//   send-errors datagrams the relay's socket failed to send.
// Run it with two CPUs (taskset -c 2,3): the relay runs on the first, the receiver thread on the last, so that the
// relay's figures are its own. With one CPU both share it. On 127.0.0.1 the relay's sends also do the kernel's
// receiving work for the listeners' sockets (routing, queueing, waking the reader), which a real network takes off
// the server: the figures are on the safe side.
#include "aes_crypt.h"
#include "arg_list.h"
#include "bench_support.h"
#include "host_port.h"
#include "load/load_udp.h"
#include "transmit_opus_frame_command.h"
#include "udp_datagram_relay.h"
#include "user_intercom_summary.h"
#include "user_session_id_hash.h"
#include "user_to_room_relation_set.h"

#include <benchmark/benchmark.h>

#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QSet>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace client_server_protocol;

namespace {

constexpr qint64 kRoomId = 1;
// Every talker's frames are distinct datagrams, as a client's are: the replay memory must not drop them. 2,000
// frames are 40 s of a talker's voice, more than the replay window.
constexpr int kFramesPerTalker = 2000;
constexpr qint64 kFrameMicroseconds = 20000;
// Room for a burst in each listener's receive queue (the system caps it at net.core.rmem_max).
constexpr int kListenerReceiveBuffer = 1 << 20;

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), count / 4);
    return bytes;
}

// The CPUs the process may run on, in order.
std::vector<int> allowedCpus()
{
    std::vector<int> cpus;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set))
                cpus.push_back(cpu);
        }
    }
    return cpus;
}

void pinCurrentThread(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    ::pthread_setaffinity_np(::pthread_self(), sizeof set, &set);
}

struct Session
{
    qint64 userId;
    QByteArray id;
    QByteArray key;
};

QByteArray clientDatagram(const Session &session, const NetworkMessage &message, AesCrypt *aes)
{
    ArgList plain;
    plain.appendByteArray(session.id);
    plain.appendByteArray(message.toByteArray(false));
    ArgList outer;
    outer.appendByteArray(calculateUserSessionIdHash(session.id));
    outer.appendByteArray(aes->encrypt(plain.toByteArray(), session.key));
    return outer.toByteArray();
}

// The listeners' sockets and the thread that reads them.
class Listeners
{
public:
    explicit Listeners(int count)
    {
        m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kListenerReceiveBuffer, sizeof kListenerReceiveBuffer);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
            socklen_t length = sizeof address;
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
            m_ports.push_back(ntohs(address.sin_port));
            m_fds.push_back(fd);
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.fd = fd;
            ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
        }
        const std::vector<int> cpus = allowedCpus();
        const int cpu = cpus.size() > 1 ? cpus.back() : -1;
        m_thread = std::thread([this, cpu] { run(cpu); });
    }

    ~Listeners()
    {
        m_stop.store(true);
        m_thread.join();
        for (const int fd : m_fds)
            ::close(fd);
        ::close(m_epoll);
    }

    const std::vector<quint16> &ports() const { return m_ports; }
    qint64 received() const { return m_received.load(std::memory_order_relaxed); }
    double cpuSeconds() const { return m_cpuSeconds.load(std::memory_order_relaxed); }

    // Waits until nothing more arrives for a while: what is still on its way has arrived or was dropped.
    void waitUntilQuiet() const
    {
        qint64 last = -1;
        for (int i = 0; i < 100 && received() != last; ++i) {
            last = received();
            ::usleep(50000);
        }
    }

    // The datagrams the kernel dropped at these sockets, from the drops column of /proc/net/udp.
    qint64 kernelDrops() const { return loopbackUdpDrops(QSet<quint16>(m_ports.cbegin(), m_ports.cend())); }

private:
    void run(int cpu)
    {
        if (cpu >= 0)
            pinCurrentThread(cpu);
        DatagramBatchReader reader;
        epoll_event events[256];
        while (!m_stop.load(std::memory_order_relaxed)) {
            // On a CPU of its own it polls without sleeping: on 127.0.0.1 the sending thread does the receiving
            // side's kernel work, and a reader asleep in epoll_wait would add a wake-up to every datagram the relay
            // sends. Sharing the relay's CPU, it sleeps instead.
            const int ready = ::epoll_wait(m_epoll, events, 256, cpu >= 0 ? 0 : 50);
            for (int e = 0; e < ready; ++e)
                reader.drain(events[e].data.fd,
                             [this](int count) { m_received.fetch_add(count, std::memory_order_relaxed); });
            m_cpuSeconds.store(bench_support::threadCpuSeconds(), std::memory_order_relaxed);
        }
    }

    int m_epoll = -1;
    std::vector<int> m_fds;
    std::vector<quint16> m_ports;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_received{0};
    std::atomic<double> m_cpuSeconds{0};
};

class VoiceRoom
{
public:
    VoiceRoom(int talkerCount, int listenerCount)
        : m_listeners(listenerCount)
        , m_microsecondsPerFrame(kFrameMicroseconds / talkerCount)
    {
        m_relay = std::make_unique<UdpDatagramRelay>([this] { return m_nowUs / 1000; });
        m_relay->restartUdpListener(HostPort(QStringLiteral("127.0.0.1"), 0));
        const QHostAddress localHost(QHostAddress::LocalHost);

        UserToRoomRelationSet relations;
        std::vector<Session> talkers;
        for (int i = 0; i < talkerCount + listenerCount; ++i) {
            const bool isTalker = i < talkerCount;
            const Session session{1 + i, randomBytes(32), randomBytes(32)};
            relations.insert(UserToRoomRelation(session.userId, kRoomId, UserToRoomRelationProperties()));
            m_relay->createUdpConnection(session.userId, session.id, calculateUserSessionIdHash(session.id));
            m_relay->setUdpConnectionCryptKey(session.id, session.key);
            m_relay->setUdpConnectionUserIntercomSummary(
                session.id, isTalker ? UserIntercomSummary(session.userId, {}, {kRoomId}, {}, {})
                                     : UserIntercomSummary(session.userId, {kRoomId}, {}, {}, {}));
            if (isTalker) {
                talkers.push_back(session);
            } else {
                m_relay->setUdpConnectionPeer(session.id, localHost, m_listeners.ports()[size_t(i - talkerCount)]);
            }
        }
        m_relay->setUserToRoomRelations(relations);

        AesCrypt aes;
        aes.setPaddingEnabled(false);
        const quint16 serverPort = m_relay->boundPort();
        for (int frame = 0; frame < kFramesPerTalker; ++frame) {
            for (int t = 0; t < talkerCount; ++t) {
                const TransmitOpusFrameCommand command(
                    -1, TesmarAudioFrame(randomBytes(80), quint16(frame), quint32(frame * 960)));
                QNetworkDatagram datagram(clientDatagram(talkers[size_t(t)], command, &aes), localHost,
                                          quint16(40000 + t));
                datagram.setSender(localHost, quint16(40000 + t));
                datagram.setDestination(localHost, serverPort);
                m_datagrams.push_back(datagram);
            }
        }
    }

    void relayNext()
    {
        m_relay->processDatagram(m_datagrams[m_next]);
        m_next = (m_next + 1) % m_datagrams.size();
        m_nowUs += m_microsecondsPerFrame;
    }

    Listeners &listeners() { return m_listeners; }
    qint64 sendErrors() const { return m_relay->sendFailureCount(); }

private:
    Listeners m_listeners;
    std::unique_ptr<UdpDatagramRelay> m_relay;
    std::vector<QNetworkDatagram> m_datagrams;
    size_t m_next = 0;
    qint64 m_microsecondsPerFrame;
    qint64 m_nowUs = 1000000000;
};

void BM_OpusFrameToListeners(benchmark::State &state)
{
    const int talkers = int(state.range(0));
    const int listeners = int(state.range(1));
    const std::vector<int> cpus = allowedCpus();
    if (!cpus.empty())
        pinCurrentThread(cpus.front());
    VoiceRoom room(talkers, listeners);
    const qint64 dropsBefore = room.listeners().kernelDrops();
    const qint64 receivedBefore = room.listeners().received();
    const double cpuBefore = bench_support::threadCpuSeconds();
    for (auto _ : state)
        room.relayNext();
    const double relayCpu = bench_support::threadCpuSeconds() - cpuBefore;
    room.listeners().waitUntilQuiet();

    const double sent = double(state.iterations()) * listeners - double(room.sendErrors());
    const double received = double(room.listeners().received() - receivedBefore);
    const double dropped = double(room.listeners().kernelDrops() - dropsBefore);
    state.counters["frames"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["sent"] = benchmark::Counter(sent, benchmark::Counter::kIsRate);
    state.counters["sent/cpu-s"] = relayCpu > 0 ? sent / relayCpu : 0;
    state.counters["received%"] = sent > 0 ? received * 100 / sent : 0;
    state.counters["dropped%"] = sent > 0 ? dropped * 100 / sent : 0;
    state.counters["send-errors"] = double(room.sendErrors());
    state.counters["receiver-cpu-s"] = room.listeners().cpuSeconds();
}
BENCHMARK(BM_OpusFrameToListeners)
    ->ArgNames({"talkers", "listeners"})
    ->Args({10, 100})
    ->Args({50, 1000})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace
