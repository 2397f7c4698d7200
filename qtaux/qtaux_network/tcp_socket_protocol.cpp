#include "tcp_socket_protocol.h"

#include "data_frame.h"

#include <array>

namespace {

constexpr char kTlsHandshakeRecord = 0x16;
constexpr char kTlsClientHello = 0x01;

constexpr std::array<QByteArrayView, 9> kMethodWords = {
    QByteArrayView("GET"),     QByteArrayView("HEAD"),    QByteArrayView("POST"),
    QByteArrayView("PUT"),     QByteArrayView("DELETE"),  QByteArrayView("CONNECT"),
    QByteArrayView("OPTIONS"), QByteArrayView("TRACE"),   QByteArrayView("PATCH"),
};

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

// Whether the comma-separated list of a header value holds the token, compared without regard to case.
bool listsToken(QByteArrayView value, QByteArrayView token)
{
    while (true) {
        const qsizetype comma = value.indexOf(',');
        const QByteArrayView item = trimmed(comma < 0 ? value : value.first(comma));
        if (equalsIgnoringAsciiCase(item, token))
            return true;
        if (comma < 0)
            return false;
        value = value.sliced(comma + 1);
    }
}

// Whether a line that starts with these bytes can still end the header or be one of the two upgrade headers.
// Any other line is skipped without keeping its bytes.
bool mayDecide(QByteArrayView lineStart)
{
    static constexpr std::array<QByteArrayView, 3> kDecidingStarts = {
        QByteArrayView("\r\n"), QByteArrayView("Upgrade:"), QByteArrayView("Connection:")};
    for (const QByteArrayView &start : kDecidingStarts) {
        const qsizetype compared = qMin(lineStart.size(), start.size());
        if (equalsIgnoringAsciiCase(lineStart.first(compared), start.first(compared)))
            return true;
    }
    return false;
}

} // namespace

const char *tcpSocketProtocolName(TcpSocketProtocol protocol)
{
    switch (protocol) {
    case TcpSocketProtocol::Undetermined:
        return "Undetermined";
    case TcpSocketProtocol::DataFrame:
        return "DataFrame";
    case TcpSocketProtocol::Http:
        return "Http";
    case TcpSocketProtocol::WebSocket:
        return "WebSocket";
    case TcpSocketProtocol::Tls:
        return "Tls";
    case TcpSocketProtocol::Unknown:
        return "Unknown";
    }
    return "Unknown";
}

bool TcpSocketProtocolDetector::needsHeaderScan(QByteArrayView prefix)
{
    return prefix.size() >= PrefixSize && prefix.startsWith(QByteArrayView("GET"));
}

TcpSocketProtocol TcpSocketProtocolDetector::detect(QByteArrayView buffered)
{
    if (buffered.size() < PrefixSize)
        return TcpSocketProtocol::Undetermined;
    const QByteArrayView prefix = buffered.first(PrefixSize);

    // Bytes 1 to 4 (record version and length) are not examined.
    if (prefix[0] == kTlsHandshakeRecord && prefix[5] == kTlsClientHello)
        return TcpSocketProtocol::Tls;
    if (prefix == QByteArrayView(DataFrame::Signature, DataFrame::SignatureSize))
        return TcpSocketProtocol::DataFrame;
    if (needsHeaderScan(prefix))
        return TcpSocketHeaderScanner().feed(buffered);
    for (const QByteArrayView &method : kMethodWords) {
        if (prefix.startsWith(method))
            return TcpSocketProtocol::Http;
    }
    return TcpSocketProtocol::Unknown;
}

TcpSocketProtocol TcpSocketHeaderScanner::feed(QByteArrayView bytes)
{
    m_size += bytes.size();
    while (!bytes.isEmpty()) {
        const qsizetype lineFeed = bytes.indexOf('\n');
        const QByteArrayView piece = lineFeed < 0 ? bytes : bytes.first(lineFeed + 1);
        bytes = bytes.sliced(piece.size());
        if (!m_skippingLine) {
            // Most lines show at their start that they cannot decide; they are skipped without a copy.
            if (m_line.isEmpty() && !mayDecide(piece)) {
                m_skippingLine = true;
            } else {
                m_line += piece;
                m_skippingLine = !mayDecide(m_line);
                if (m_skippingLine)
                    m_line.clear();
            }
        }
        if (lineFeed < 0)
            break;
        const TcpSocketProtocol protocol = m_skippingLine ? TcpSocketProtocol::Undetermined : endOfLine();
        m_line.clear();
        m_skippingLine = false;
        if (protocol != TcpSocketProtocol::Undetermined)
            return protocol;
    }
    // A header that keeps growing without a decision, with or without line feeds, is no upgrade: the HTTP server
    // gets it and answers that it is too long, where closing without a word would leave the client guessing.
    return m_size > TcpSocketProtocolDetector::MaxHeaderBytes ? TcpSocketProtocol::Http
                                                              : TcpSocketProtocol::Undetermined;
}

TcpSocketProtocol TcpSocketHeaderScanner::endOfLine()
{
    if (m_line == QByteArrayView("\r\n"))
        return TcpSocketProtocol::Http;

    QByteArrayView content = QByteArrayView(m_line).chopped(1);
    if (content.endsWith('\r'))
        content.chop(1);
    const qsizetype colon = content.indexOf(':');
    if (colon <= 0)
        return TcpSocketProtocol::Undetermined;
    const QByteArrayView name = content.first(colon);
    const QByteArrayView value = content.sliced(colon + 1);
    if (!m_upgradeSeen && equalsIgnoringAsciiCase(name, "Upgrade") && listsToken(value, "websocket"))
        m_upgradeSeen = true;
    else if (!m_connectionSeen && equalsIgnoringAsciiCase(name, "Connection") && listsToken(value, "Upgrade"))
        m_connectionSeen = true;
    else
        return TcpSocketProtocol::Undetermined;
    return m_upgradeSeen && m_connectionSeen ? TcpSocketProtocol::WebSocket : TcpSocketProtocol::Undetermined;
}
