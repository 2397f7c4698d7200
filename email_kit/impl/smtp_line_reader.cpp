/*
 * Turns the byte stream of a mail server into SmtpLine values, one for each complete line. Each
 * readyRead drains the buffered lines in a loop: the size limits are checked first, then parse
 * judges the line, and valid ones go out through ready. Once the reader is stopped, by its owner
 * or by a broken limit, it emits no further lines.
 */
#include "smtp_line_reader.h"

#include <QIODevice>
#include <QPointer>

namespace email_kit_impl {

namespace {

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

SmtpLine::SmtpLine(bool isLast, int code) : m_isValid(true), m_isLast(isLast), m_code(code) {}

SmtpLine::SmtpLine(bool isLast, int code, const QString &keyword, const QString &text)
    : m_isValid(true), m_isLast(isLast), m_code(code), m_keyword(keyword), m_text(text)
{
}

SmtpLineReader::SmtpLineReader(QIODevice *device, QObject *parent) : QObject(parent), m_device(device)
{
    connect(m_device, &QIODevice::readyRead, this, &SmtpLineReader::onDeviceReadyRead);
}

// Works by position: three digits, a separator at index 3, the keyword from index 4 to the next
// white space, then the text. "250-SIZE 512" gives 2, 25, 250 for the code and a keyword ending at
// index 8, so the text starts at 9.
SmtpLine SmtpLineReader::parse(QByteArrayView line)
{
    if (line.size() < 3)
        return SmtpLine();
    int code = 0;
    for (int i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return SmtpLine();
        code = code * 10 + (line[i] - '0');
    }
    if (code < 200 || code > 599)
        return SmtpLine();
    if (line.size() == 3)
        return SmtpLine(true, code);

    // "250 " is accepted with an empty keyword, while "250-" is refused: a continuation line must
    // name something.
    const char separator = line[3];
    qsizetype keywordEnd = 4;
    while (keywordEnd < line.size() && !isWhiteSpace(line[keywordEnd]))
        ++keywordEnd;
    const QByteArrayView keyword = line.sliced(4, keywordEnd - 4);
    if (separator != ' ' && (separator != '-' || keyword.isEmpty()))
        return SmtpLine();
    QString text;
    if (keywordEnd + 1 < line.size())
        text = QString::fromLatin1(line.sliced(keywordEnd + 1));
    return SmtpLine(separator == ' ', code, QString::fromLatin1(keyword), text);
}

void SmtpLineReader::failReading(const QString &reason)
{
    // Set before the emission, so that neither the loop nor a later readyRead delivers another
    // line.
    m_isStopped = true;
    qWarning().noquote() << "SMTP reply refused:" << reason;
    emit protocolError();
}

void SmtpLineReader::onDeviceReadyRead()
{
    // A receiver may end the connection from inside ready (a failed session): the guard sees this reader go.
    const QPointer<SmtpLineReader> self(this);
    while (self && !m_isStopped) {
        if (!m_device->canReadLine()) {
            if (m_device->bytesAvailable() > MaxLineBytes + 2)
                failReading(QStringLiteral("a line longer than %1 bytes").arg(MaxLineBytes));
            return;
        }
        QByteArray line = m_device->readLine(MaxLineBytes + 3);
        // Without the newline this is only the front part of an overlong line, and its rest would
        // be parsed as a line of its own.
        if (!line.endsWith('\n')) {
            failReading(QStringLiteral("a line longer than %1 bytes").arg(MaxLineBytes));
            return;
        }
        ++m_replyLines;
        m_replyBytes += line.size();
        if (m_replyLines > MaxReplyLines || m_replyBytes > MaxReplyBytes) {
            failReading(
                QStringLiteral("a reply longer than %1 lines or %2 bytes").arg(MaxReplyLines).arg(MaxReplyBytes));
            return;
        }
        // The line end is taken to be CR LF whatever its bytes are.
        line.chop(qMin<qsizetype>(2, line.size()));
        const SmtpLine reply = parse(line);
        if (reply.m_isValid && reply.m_isLast) {
            m_replyLines = 0;
            m_replyBytes = 0;
        }
        if (reply.m_isValid)
            emit ready(reply);
    }
}

} // namespace email_kit_impl
