#pragma once

// Test fixture: captures the messages logged through Qt's message logging while it is alive, from any thread.
// The previous handler is restored on destruction. Captures may nest: the innermost one collects, and the
// enclosing one resumes when it ends.
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class LogCapture
{
public:
    struct Line
    {
        QtMsgType type;
        QString text;
    };

    // Keeps every message.
    LogCapture();
    // Keeps only the messages of this severity; the others are dropped.
    explicit LogCapture(QtMsgType only);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // A snapshot of the lines kept so far, in the order they were logged.
    QList<Line> lines() const;
    qsizetype size() const { return lines().size(); }
    bool isEmpty() const { return lines().isEmpty(); }

    // The texts of all lines, or of the lines of one severity.
    QStringList messages() const;
    QStringList messages(QtMsgType type) const;
    QStringList criticals() const { return messages(QtCriticalMsg); }

    int count(QtMsgType type) const;
    // The number of lines of this severity whose text contains the part.
    int count(QtMsgType type, const QString &part) const;
    // The number of lines of every severity but this one.
    int countExcept(QtMsgType type) const;
    int criticalCount() const { return count(QtCriticalMsg); }
    bool contains(QtMsgType type, const QString &part) const { return count(type, part) > 0; }
    // Whether any line, of any severity, contains the part.
    bool contains(const QString &part) const;

    // The text of the one line kept, or "<N lines>" when there is not exactly one.
    QString single() const;
    // The text of the one line kept when it is critical; empty otherwise.
    QString singleCritical() const;
    // Every line as "<severity>: <text>", one per line, for failure output.
    QString text() const;

    void clear();

private:
    void start();
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    const std::optional<QtMsgType> m_only;
    LogCapture *m_enclosing = nullptr;
    QtMessageHandler m_previous = nullptr;
    QList<Line> m_lines; // guarded by the capture mutex of log_capture.cpp
};
