#pragma once

#include "data_frame_buffer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QSslSocket>
#include <QTimer>

#include <memory>

namespace client_server_protocol {
class NetworkMessage;
}

// A client of the framed protocol over TLS: frames with the project's codec, collects the payloads it receives.
class FramedTestClient
{
public:
    // Connects to 127.0.0.1:port, from the source address when given (any of the loopback network binds);
    // readBufferSize 0 reads without limit, any other value stops reading once that many bytes wait (a client that
    // does not read). A receiveBufferSize above 0 is the system's receive buffer from the start, as a client on a slow
    // line sets it (0: the system's own).
    explicit FramedTestClient(quint16 port, qint64 readBufferSize = 0, int receiveBufferSize = 0,
                              const QHostAddress &source = QHostAddress());

    bool waitForEncrypted();
    bool waitForDisconnected();
    bool isConnected() const { return m_socket->state() == QAbstractSocket::ConnectedState; }
    // Drops the connection at once, as a client that goes away.
    void abort() { m_socket->abort(); }
    // Says it will send nothing more (half-closes the connection) and stays, taking what it takes.
    void shutdownOutput();

    void send(const client_server_protocol::NetworkMessage &message, bool allowCompression = false);
    // The framed protocol's signature alone, as the first bytes of the first frame: the listener hands the socket over
    // on them, and the writes that follow with a frame go on after its signature, so the stream holds whole frames
    // only.
    void sendSignature();
    // Bytes as they are, in one write (but for a signature sent ahead, as above).
    void sendRaw(const QByteArray &bytes);
    // Each chunk in its own write, each flushed to the wire before the next.
    void sendChunks(const QList<QByteArray> &chunks);
    // What was written and has not yet gone to the system, plain and encrypted: a sender that keeps it small sends
    // as fast as the peer takes its bytes.
    qint64 bytesToWrite() const { return m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite(); }
    // Bytes come and not yet taken: what a client that does not read holds, up to its read buffer.
    qint64 bytesWaiting() const { return m_socket->bytesAvailable(); }

    // Stops or resumes reading: a client that stops keeps at most a kilobyte, the system's buffers the rest; one
    // that resumes takes what waits and everything that follows.
    void setReading(bool reading);
    // While reading, takes at most that many decrypted bytes a turn of its thread's event loop (0: all there is), so
    // that a thread of many clients that read megabytes serves each of them, and its own timers, in turn.
    void setReadPerTurn(qint64 bytes);
    // Reads at a steady pace of at most bytesPerSecond through a receive buffer of 8 KiB, as a client on a slow line
    // does, or through the one the system gives (receiveBufferSize 0); setReading ends it. A client made with that
    // receive buffer has it from the start.
    static constexpr int PaceReceiveBufferSize = 8192;
    void setPace(qint64 bytesPerSecond, int receiveBufferSize = PaceReceiveBufferSize);

    // The decrypted bytes taken so far, of whole frames or not.
    qint64 bytesRead() const { return m_bytesRead; }
    // The payloads of the frames received so far.
    const QList<QByteArray> &payloads() const { return m_payloads; }
    bool waitForPayloads(qsizetype count);
    // Lets go of the payloads received so far, for a client that takes megabytes and has counted them.
    void clearPayloads() { m_payloads.clear(); }
    // The explanation of the server error event in payload i, or a text naming what else it is.
    QString explanationAt(qsizetype i) const;

private:
    void onReadyRead();
    // Takes the payloads of the whole frames read so far.
    void takeFrames();
    // The bytes to write for these: without what they repeat of a signature that went ahead alone.
    QByteArray afterSignatureSent(const QByteArray &bytes);

    std::unique_ptr<QSslSocket> m_socket;
    QMetaObject::Connection m_readConnection;
    qint64 m_readPerTurn = 0;
    qint64 m_bytesRead = 0;
    std::unique_ptr<QTimer> m_paceTimer;
    DataFrameBuffer m_inBuffer;
    QList<QByteArray> m_payloads;
    // After the signature went ahead alone: how much of it the writes since then began with; -1 otherwise.
    qsizetype m_signatureRepeated = -1;
};
