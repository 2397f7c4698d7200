#pragma once

// The presence a user shows to others. There is no value 4.

#include "value_enum.h"

#include <QString>

struct PresenceStatusTraits {
    enum Value : qint8 {
        Undefined = 0,
        Offline = 1,
        Available = 2,
        Away = 3,
        BusyWorking = 5,
        Sleeping = 6,
        BusyMeeting = 7
    };
    static constexpr ValueEnumName names[] = {{Undefined, "Undefined"},     {Offline, "Offline"},
                                              {Available, "Available"},     {Away, "Away"},
                                              {BusyWorking, "BusyWorking"}, {Sleeping, "Sleeping"},
                                              {BusyMeeting, "BusyMeeting"}};
    static constexpr Value catchAll = Undefined;
    static constexpr const char *fromIntText = "Unexpected intValue:";
};

class PresenceStatus : public ValueEnum<PresenceStatus, PresenceStatusTraits>
{
public:
    using ValueEnum::ValueEnum;

    // Keeps the number as it is, known or not: push settings carry the statuses a client sent.
    static constexpr PresenceStatus fromRawInt8(qint8 value) { return PresenceStatus(static_cast<Value>(value)); }

    // A number outside the table logs "Unhandled case:" and gives the number as text.
    QString name() const;
};
