#pragma once

#include "value_enum.h"

#include <QtGlobal>

// The severity of a log line, from the most to the least severe.
struct LogSeverityTraits {
    enum Value : qint32 { Fatal = 0, Critical = 1, Warning = 2, Info = 3, Debug = 4 };
    static constexpr ValueEnumName names[] = {
        {Fatal, "Fatal"}, {Critical, "Critical"}, {Warning, "Warning"}, {Info, "Info"}, {Debug, "Debug"}};
    static constexpr Value catchAll = Debug;
    static constexpr const char *fromIntText = "Unexpected value:";
};

class LogSeverity : public ValueEnum<LogSeverity, LogSeverityTraits>
{
public:
    using ValueEnum::ValueEnum;

    // Debug, warning, critical, fatal and info map to their severity; anything else is Debug.
    static LogSeverity fromMessageType(QtMsgType type);

    // The name in upper case, as log lines show it ("FATAL" ... "DEBUG").
    const char *upperCaseName() const;
};
