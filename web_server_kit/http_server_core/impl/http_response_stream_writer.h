#pragma once

#include <QObject>
#include <QPointer>

class HttpRequestContext;
class QTcpSocket;

namespace http_server_core_impl {

class HttpResponseBodyReader;
class HttpResponseHeadersReader;

// Writes one response at a time to the connection's socket: the head, then the body in pieces paced by the
// socket's progress, so a large body is streamed, not copied into memory.
class HttpResponseStreamWriter : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxHeadStep = 2048;
    static constexpr qint64 kMaxBodyStep = 16384;
    // The body waits while the socket holds more than this to send.
    static constexpr qint64 kMaxPendingBytes = 8191;

    HttpResponseStreamWriter(QTcpSocket *socket, QObject *parent);

    // Starts writing the context's response (the writer adopts the context). connectionMayStay: whether the
    // connection could be kept after it (the server's side of the keep-alive decision). False when the response
    // cannot be started.
    bool writeResponse(HttpRequestContext *ctx, bool connectionMayStay = true);

    bool isWriting() const { return m_ctx != nullptr; }
    // What the socket holds to send, before and after encryption.
    qint64 pendingBytes() const;

signals:
    void finished(bool keepAliveConnection);
    void error();

public slots:
    qint64 write();
    void onBytesWritten(qint64 bytes);

private:
    void reset();

    HttpRequestContext *m_ctx = nullptr;
    QPointer<QTcpSocket> m_socket;
    HttpResponseHeadersReader *m_headReader = nullptr;
    HttpResponseBodyReader *m_bodyReader = nullptr;
    bool m_headOnly = false;
    bool m_keepAlive = false;
};

} // namespace http_server_core_impl
