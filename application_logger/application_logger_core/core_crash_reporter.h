#pragma once

#include <QString>

// The crash handler of the program: hands a crash text to the logger as a critical message of the logging
// category "crash", which the logger turns into a crash-report file.
class CoreCrashReporter
{
public:
    static void onCrashReport(const QString &report);
};
