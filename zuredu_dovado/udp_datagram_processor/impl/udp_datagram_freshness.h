#pragma once

#include <QtGlobal>

#include <array>
#include <optional>

namespace client_server_protocol {
class NetworkMessage;
}

// The newest counter accepted under one key, for each kind of datagram that carries one: a ping's request id (the
// client's own counter), a voice frame's RTP timestamp, an older voice frame's timestamp. The cipher's IV is
// random and says nothing about age, so these are what tells a new datagram from a copy of an old one. A key
// lives for an hour; a copy recorded at any time in it is never newer than what its session sent since, so it
// cannot move the session's voice to the address it comes from.
class UdpDatagramFreshness
{
public:
    struct Mark {
        int kind = 0;
        qint64 value = 0;
    };

    // The mark the message carries, if its kind has one.
    static std::optional<Mark> markOf(const client_server_protocol::NetworkMessage &message);

    // Whether the mark is above every one of its kind accepted so far; the first of a kind always is.
    bool isNewer(const Mark &mark) const;
    // Records an accepted datagram's mark; the newest stays.
    void accept(const Mark &mark);

private:
    static constexpr int KindCount = 3;
    std::array<std::optional<qint64>, KindCount> m_newest;
};
