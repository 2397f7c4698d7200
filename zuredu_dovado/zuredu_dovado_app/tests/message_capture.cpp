/*
 * Swaps Qt's process-wide message handler for one that appends to a list, which the query methods
 * then search, until the destructor puts the earlier handler back.
 */
#include "message_capture.h"

#include <QStringList>

namespace {

// Shared by all captures because the handler is a plain function without an object; constructing
// another capture empties it.
QList<MessageCapture::Line> capturedLines;

void captureMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    capturedLines.append({type, text});
}

} // namespace

MessageCapture::MessageCapture()
{
    capturedLines.clear();
    m_previous = qInstallMessageHandler(captureMessage);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(m_previous);
}

const QList<MessageCapture::Line> &MessageCapture::lines() const
{
    // A reference to the live list, so it grows as further messages are logged.
    return capturedLines;
}

QStringList MessageCapture::texts(QtMsgType type) const
{
    QStringList result;
    for (const Line &line : capturedLines) {
        if (line.type == type)
            result << line.text;
    }
    return result;
}

bool MessageCapture::contains(QtMsgType type, const QString &text) const
{
    for (const Line &line : capturedLines) {
        if (line.type == type && line.text.contains(text))
            return true;
    }
    return false;
}
