#pragma once

#include <QByteArray>

// The developer-facing sink that a Windows build sends to the debugger: here the line goes to standard
// error, and only while a tracer (gdb, strace, ...) is attached to the process.
class DebuggerOutput
{
public:
    // True while /proc/self/status names a tracer; looked up at most once a second.
    static bool isDebuggerAttached();
    static void write(const QByteArray &bytes);

    // The tracer's process id from the text of /proc/<pid>/status; 0 when there is none.
    static long tracerPidFromStatus(const char *status, long length);
};
