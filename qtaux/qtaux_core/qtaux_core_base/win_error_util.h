#pragma once

#include <QString>

#include <cstdint>

// Readable texts for operating-system error codes, used by the service-control code.
class WinErrorUtil
{
public:
    // The system's text for the error code, trimmed; "Win32 error code <code>" when the system has none.
    static QString errorText(std::uint32_t code);
};
