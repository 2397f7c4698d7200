#pragma once

// What a browser sends on its event stream, read frame by frame as the bytes come. The stream needs nothing from
// the client but its control frames: a ping is to be answered, a close ends the stream; data messages are counted
// and dropped, never held. So one client costs the same few bytes whatever it sends: a message is refused once its
// fragments together pass the bound (1009), a text message that is not UTF-8 at its first wrong byte or at its end
// (1007; checked as the bytes pass, not kept), and a frame that breaks the protocol (unmasked, reserved bits, unknown
// or misplaced opcodes, a long or fragmented control frame) ends the stream with 1002.

#include <QByteArray>
#include <QString>
#include <QWebSocketProtocol>

namespace http_request_processor_impl {

class WebSocketInput
{
public:
    // The longest data message a client may send, its fragments counted together.
    static constexpr qint64 MaxMessageSize = 64 * 1024;

    // What a call of read came to.
    struct Outcome {
        enum Kind {
            None, // the bytes were taken; nothing to do yet
            Ping, // answer with a pong carrying payload
            Close, // the client closes; answer with code
            Fail, // close with code and reason: the client broke the protocol or a bound
        };
        Kind kind = None;
        QByteArray payload;
        QWebSocketProtocol::CloseCode code = QWebSocketProtocol::CloseCodeNormal;
        QString reason;
    };

    // Reads from the bytes up to the first outcome that is not None; returns how many bytes it took. After a Close
    // or a Fail the input has ended: nothing more is read.
    qsizetype read(const char *data, qsizetype size, Outcome *outcome);

    bool hasEnded() const { return m_hasEnded; }

private:
    static constexpr int MaxHeaderSize = 14;
    static constexpr int MaxControlPayloadSize = 125;

    // Parses the header gathered so far; false while it is incomplete. A broken header ends the input.
    bool takeHeader(Outcome *outcome);
    // Feeds the unmasked bytes of a text message to the UTF-8 check; false at the first byte that cannot be there.
    bool checkUtf8(const char *data, qsizetype size);
    void finishFrame(Outcome *outcome);
    void fail(Outcome *outcome, QWebSocketProtocol::CloseCode code, const QString &reason);

    char m_header[MaxHeaderSize];
    int m_headerSize = 0;
    bool m_inPayload = false;
    bool m_final = false;
    quint8 m_opcode = 0;
    char m_mask[4] = {};
    qint64 m_payloadLeft = 0;
    qint64 m_payloadRead = 0;
    // A control frame's payload, unmasked (at most 125 bytes).
    QByteArray m_control;
    // Whether a fragmented data message is open, and its size so far.
    bool m_inMessage = false;
    qint64 m_messageSize = 0;
    // Of the message under way: whether it is text, and the UTF-8 check's state: how many continuation bytes the
    // character under way still needs, and the range the next one must fall in (narrower after some first bytes,
    // which rules out overlong forms, surrogates and code points beyond U+10FFFF).
    bool m_isText = false;
    int m_utf8Needed = 0;
    quint8 m_utf8Lower = 0x80;
    quint8 m_utf8Upper = 0xBF;
    bool m_hasEnded = false;
};

} // namespace http_request_processor_impl
