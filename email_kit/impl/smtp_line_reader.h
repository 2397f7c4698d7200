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
// malformed separator) are passed over; a line longer than MaxLineBytes ends the reading with protocolError.
class SmtpLineReader : public QObject
{
    Q_OBJECT

public:
    // Without its line end. Replies are at most 512 bytes by the protocol; the margin covers long EHLO lines.
    static constexpr qsizetype MaxLineBytes = 4096;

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
    QIODevice *m_device;
    bool m_isStopped = false;
};

} // namespace email_kit_impl

Q_DECLARE_METATYPE(email_kit_impl::SmtpLine)
