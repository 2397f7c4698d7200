/*
 * Installs a process-wide Qt message handler for the lifetime of an object and keeps the text of
 * messages whose type matches; the rest are dropped, not passed on to the previous handler.
 */
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the log lines of one severity, from any thread, while it exists.
class TimersLogCapture
{
public:
    explicit TimersLogCapture(QtMsgType type)
        : m_type(type)
    {
        // The handler is a plain function that finds its object through this pointer, so the
        // pointer is set before the handler goes in.
        s_active = this;
        m_previous = qInstallMessageHandler(&TimersLogCapture::handle);
    }
    ~TimersLogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }
    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        TimersLogCapture *capture = s_active;
        if (capture != nullptr && type == capture->m_type) {
            QMutexLocker lock(&capture->m_mutex);
            capture->m_lines << message;
        }
    }

    static inline TimersLogCapture *s_active = nullptr;
    QtMsgType m_type;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};
