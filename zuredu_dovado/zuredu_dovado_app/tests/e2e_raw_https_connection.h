#pragma once

// A TLS connection to the real program that speaks HTTP by hand, for cases whose requests no well-behaved client
// would send: heads and bodies go out exactly as the test writes them, and answers are read as they come.
#include "e2e_client.h"

#include "test_timing.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QSslSocket>

#include <string>

namespace e2e_raw_https {

// One HTTP answer as it came off the wire.
struct Answer {
    int status = 0; // 0: none came
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &pair : headers) {
            if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
                return pair.second;
        }
        return {};
    }
    std::string describe() const { return (QByteArray::number(status) + ' ' + body.left(300)).toStdString(); }
};

// The browser session id (in hex) a web login's answer sets as its cookie; empty when it sets none.
inline QByteArray sessionIdOf(const Answer &loginAnswer)
{
    static const QRegularExpression cookie(QStringLiteral("^TesmarUserSessionId=([0-9a-f]+);"));
    return cookie.match(QString::fromLatin1(loginAnswer.header("Set-Cookie"))).captured(1).toLatin1();
}

// A TLS connection that speaks HTTP by hand: heads and bodies go out as the test writes them, answers are read as
// they come (framed by their Content-Length).
class RawHttpsConnection
{
public:
    // From the source address of the loopback network when given.
    explicit RawHttpsConnection(quint16 port, const QString &source = QString())
    {
        if (!source.isEmpty())
            m_socket.bind(QHostAddress(source));
        m_socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        QObject::connect(&m_socket, &QIODevice::readyRead, [this] {
            if (m_reading)
                m_received += m_socket.readAll();
        });
        m_socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    }

    bool waitForEncrypted()
    {
        E2eClient::waitFor([&] { return m_socket.isEncrypted() || m_socket.state() == QAbstractSocket::UnconnectedState; },
                           waitCeilingMs(20000));
        return m_socket.isEncrypted();
    }
    void write(const QByteArray &bytes) { m_socket.write(bytes); }
    // Writes and waits until the socket has handed everything to the system, or closed first.
    bool writeAll(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        E2eClient::waitFor([&] { return m_socket.encryptedBytesToWrite() + m_socket.bytesToWrite() == 0 || !isOpen(); },
                           waitCeilingMs(20000));
        return isOpen();
    }
    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // A connection that stops reading takes no more than a small buffer from the system, so the server's answers
    // back up as they would behind a client that reads nothing.
    void setReading(bool reading)
    {
        m_reading = reading;
        m_socket.setReadBufferSize(reading ? 0 : 65536);
        if (reading)
            m_received += m_socket.readAll();
    }
    bool waitForClose() { return E2eClient::waitFor([&] { return !isOpen(); }, waitCeilingMs(20000)); }

    // The next complete answer; status 0 when none came within the ceiling.
    Answer waitForAnswer(int ceilingMsec = waitCeilingMs(20000))
    {
        Answer answer;
        E2eClient::waitFor([&] { return takeAnswer(&answer) || (!isOpen() && m_socket.bytesAvailable() == 0); },
                           ceilingMsec);
        return answer;
    }

    // Takes the next answer if it has come whole already.
    bool takeAnswer(Answer *answer)
    {
        m_received += m_socket.readAll();
        const qsizetype headEnd = m_received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        const QList<QByteArray> lines = m_received.left(headEnd).split('\n');
        Answer parsed;
        parsed.status = lines.value(0).split(' ').value(1).toInt();
        qint64 length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            parsed.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
            if (line.left(colon).compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = line.mid(colon + 1).trimmed().toLongLong();
        }
        if (m_received.size() < headEnd + 4 + length)
            return false;
        parsed.body = m_received.mid(headEnd + 4, length);
        m_received.remove(0, headEnd + 4 + length);
        *answer = parsed;
        return true;
    }

private:
    QSslSocket m_socket;
    QByteArray m_received;
    bool m_reading = true;
};

} // namespace e2e_raw_https
