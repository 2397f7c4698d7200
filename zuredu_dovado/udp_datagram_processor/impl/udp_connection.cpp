/*
 * Keeps the keys, replay records and audio channel numbers of one session, and encrypts and opens
 * its datagrams. A received cipher text is tried under the current key, then under the replaced
 * one while that is young, and counts as opened only if the session id inside matches. Digests of
 * accepted datagrams are kept apart from the keys, so a key change does not clear them.
 */
#include "udp_connection.h"

#include "udp_datagram_envelope.h"

#include <atomic>

namespace {

constexpr qsizetype kIvLength = UdpConnection::EncryptionOverhead;

std::atomic<int> s_lastAudioChannelId{0};
std::atomic<qint64> s_replayWindowMs{UdpConnection::DefaultReplayWindowMs};

} // namespace

UdpConnection::UdpConnection(qint64 userId, const QByteArray &userSessionId, const QByteArray &userSessionIdHash)
    : m_userId(userId)
    , m_userSessionId(userSessionId)
    , m_userSessionIdHash(userSessionIdHash)
    , m_userIntercomSummary(userId, {}, {}, {}, {})
{
    // Without padding the cipher text is just the IV and as many bytes as the plain text, the size
    // encryptInto's callers make room for.
    m_aesCrypt.setPaddingEnabled(false);
}

qint64 UdpConnection::replayWindowMs()
{
    return s_replayWindowMs.load(std::memory_order_relaxed);
}

void UdpConnection::setReplayWindowMs(qint64 msec)
{
    s_replayWindowMs.store(msec, std::memory_order_relaxed);
}

void UdpConnection::setPeer(const QHostAddress &address, quint16 port)
{
    m_peerAddress = address;
    m_peerPort = port;
}

void UdpConnection::setCryptKey(const QByteArray &udpCryptKey, qint64 nowMs)
{
    // Setting the same key again must change nothing: going on would wipe the current marks and
    // push out the previous key.
    if (udpCryptKey == m_udpCryptKey)
        return;
    if (!m_udpCryptKey.isEmpty()) {
        m_previousUdpCryptKey = m_udpCryptKey;
        // A key replaced at 1000 still opens datagrams at 60999, but not at 61000.
        m_previousUdpCryptKeyReplacedAtMs = nowMs;
        m_previousFreshness = m_freshness;
    }
    m_udpCryptKey = udpCryptKey;
    m_freshness = UdpDatagramFreshness();
}

qsizetype UdpConnection::encryptInto(QByteArrayView plainText, char *out)
{
    if (m_udpCryptKey.isEmpty())
        return -1;
    return m_aesCrypt.encryptInto(plainText, m_udpCryptKey, out);
}

UdpConnection::OpenResult UdpConnection::open(QByteArrayView cipherText, qint64 nowMs, QByteArray *messageBytes)
{
    if (m_udpCryptKey.isEmpty())
        return OpenResult::NoKey;
    // Nothing to decipher: such bytes are noise, like any other that does not open.
    if (cipherText.size() <= kIvLength)
        return OpenResult::Refused;
    if (openWithKey(cipherText, m_udpCryptKey, messageBytes))
        return OpenResult::Opened;
    // Counter mode has no integrity check: the wrong key gives noise, which the session id inside tells apart.
    if (!m_previousUdpCryptKey.isEmpty() && nowMs - m_previousUdpCryptKeyReplacedAtMs < PreviousKeyLifetimeMs
        && openWithKey(cipherText, m_previousUdpCryptKey, messageBytes))
        return OpenResult::OpenedUnderPreviousKey;
    return OpenResult::Refused;
}

bool UdpConnection::openWithKey(QByteArrayView cipherText, const QByteArray &key, QByteArray *messageBytes)
{
    // fromRawData does not copy, so the caller's bytes must stay in place until decrypt returns.
    const QByteArray plainText =
        m_aesCrypt.decrypt(QByteArray::fromRawData(cipherText.data(), cipherText.size()), key);
    QByteArrayView userSessionId;
    QByteArrayView message;
    if (!udp_datagram_processor_impl::readTwoByteArrays(plainText, &userSessionId, &message)
        || userSessionId != QByteArrayView(m_userSessionId))
        return false;
    *messageBytes = message.toByteArray();
    // The message was copied out because the views point into plainText, which ends with this
    // call.
    return true;
}

bool UdpConnection::isRecentDatagram(quint64 digest, qint64 nowMs)
{
    forgetOldDatagrams(nowMs);
    return m_recentDigests.contains(digest);
}

void UdpConnection::rememberDatagram(quint64 digest, qint64 nowMs)
{
    forgetOldDatagrams(nowMs);
    // Times must not go backwards: forgetOldDatagrams stops at the first young entry, counting on
    // the oldest being in front.
    m_recentDatagrams.emplace_back(nowMs, digest);
    m_recentDigests.insert(digest);
}

void UdpConnection::forgetOldDatagrams(qint64 nowMs)
{
    const qint64 windowMs = replayWindowMs();
    // With a window of 10000, a datagram noted at 5000 is still known at 14999 and forgotten at
    // 15000.
    while (!m_recentDatagrams.empty() && nowMs - m_recentDatagrams.front().first >= windowMs) {
        m_recentDigests.remove(m_recentDatagrams.front().second);
        m_recentDatagrams.pop_front();
    }
}

int UdpConnection::audioChannelId(qint64 roomId)
{
    auto it = m_audioChannelIdByRoomId.find(roomId);
    // fetch_add returns the value before the increment, so the first number handed out is 1; later
    // calls for the room find it in the map.
    if (it == m_audioChannelIdByRoomId.end())
        it = m_audioChannelIdByRoomId.insert(roomId, s_lastAudioChannelId.fetch_add(1) + 1);
    return it.value();
}
