#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// What a peer speaks on the shared port, told from the first bytes it sends.
enum class TcpSocketProtocol : qint32 {
    Undetermined = 0, // not enough data yet
    DataFrame = 1,    // the first 8 bytes are the frame signature "VIZIREV:"
    Http = 2,         // an HTTP request that is not a WebSocket upgrade
    WebSocket = 3,    // an HTTP GET request asking for the WebSocket upgrade
    Tls = 4,          // a TLS handshake record carrying a ClientHello
    Unknown = 5,      // none of these, or a header block too long to decide
};

const char *tcpSocketProtocolName(TcpSocketProtocol protocol);

// Classifies the bytes buffered on a connection; nothing is consumed, the caller only peeks. Beyond the
// first 8 bytes only GET requests are looked at: their header lines up to the empty line.
class TcpSocketProtocolDetector
{
public:
    // A header block that grows past this many bytes without a decision is Unknown.
    static constexpr qsizetype MaxHeaderBytes = 32768;
    static constexpr qsizetype PrefixSize = 8;

    static TcpSocketProtocol detect(QByteArrayView buffered);
    // True when detect() needs everything buffered rather than the first PrefixSize bytes.
    static bool needsHeaderScan(QByteArrayView prefix);

private:
    static TcpSocketProtocol scanHeader(QByteArrayView buffered);
};
