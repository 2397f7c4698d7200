/*
 * Parses the bytes a WebSocket client sends without storing its text or binary messages: they are
 * checked for size and, if text, for UTF-8, then dropped. read collects a head byte by byte
 * through takeHeader, unmasks the payload and ends the frame in finishFrame. Progress lives in
 * members, so the input may be cut anywhere. It stops at the first ping, close or failure, which
 * the caller handles before passing the rest; after a close or failure nothing more is taken.
 */
#include "web_socket/web_socket_input.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace http_request_processor_impl {

namespace {

enum Opcode : quint8 {
    Continuation = 0x0,
    Text = 0x1,
    Binary = 0x2,
    Close = 0x8,
    Ping = 0x9,
    Pong = 0xa,
};

// Opcodes with bit 0x8 are control frames, which may arrive between the fragments of a message and
// so must leave the message's state alone.
bool isControl(quint8 opcode)
{
    return (opcode & 0x8) != 0;
}

// The codes a peer may send in its close frame; the others are reserved or only reported locally.
bool isSendableCloseCode(quint16 code)
{
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011) || (code >= 3000 && code <= 4999);
}

} // namespace

// The result counts the bytes used. With two pings in one buffer, the first call returns at the
// end of the first ping, and the second is found only by calling again with the remainder.
qsizetype WebSocketInput::read(const char *data, qsizetype size, Outcome *outcome)
{
    *outcome = Outcome();
    qsizetype taken = 0;
    while (taken < size && !m_hasEnded) {
        if (!m_inPayload) {
            m_header[m_headerSize++] = data[taken++];
            if (!takeHeader(outcome)) {
                // False means either an incomplete head or a refused frame; m_hasEnded tells them
                // apart.
                if (m_hasEnded)
                    return taken;
                continue;
            }
            // An empty payload has no byte to wait for, so the frame ends here; otherwise a bare
            // ping would go unreported until more data came.
            if (m_payloadLeft == 0) {
                finishFrame(outcome);
                if (outcome->kind != Outcome::None)
                    return taken;
            }
            continue;
        }
        const qsizetype chunk = qsizetype(std::min<qint64>(m_payloadLeft, size - taken));
        // Binary payloads are dropped unread and text ones only checked; a control frame's few bytes are unmasked
        // and kept.
        if (isControl(m_opcode)) {
            // The mask index counts from the start of the frame's payload, not of this chunk: if 3
            // payload bytes came in an earlier read, the next one uses m_mask[3] and the one after
            // it m_mask[0].
            for (qsizetype i = 0; i < chunk; ++i)
                m_control.append(char(data[taken + i] ^ m_mask[(m_payloadRead + i) % 4]));
        } else if (m_isText) {
            char unmasked[256];
            for (qsizetype done = 0; done < chunk;) {
                const qsizetype piece = std::min<qsizetype>(chunk - done, qsizetype(sizeof unmasked));
                for (qsizetype i = 0; i < piece; ++i)
                    unmasked[i] = char(data[taken + done + i] ^ m_mask[(m_payloadRead + done + i) % 4]);
                if (!checkUtf8(unmasked, piece)) {
                    fail(outcome, QWebSocketProtocol::CloseCodeWrongDatatype, QStringLiteral("Text is not UTF-8"));
                    return taken + done + piece;
                }
                done += piece;
            }
        }
        taken += chunk;
        m_payloadRead += chunk;
        m_payloadLeft -= chunk;
        if (m_payloadLeft == 0) {
            finishFrame(outcome);
            if (outcome->kind != Outcome::None)
                return taken;
        }
    }
    return taken;
}

