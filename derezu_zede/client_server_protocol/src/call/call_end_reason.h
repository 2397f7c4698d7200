#pragma once

// Why a call ended, as the party that ended it says. The server keeps no timer: a dialling time-out is the
// caller's client giving up.

#include "value_enum.h"

namespace client_server_protocol {

struct CallEndReasonTraits {
    enum Value : qint8 { Unknown = 0, DialingCanceled = 1, DialingTimedOut = 2, IncomingCallDeclined = 3, Ended = 4 };
    static constexpr ValueEnumName names[] = {{Unknown, "Unknown"},
                                              {DialingCanceled, "DialingCanceled"},
                                              {DialingTimedOut, "DialingTimedOut"},
                                              {IncomingCallDeclined, "IncomingCallDeclined"},
                                              {Ended, "Ended"}};
    static constexpr Value catchAll = Unknown;
    static constexpr const char *fromIntText = "Unexpected value:";
};

class CallEndReason : public ValueEnum<CallEndReason, CallEndReasonTraits>
{
public:
    using ValueEnum::ValueEnum;
};

} // namespace client_server_protocol
