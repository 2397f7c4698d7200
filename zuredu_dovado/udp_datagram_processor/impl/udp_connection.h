#pragma once

#include "aes_crypt.h"
#include "udp_datagram_freshness.h"
#include "user_intercom_summary.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QMap>
#include <QSet>

#include <deque>
#include <utility>

// One user session as the UDP thread sees it: its ids, its UDP keys, the address of its client and its intercom
// choices. Lives on the UDP thread only.
class UdpConnection
{
public:
    // After the hourly key change the key before it still opens datagrams for this long, so the frames a client
    // sent before it learnt the new key are not lost.
    static constexpr qint64 PreviousKeyLifetimeMs = 60000;
    // An exact copy of a datagram accepted within the replay window is a replay and is dropped; this long unless
    // set shorter (UdpDatagramProcessor::setReplayWindow).
    static constexpr qint64 DefaultReplayWindowMs = 10000;
    // Process-wide; read by the UDP thread for each datagram.
    static qint64 replayWindowMs();
    static void setReplayWindowMs(qint64 msec);

    enum class OpenResult { Opened, OpenedUnderPreviousKey, NoKey, Refused };

    UdpConnection(qint64 userId, const QByteArray &userSessionId, const QByteArray &userSessionIdHash);
    UdpConnection(const UdpConnection &) = delete;
    UdpConnection &operator=(const UdpConnection &) = delete;

    qint64 userId() const { return m_userId; }
    const QByteArray &userSessionId() const { return m_userSessionId; }
    const QByteArray &userSessionIdHash() const { return m_userSessionIdHash; }
    const UserIntercomSummary &userIntercomSummary() const { return m_userIntercomSummary; }
    bool isVoiceEchoEnabled() const { return m_isVoiceEchoEnabled; }
    const QHostAddress &peerAddress() const { return m_peerAddress; }
    quint16 peerPort() const { return m_peerPort; }
    const QByteArray &udpCryptKey() const { return m_udpCryptKey; }

    void setPeer(const QHostAddress &address, quint16 port);
    // nowMs is the processor's monotonic clock; the key replaced by a different one stays usable for
    // PreviousKeyLifetimeMs from then on, with the marks of what it opened. A new key starts without marks.
    void setCryptKey(const QByteArray &udpCryptKey, qint64 nowMs);
    void setVoiceEchoEnabled(bool isVoiceEchoEnabled) { m_isVoiceEchoEnabled = isVoiceEchoEnabled; }
    void setUserIntercomSummary(const UserIntercomSummary &summary) { m_userIntercomSummary = summary; }

    // The cipher text of the plain text under the current key, written to out, which has room for
    // EncryptionOverhead + plainText.size() bytes; the bytes written, or -1 without a key or on a cipher failure.
    qsizetype encryptInto(QByteArrayView plainText, char *out);
    // The IV in front of every cipher text.
    static constexpr qsizetype EncryptionOverhead = 16;
    // Opens the cipher text of a datagram from this session's client: the plain text must be the argument list of
    // this session's id and a message, under the current key or under the previous one while it is young (which
    // the result tells). The message bytes go to messageBytes only when opened. A cipher text shorter than an IV
    // is Refused without a cipher call; NoKey when the session has no key yet.
    OpenResult open(QByteArrayView cipherText, qint64 nowMs, QByteArray *messageBytes);

    // The newest marks accepted under the current key, or under the previous one.
    UdpDatagramFreshness &freshness(OpenResult openedUnder)
    {
        return openedUnder == OpenResult::OpenedUnderPreviousKey ? m_previousFreshness : m_freshness;
    }

    // Whether a datagram with this digest was accepted within the replay window, and its recording once accepted.
    bool isRecentDatagram(quint64 digest, qint64 nowMs);
    void rememberDatagram(quint64 digest, qint64 nowMs);

    // The number under which this session's voice goes out for the room (-1 for all its streaming rooms); the first
    // request for a room takes the next number of the process-wide counter.
    int audioChannelId(qint64 roomId);

    // The mark of the last recipient selection that took this connection; the dispatcher's duplicate check.
    quint64 selectionMark() const { return m_selectionMark; }
    void setSelectionMark(quint64 mark) { m_selectionMark = mark; }

private:
    bool openWithKey(QByteArrayView cipherText, const QByteArray &key, QByteArray *messageBytes);
    void forgetOldDatagrams(qint64 nowMs);

    qint64 m_userId;
    QByteArray m_userSessionId;
    QByteArray m_userSessionIdHash;
    QMap<qint64, int> m_audioChannelIdByRoomId;
    UserIntercomSummary m_userIntercomSummary;
    bool m_isVoiceEchoEnabled = false;
    QHostAddress m_peerAddress;
    quint16 m_peerPort = 0;
    QByteArray m_udpCryptKey;
    QByteArray m_previousUdpCryptKey;
    qint64 m_previousUdpCryptKeyReplacedAtMs = 0;
    UdpDatagramFreshness m_freshness;
    UdpDatagramFreshness m_previousFreshness;
    // The session's own cipher context: it keeps the current key's schedule between datagrams, so each copy of a
    // relayed frame costs only its IV and its bytes.
    AesCrypt m_aesCrypt;
    // Digests of the datagrams accepted within the replay window, oldest first, and the same digests for lookup.
    std::deque<std::pair<qint64, quint64>> m_recentDatagrams;
    QSet<quint64> m_recentDigests;
    quint64 m_selectionMark = 0;
};