bool WebSocketInput::takeHeader(Outcome *outcome)
{
    if (m_headerSize < 2)
        return false;
    const quint8 first = quint8(m_header[0]);
    const quint8 second = quint8(m_header[1]);
    if (m_headerSize == 2) {
        // Everything that makes the frame unacceptable is known from its first two bytes but its length.
        const quint8 opcode = first & 0x0f;
        if ((second & 0x80) == 0) {
            // A client masks every frame, so that script-chosen bytes never reach the wire as they are.
            fail(outcome, QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("Unmasked frame"));
            return false;
        }
        if ((first & 0x70) != 0) {
            fail(outcome, QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("Reserved bits set"));
            return false;
        }
        const bool known = opcode == Continuation || opcode == Text || opcode == Binary || opcode == Close
                           || opcode == Ping || opcode == Pong;
        if (!known) {
            fail(outcome, QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("Unknown opcode"));
            return false;
        }
        if (isControl(opcode) && ((first & 0x80) == 0 || (second & 0x7f) > MaxControlPayloadSize)) {
            fail(outcome, QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("Invalid control frame"));
            return false;
        }
        // A continuation needs an open message, and a new text or binary frame needs none, so the
        // two sides must be equal.
        if (!isControl(opcode) && (opcode == Continuation) != m_inMessage) {
            fail(outcome, QWebSocketProtocol::CloseCodeProtocolError,
                 m_inMessage ? QStringLiteral("Message not finished") : QStringLiteral("No message to continue"));
            return false;
        }
    }
    const quint8 lengthCode = second & 0x7f;
    const int lengthSize = lengthCode == 127 ? 8 : lengthCode == 126 ? 2 : 0;
    // The last 4 bytes are the mask key. A head is thus 6, 8 or 14 bytes long, and until it is
    // whole the fields describing the frame stay as they were.
    if (m_headerSize < 2 + lengthSize + 4)
        return false;

    qint64 length = lengthCode;
    if (lengthSize == 2) {
        length = qFromBigEndian<quint16>(m_header + 2);
    } else if (lengthSize == 8) {
        const quint64 wide = qFromBigEndian<quint64>(m_header + 2);
        if (wide > quint64(std::numeric_limits<qint64>::max())) {
            fail(outcome, QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("Invalid frame length"));
            return false;
        }
        length = qint64(wide);
    }
    m_final = (first & 0x80) != 0;
    m_opcode = first & 0x0f;
    if (!isControl(m_opcode)) {
        // Refused on the header: a client that announces more is not read on.
        const qint64 before = m_opcode == Continuation ? m_messageSize : 0;
        // Subtracting avoids the overflow that before + length could cause when the announced
        // length is near the 64-bit maximum. Earlier fragments passed this same test, so before is
        // within MaxMessageSize.
        if (length > MaxMessageSize - before) {
            fail(outcome, QWebSocketProtocol::CloseCodeTooMuchData, QStringLiteral("Message too big"));
            return false;
        }
        m_messageSize = before + length;
        m_inMessage = !m_final;
        // A continuation keeps the type and the UTF-8 state, so a character may be split between
        // two fragments.
        if (m_opcode != Continuation) {
            m_isText = m_opcode == Text;
            m_utf8Needed = 0;
        }
    }
    std::memcpy(m_mask, m_header + 2 + lengthSize, 4);
    m_headerSize = 0;
    m_payloadLeft = length;
    m_payloadRead = 0;
    m_control.clear();
    m_inPayload = true;
    return true;
}

// Checks incrementally: m_utf8Needed counts the continuation bytes still due, and the two bounds
// limit the next one. For E2 82 AC the count goes 2, 1, 0. After ED the upper bound is 9F, so ED
// A0 is refused.
bool WebSocketInput::checkUtf8(const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        const quint8 byte = quint8(data[i]);
        if (m_utf8Needed > 0) {
            if (byte < m_utf8Lower || byte > m_utf8Upper)
                return false;
            --m_utf8Needed;
            m_utf8Lower = 0x80;
            m_utf8Upper = 0xBF;
            continue;
        }
        if (byte < 0x80)
            continue;
        if (byte >= 0xC2 && byte <= 0xDF) {
            m_utf8Needed = 1;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            m_utf8Needed = 2;
            if (byte == 0xE0)
                m_utf8Lower = 0xA0; // no overlong forms
            else if (byte == 0xED)
                m_utf8Upper = 0x9F; // no surrogates
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            m_utf8Needed = 3;
            if (byte == 0xF0)
                m_utf8Lower = 0x90; // no overlong forms
            else if (byte == 0xF4)
                m_utf8Upper = 0x8F; // nothing beyond U+10FFFF
        } else {
            return false;
        }
    }
    return true;
}

void WebSocketInput::finishFrame(Outcome *outcome)
{
    m_inPayload = false;
    // A text message must not end inside a character.
    if (!isControl(m_opcode) && m_isText && m_final && m_utf8Needed > 0) {
        fail(outcome, QWebSocketProtocol::CloseCodeWrongDatatype, QStringLiteral("Text is not UTF-8"));
        return;
    }
    switch (m_opcode) {
    case Ping:
        outcome->kind = Outcome::Ping;
        outcome->payload = m_control;
        break;
    case Close: {
        // A close without a code is accepted, and the outcome keeps its default code.
        if (m_control.isEmpty()) {
            m_hasEnded = true;
            outcome->kind = Outcome::Close;
            break;
        }
        // A single byte cannot hold a code; it becomes 0, which isSendableCloseCode refuses.
        const quint16 code = m_control.size() >= 2 ? qFromBigEndian<quint16>(m_control.constData()) : 0;
        if (!isSendableCloseCode(code)) {
            fail(outcome, QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("Invalid close code"));
            break;
        }
        m_hasEnded = true;
        outcome->kind = Outcome::Close;
        outcome->code = static_cast<QWebSocketProtocol::CloseCode>(code);
        break;
    }
    default:
        // A pong, or a data frame: its message was counted and is dropped.
        break;
    }
}

void WebSocketInput::fail(Outcome *outcome, QWebSocketProtocol::CloseCode code, const QString &reason)
{
    // Ends the parser for good: the loop in read does not run again, so the first failure is the
    // one reported.
    m_hasEnded = true;
    outcome->kind = Outcome::Fail;
    outcome->code = code;
    outcome->reason = reason;
}

} // namespace http_request_processor_impl
