#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// What a peer speaks on the shared port, told from the first bytes it sends.
enum class TcpSocketProtocol : qint32 {
    Undetermined = 0, // not enough data yet
    DataFrame = 1,    // the first 8 bytes are the frame signature "VIZIREV:"
    Http = 2,         // an HTTP request that is not a WebSocket upgrade
    WebSocket = 3,    // an HTTP GET request asking for the WebSocket upgrade
    Tls = 4,          // a TLS handshake record carrying a ClientHello
    Unknown = 5,      // none of these
};

const char *tcpSocketProtocolName(TcpSocketProtocol protocol);

// Classifies the bytes buffered on a connection; nothing is consumed, the caller only peeks. Beyond the
// first 8 bytes only GET requests are looked at: their header lines up to the empty line.
class TcpSocketProtocolDetector
{
public:
    // A GET header block that grows past this many bytes without a decision is taken for plain HTTP, whose
    // server answers an over-long head itself (a WebSocket upgrade's head is far shorter).
    static constexpr qsizetype MaxHeaderBytes = 32768;
    static constexpr qsizetype PrefixSize = 8;

    static TcpSocketProtocol detect(QByteArrayView buffered);
    // True when the protocol depends on the header lines (TcpSocketHeaderScanner) rather than on the first
    // PrefixSize bytes alone.
    static bool needsHeaderScan(QByteArrayView prefix);
};

// The header scan of a GET request, fed the stream piece by piece from its first byte. Each byte is looked at
// once however the stream is cut: the scanner keeps only the start of the current line, and the whole line
// only while it may be one of the two upgrade headers, so a head that trickles in costs time in proportion to
// its size.
class TcpSocketHeaderScanner
{
public:
    // The bytes that follow those fed before. Undetermined until the empty line ends the header or both upgrade
    // headers were seen; Http once more than MaxHeaderBytes arrived without a decision. Stop feeding after a
    // decision.
    TcpSocketProtocol feed(QByteArrayView bytes);
    // How many bytes were fed so far.
    qsizetype size() const { return m_size; }

private:
    TcpSocketProtocol endOfLine();

    qsizetype m_size = 0;
    QByteArray m_line;
    bool m_skippingLine = false;
    bool m_upgradeSeen = false;
    bool m_connectionSeen = false;
};
