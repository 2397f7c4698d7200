#pragma once

// The frames of one text message from the server, built once and written as they are to every stream that
// receives it. QWebSocket::sendTextMessage would convert the text and build its frames again for each stream: with
// a thousand browsers in a room, most of a posted message's time on the main thread.

#include <QByteArray>
#include <QString>

namespace http_request_processor_impl {

// The largest frame a stream sends; longer messages go in several. The streams' QWebSocket sends its own frames
// (pongs, closes) with the same size.
constexpr qsizetype kWebSocketOutgoingFrameSize = 512 * 1024;

// The unmasked frames of a server's text message: a text frame, then continuation frames for what does not fit,
// the last one final.
QByteArray webSocketTextFrames(const QString &text, qsizetype frameSize = kWebSocketOutgoingFrameSize);

// Where the unmasked frame that starts at offset ends in frames (the size of frames when its head is cut short):
// a stream's queue writes our frames whole, so that the socket's own frames go between them.
qsizetype webSocketFrameEnd(const QByteArray &frames, qsizetype offset);
// The unmasked pong frame that answers a client's ping with its payload (at most 125 bytes).
QByteArray webSocketPongFrame(const QByteArray &payload);
// The unmasked ping frame, without payload, that the server sends on a stream that has been idle for a while.
QByteArray webSocketPingFrame();
// The unmasked close frame with the code and the reason (cut to fit a control frame's 125 bytes).
QByteArray webSocketCloseFrame(quint16 code, const QString &reason);

} // namespace http_request_processor_impl
