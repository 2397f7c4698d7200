/*
 * Prints formatted lines, turns microsecond samples into milliseconds, raises the descriptor
 * limit, derives passwords and binds command-line options to variables. Options are registered
 * first with text() and number(); the parser must then process the arguments before read() writes
 * the values through the stored pointers, so the target variables must still exist at that time.
 */
#include "load_report.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <algorithm>
#include <cstdarg>
#include <sys/resource.h>

void say(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}

void sayOut(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stdout, format, arguments);
    va_end(arguments);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

double percentile(std::vector<quint32> values, double fraction)
{
    if (values.empty())
        return 0;
    // Ten samples at fraction 0.5 give index 5; at 1.0 the product is 10, which the min brings
    // back to the last index, 9.
    const size_t rank = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    // Puts only the wanted rank in place, without a full sort. It reorders the samples, hence the
    // parameter taken by value.
    std::nth_element(values.begin(), values.begin() + qsizetype(rank), values.end());
    return double(values[rank]) / 1000.0;
}

double maxOf(const std::vector<quint32> &values)
{
    return values.empty() ? 0 : double(*std::max_element(values.begin(), values.end())) / 1000.0;
}

void raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

QString passwordOf(const QString &fixedPassword, const QString &userName)
{
    if (!fixedPassword.isEmpty())
        return fixedPassword;
    static const QRegularExpression trailingDigits(QStringLiteral("\\d+$"));
    // Only digits at the very end go: "a1b22" becomes "a1b".
    return QString(userName).remove(trailingDigits);
}

void LoadOptions::text(const char *name, QString *target, const char *fallback, const char *help)
{
    m_texts.append(
        {QCommandLineOption(QLatin1String(name), QLatin1String(help), QStringLiteral("value"), QLatin1String(fallback)),
         target});
    m_parser->addOption(m_texts.last().first);
}

void LoadOptions::number(const char *name, double *target, const char *fallback, const char *help)
{
    m_numbers.append(
        {QCommandLineOption(QLatin1String(name), QLatin1String(help), QStringLiteral("n"), QLatin1String(fallback)),
         target});
    m_parser->addOption(m_numbers.last().first);
}

void LoadOptions::read() const
{
    for (const auto &[option, target] : m_texts)
        *target = m_parser->value(option);
    // Text that is no number becomes 0 here, not the fallback.
    for (const auto &[option, target] : m_numbers)
        *target = m_parser->value(option).toDouble();
}
