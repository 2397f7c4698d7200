/*
 * Passes crash text into Qt's message logging, unquoted so that its line breaks are not escaped.
 */
#include "core_crash_reporter.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(crashCategory, "crash")
}

void CoreCrashReporter::onCrashReport(const QString &report)
{
    qCCritical(crashCategory).noquote() << report;
}
