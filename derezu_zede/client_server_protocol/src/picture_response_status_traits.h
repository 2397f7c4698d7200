#pragma once

// The statuses of the user and room picture responses, which share one table: no stored picture, the client's
// copy is current, or the picture is sent. Each response keeps its own status class over it.

#include "value_enum.h"

namespace client_server_protocol {

struct PictureResponseStatusTraits {
    enum Value : qint8 { StatusNotFound = 0, StatusNotModified = 1, CreatedOrUpdated = 2 };
    static constexpr ValueEnumName names[] = {{StatusNotFound, "StatusNotFound"},
                                              {StatusNotModified, "StatusNotModified"},
                                              {CreatedOrUpdated, "CreatedOrUpdated"}};
    static constexpr Value catchAll = StatusNotModified;
    static constexpr const char *fromIntText = "Unexpected statusValue:";
};

} // namespace client_server_protocol
