// The voice relay as the UDP thread runs it, one received datagram at a time: open the envelope, decrypt, decode,
// choose the recipients, and encrypt and send one copy to each over a real socket on 127.0.0.1. Ten talkers speak
// into one room in which a hundred sessions listen; each Opus frame (80 bytes, 20 ms of voice) goes out a hundred
// times. The listeners' copies go to one socket that nobody reads, where the system drops what does not fit.
//
// "frames" counts the received frames per second, "sent" the datagrams sent per second (a hundred per frame).
#include "aes_crypt.h"
#include "arg_list.h"
#include "host_port.h"
#include "impl/udp_connection.h"
#include "impl/udp_connection_pool.h"
#include "impl/udp_datagram_processor_impl.h"
#include "transmit_opus_frame_command.h"
#include "udp_ping_request.h"
#include "user_intercom_summary.h"
#include "user_session_id_hash.h"
#include "user_to_room_relation_set.h"

#include <benchmark/benchmark.h>

#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QUdpSocket>

#include <memory>
#include <vector>

using namespace client_server_protocol;
using udp_datagram_processor_impl::UdpDatagramProcessorImpl;

namespace {

constexpr int kTalkers = 10;
constexpr int kListeners = 100;
constexpr qint64 kRoomId = 1;
// Every talker's frames are distinct datagrams, as a client's are: the replay memory must not drop them.
constexpr int kFramesPerTalker = 2000;
// Ten talkers at 50 frames a second: one frame every 2 ms on the clock the key and replay windows use.
constexpr qint64 kMillisecondsPerFrame = 2;

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), count / 4);
    return bytes;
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

class VoiceRoom
{
public:
    VoiceRoom()
    {
        m_sink.bind(QHostAddress(QHostAddress::LocalHost), 0);
        m_impl = std::make_unique<UdpDatagramProcessorImpl>();
        m_impl->setClockForTesting([this] { return m_nowMs; });
        m_impl->initialize();
        m_impl->restartUdpListener(HostPort(QStringLiteral("127.0.0.1"), 0));
        const QHostAddress localHost(QHostAddress::LocalHost);

        UserToRoomRelationSet relations;
        std::vector<Session> talkers;
        for (int i = 0; i < kTalkers + kListeners; ++i) {
            const bool isTalker = i < kTalkers;
            const Session session{1 + i, randomBytes(32), randomBytes(32)};
            relations.insert(UserToRoomRelation(session.userId, kRoomId, UserToRoomRelationProperties()));
            m_impl->createUdpConnection(session.userId, session.id, calculateUserSessionIdHash(session.id));
            m_impl->setUdpConnectionCryptKey(session.id, session.key);
            m_impl->setUdpConnectionUserIntercomSummary(
                session.id, isTalker ? UserIntercomSummary(session.userId, {}, {kRoomId}, {}, {})
                                     : UserIntercomSummary(session.userId, {kRoomId}, {}, {}, {}));
            if (isTalker)
                talkers.push_back(session);
            else
                m_impl->udpConnectionPool()->findByUserSessionId(session.id)->setPeer(localHost, m_sink.localPort());
        }
        m_impl->setUserToRoomRelations(relations);

        AesCrypt aes;
        aes.setPaddingEnabled(false);
        const quint16 serverPort = m_impl->boundPort();
        for (int frame = 0; frame < kFramesPerTalker; ++frame) {
            for (int t = 0; t < kTalkers; ++t) {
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
        m_impl->processDatagram(m_datagrams[m_next]);
        m_next = (m_next + 1) % m_datagrams.size();
        m_nowMs += kMillisecondsPerFrame;
    }

private:
    QUdpSocket m_sink;
    std::unique_ptr<UdpDatagramProcessorImpl> m_impl;
    std::vector<QNetworkDatagram> m_datagrams;
    size_t m_next = 0;
    qint64 m_nowMs = 1000000;
};

void BM_OpusFrameToAHundredListeners(benchmark::State &state)
{
    VoiceRoom room;
    for (auto _ : state)
        room.relayNext();
    state.counters["frames"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["sent"] =
        benchmark::Counter(double(state.iterations()) * kListeners, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpusFrameToAHundredListeners)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
