#pragma once

// The kind of client program on the other end of a user session.

#include "value_enum.h"

struct ClientTypeTraits {
    enum Value : qint8 { Unknown = 0, Windows = 1, MacOS = 2, LinuxDesktop = 3, Android = 4, iOS = 5, Web = 6 };
    static constexpr ValueEnumName names[] = {{Unknown, "Unknown"},           {Windows, "Windows"}, {MacOS, "MacOS"},
                                              {LinuxDesktop, "LinuxDesktop"}, {Android, "Android"}, {iOS, "iOS"},
                                              {Web, "Web"}};
    static constexpr Value catchAll = Unknown;
    static constexpr const char *fromIntText = "Unexpected intValue:";
};

class ClientType : public ValueEnum<ClientType, ClientTypeTraits>
{
public:
    using ValueEnum::ValueEnum;

    // Phones and tablets: the clients that receive push notifications.
    constexpr bool isMobile() const { return value() == Android || value() == iOS; }
};
