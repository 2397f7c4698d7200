#pragma once

#include <QObject>
#include <QString>

class QIODevice;

namespace email_kit_impl {

// One reply line of the mail server: "250-SIZE 512" is code 250, not last, keyword "SIZE", text "512".
class SmtpLine
{
public:
    SmtpLine() = default;
    SmtpLine(bool isLast, int code);
    SmtpLine(bool isLast, int code, const QString &keyword, const QString &text);

    bool m_isValid = false;
    bool m_isLast = false;
    int m_code = 0;
    QString m_keyword;
    QString m_text;
};

// Cuts the bytes the mail server sends into reply lines. Lines that are no reply (a code outside 200..599, a
// malformed separator) are passed over; a line longer than MaxLineBytes, or a reply of more than MaxReplyLines lines
// or MaxReplyBytes bytes (passed-over lines counted), ends the reading with protocolError. A reply ends with its
// last line, so a server that never sends one is cut off there instead of being listened to for ever.
class SmtpLineReader : public QObject
{
    Q_OBJECT

public:
    // Without its line end. Replies are at most 512 bytes by the protocol; the margin covers long EHLO lines.
    static constexpr qsizetype MaxLineBytes = 4096;
    // A real EHLO reply, the longest there is, has a few dozen lines of a few dozen bytes.
    static constexpr int MaxReplyLines = 128;
    static constexpr qsizetype MaxReplyBytes = 64 * 1024;

    SmtpLineReader(QIODevice *device, QObject *parent);

    // Emits nothing more, also for lines already buffered: the connection is going away or changing hands.
    void stop() { m_isStopped = true; }

    // The reply line in the bytes of one line without its line end; an invalid line for a line to pass over.
    static SmtpLine parse(QByteArrayView line);

signals:
    void ready(const email_kit_impl::SmtpLine &line);
    void protocolError();

public slots:
    void onDeviceReadyRead();

private:
    void failReading(const QString &reason);

    QIODevice *m_device;
    bool m_isStopped = false;
    // Of the reply under way: lines and bytes (line ends included) since the last line of the one before.
    int m_replyLines = 0;
    qsizetype m_replyBytes = 0;
};

} // namespace email_kit_impl

Q_DECLARE_METATYPE(email_kit_impl::SmtpLine)
