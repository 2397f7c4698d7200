#pragma once

// How the requester's own flags of a room travel (archived, pinned, notifications muted): a Bool after the room id
// that counts only when the list holds exactly the request id, the room id and the flag. A list of any other
// length leaves the flag false; the flag is always written.

#include "message_wires.h"

namespace client_server_protocol {

struct RoomFlagWire {
    static constexpr int elementCount = 1;
    static void write(ArgList &args, bool value) { args.appendBool(value); }
    static bool read(ArgReader &reader)
    {
        if (reader.args().size() != reader.position() + 1) {
            reader.skip(elementCount);
            return false;
        }
        return reader.readBool();
    }
    static QString text(bool value) { return MessageWire<bool>::text(value); }
};

} // namespace client_server_protocol
