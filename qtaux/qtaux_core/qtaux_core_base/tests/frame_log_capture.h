/*
 * Replaces the process-wide Qt message handler while an object lives and keeps the text of
 * critical messages for a test to compare. A static pointer leads the plain handler function to
 * that object, so one capture may live at a time.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the critical log lines written while it lives (tests run on one thread).
class FrameLogCapture
{
public:
    FrameLogCapture()
    {
        instance() = this;
        m_previous = qInstallMessageHandler(&FrameLogCapture::handle);
    }
    ~FrameLogCapture()
    {
        // The old handler goes back before the pointer is cleared.
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }
    FrameLogCapture(const FrameLogCapture &) = delete;
    FrameLogCapture &operator=(const FrameLogCapture &) = delete;

    const QStringList &criticals() const { return m_criticals; }
    void clear() { m_criticals.clear(); }

private:
    static FrameLogCapture *&instance()
    {
        static FrameLogCapture *current = nullptr;
        return current;
    }
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // Other message types are dropped here, not passed on to m_previous.
        if (instance() != nullptr && type == QtCriticalMsg) {
            instance()->m_criticals << message;
        }
    }

    QtMessageHandler m_previous = nullptr;
    QStringList m_criticals;
};
