/*
 * Checks the value types behind a log line without a running logger: how an event is built and
 * formatted from a Qt message, how severities map and are named, and how a configuration limits
 * and compares its values. String rules are listed as tables of input and expected output, and a
 * failing case prints its input.
 */
#include "application_logger_config.h"
#include "log_event.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(LogEventTest, shortFunctionName)
{
    // Signatures as MSVC and as GCC spell them. The parameter list goes, and at most class and
    // function remain. A leading void goes too, while other return types stay when no namespace
    // precedes the class, as in "int main". Empty input and a bare "::" give an empty name.
    const struct {
        const char *function;
        const char *shortName;
    } cases[] = {
        {"void __cdecl application_logger_impl::ApplicationLoggerImpl::setConfig(const class ApplicationLoggerConfig &)",
         "ApplicationLoggerImpl::setConfig"},
        {"class QString __cdecl LogSeverity::name(void) const", "class QString __cdecl LogSeverity::name"},
        {"void __thiscall Foo::bar(int)", "Foo::bar"},
        {"void application_logger_impl::ApplicationLoggerImpl::setConfig(const ApplicationLoggerConfig&)",
         "ApplicationLoggerImpl::setConfig"},
        {"static void CoreCrashReporter::onCrashReport(const QString&)", "CoreCrashReporter::onCrashReport"},
        {"virtual void ns::Worker::run()", "Worker::run"},
        {"int main(int, char**)", "int main"},
        {"void freeFunction()", "freeFunction"},
        {"", ""},
        {"::", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LogEvent::shortFunctionNameOf(QString::fromLatin1(c.function)), QString::fromLatin1(c.shortName))
            << c.function;
}

TEST(LogEventTest, unescapeKeepsEscapedLineBreaks)
{
    // The messages look as QDebug leaves them, quoted and escaped. Tabs and quotes are restored;
    // escaped line breaks stay as they are. Backslash pairs stay doubled, so a typed backslash
    // followed by n still differs from an escaped line break.
    const struct {
        const char *message;
        const char *unescaped;
    } cases[] = {
        {"plain", "plain"},
        {"\"a\\tb\"", "\"a\tb\""},
        {"\"say \\\"hi\\\"\"", "\"say \"hi\"\""},
        // Text from a client must not open a line of its own in the log.
        {"\"x\\r\\n12:00:00:000 INFO Fake:1 - forged\"", "\"x\\r\\n12:00:00:000 INFO Fake:1 - forged\""},
        {"\"a\\nb\\rc\"", "\"a\\nb\\rc\""},
        {"\"back\\\\slash\"", "\"back\\\\slash\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LogEvent::unescapeMessage(QString::fromLatin1(c.message)), QString::fromLatin1(c.unescaped))
            << c.message;
}

TEST(LogEventTest, formattedLine)
{
    const QMessageLogContext context("server.cpp", 42, "void Server::start(int)", "default");
    // The [pre] markers must vanish from the line, and æ must survive the way through UTF-8.
    const LogEvent event = LogEvent::fromMessage(QtWarningMsg, context, QStringLiteral("[pre]listening[/pre] on 5æ"));
    EXPECT_FALSE(event.isNull());
    EXPECT_EQ(event.m_severity, LogSeverity::Warning);
    EXPECT_EQ(event.m_category, QStringLiteral("default"));
    EXPECT_EQ(event.m_file, QStringLiteral("server.cpp"));
    EXPECT_EQ(event.m_line, 42);
    const QString line = QString::fromUtf8(event.formattedLine());
    // The time is that of the call, so it is matched by shape, and the rest literally.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d WARNING Server::start:42 - listening on 5æ$"))
                    .match(line)
                    .hasMatch())
        << line.toStdString();

    // The prefix counts too: a function whose name holds the markers loses them.
    const QMessageLogContext markedContext("f.cpp", 1, "void A::[pre]b()", "default");
    EXPECT_TRUE(LogEvent::fromMessage(QtInfoMsg, markedContext, QStringLiteral("m")).formatLine().endsWith(
        QStringLiteral(" INFO A::b:1 - m")));
}

TEST(LogSeverityTest, messageTypesAndNames)
{
    EXPECT_EQ(LogSeverity::fromMessageType(QtDebugMsg), LogSeverity::Debug);
    EXPECT_EQ(LogSeverity::fromMessageType(QtInfoMsg), LogSeverity::Info);
    EXPECT_EQ(LogSeverity::fromMessageType(QtWarningMsg), LogSeverity::Warning);
    EXPECT_EQ(LogSeverity::fromMessageType(QtCriticalMsg), LogSeverity::Critical);
    EXPECT_EQ(LogSeverity::fromMessageType(QtFatalMsg), LogSeverity::Fatal);
    // A value outside the Qt message types counts as Debug, the least severe level.
    EXPECT_EQ(LogSeverity::fromMessageType(QtMsgType(77)), LogSeverity::Debug);
    EXPECT_EQ(LogSeverity(LogSeverity::Fatal).name(), QStringLiteral("Fatal"));
    EXPECT_EQ(LogSeverity::fromInt(4).name(), QStringLiteral("Debug"));
    EXPECT_STREQ(LogSeverity(LogSeverity::Critical).upperCaseName(), "CRITICAL");
}

TEST(ApplicationLoggerConfigTest, clampsAndCompares)
{
    // Zero is raised to the lower bounds: 1048576 bytes, which is 1 MiB, and one file.
    const ApplicationLoggerConfig low(true, true, LogSeverity::Info, 0, 0, false, QString(), QString());
    EXPECT_EQ(low.m_maxFileSizeInBytes, 1048576);
    EXPECT_EQ(low.m_maxFileCount, 1);
    // 4 GiB is cut to 1 GiB and 5000 files to 1024. The LL suffix makes the product 64-bit; as an
    // int it would overflow.
    const ApplicationLoggerConfig high(true, true, LogSeverity::Info, 4LL * 1024 * 1024 * 1024, 5000, false, QString(),
                                       QString());
    EXPECT_EQ(high.m_maxFileSizeInBytes, 1073741824);
    EXPECT_EQ(high.m_maxFileCount, 1024);

    const ApplicationLoggerConfig null;
    EXPECT_TRUE(null.m_isNull);
    EXPECT_EQ(null.m_severity, LogSeverity::Critical);
    const ApplicationLoggerConfig defaults = ApplicationLoggerConfig::defaultConfig();
    EXPECT_FALSE(defaults.m_isNull);
    EXPECT_EQ(defaults, ApplicationLoggerConfig(true, true, LogSeverity::Debug, 1048576, 10, false, QString(), QString()));
    // They differ through fields such as the severity, Debug against Critical, since the null flag
    // takes no part in the comparison, as the next check shows.
    EXPECT_NE(defaults, null);

    ApplicationLoggerConfig sameButNull = defaults;
    sameButNull.m_isNull = true;
    EXPECT_EQ(defaults, sameButNull);
}

} // namespace
