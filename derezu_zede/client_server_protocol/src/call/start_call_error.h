#pragma once

// What became of one callee of a started call. This server answers every start with an empty callee map, so it
// never produces a value; the names are for the logs of peers that send one.

#include "value_enum.h"

namespace client_server_protocol {

struct StartCallErrorTraits {
    enum Value : qint8 { NoError = 0, CalleeUnreachable = 1, CalleeBusy = 2 };
    static constexpr ValueEnumName names[] = {
        {NoError, "NoError"}, {CalleeUnreachable, "CalleeUnreachable"}, {CalleeBusy, "CalleeBusy"}};
    static constexpr Value catchAll = NoError;
    static constexpr const char *fromIntText = "Unexpected value:";
};

class StartCallError : public ValueEnum<StartCallError, StartCallErrorTraits>
{
public:
    using ValueEnum::ValueEnum;
};

} // namespace client_server_protocol
