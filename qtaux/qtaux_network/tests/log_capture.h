#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Records the messages logged while it lives (the previous handler is restored afterwards).
class LogCapture
{
public:
    struct Line
    {
        QtMsgType type;
        QString text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QList<Line> &lines() const { return m_lines; }
    // The number of lines of this severity that contain the text.
    int count(QtMsgType type, const QString &text) const;
    bool contains(QtMsgType type, const QString &text) const { return count(type, text) > 0; }
    QString dump() const;
    void clear() { m_lines.clear(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QList<Line> m_lines;
    QtMessageHandler m_previous = nullptr;
};
