#pragma once

// What every load program prints and reads the same way: lines on stderr or stdout, percentiles of microsecond
// samples in milliseconds, the users' passwords, the descriptor limit, and options that fill plain variables.

#include <QCommandLineOption>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdio>
#include <utility>
#include <vector>

class QCommandLineParser;

// A line on stderr: progress and what went wrong.
void say(const char *format, ...) __attribute__((format(printf, 1, 2)));

// A line on stdout, flushed at once: the programs whose table is their output.
void sayOut(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The value at the fraction of the samples (microseconds), in milliseconds; 0 for none.
double percentile(std::vector<quint32> values, double fraction);
// The largest sample in milliseconds; 0 for none.
double maxOf(const std::vector<quint32> &values);

// Thousands of connections need as many descriptors as the hard limit allows.
void raiseDescriptorLimit();

// One password for every user, or the user's name without its trailing digits (the test data's rule).
QString passwordOf(const QString &fixedPassword, const QString &userName);

// Options that write into plain variables: text() and number() add an option to the parser (in the order of the
// calls, which is the order --help shows), read() fills the variables once the parser has processed the arguments.
class LoadOptions
{
public:
    explicit LoadOptions(QCommandLineParser *parser)
        : m_parser(parser)
    {
    }

    void text(const char *name, QString *target, const char *fallback, const char *help);
    void number(const char *name, double *target, const char *fallback, const char *help);
    void read() const;

private:
    QCommandLineParser *m_parser;
    QList<QPair<QCommandLineOption, QString *>> m_texts;
    QList<QPair<QCommandLineOption, double *>> m_numbers;
};
