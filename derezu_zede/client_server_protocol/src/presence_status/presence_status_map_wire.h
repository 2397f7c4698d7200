#pragma once

// How a presence map travels: one ByteArray of 9-byte records (user id, status byte) in ascending user id.

#include "message_wires.h"
#include "presence_status.h"

#include <QMap>
#include <QString>

namespace client_server_protocol {

struct PresenceStatusMapWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, const QMap<qint64, PresenceStatus> &value);
    // Bytes after the last whole record are ignored and a later record of a user replaces an earlier one; a status
    // number outside PresenceStatus fails the message.
    static QMap<qint64, PresenceStatus> read(ArgReader &reader);
    // "{5:Away, 7:Available}"; "{}" for an empty map.
    static QString text(const QMap<qint64, PresenceStatus> &value);
};

} // namespace client_server_protocol
