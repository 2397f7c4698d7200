/*
 * Checks how the first bytes of a TCP stream are classified, and that cutting the stream
 * differently does not change the answer. A table of named cases feeds one parameterized test,
 * which asks the detector about the whole buffer and then, for GET requests within the size limit,
 * replays the bytes through a scanner in small pieces. Separate tests cover the size limit for a
 * header arriving in pieces and the prefix length needed to recognise a GET request. Results are
 * compared by protocol name, so a failure shows words instead of enum numbers.
 */
#include "tcp_socket_protocol.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

// One row of the table. The name is printed on failure and also becomes part of the test's own
// name, so it must stay unique after punctuation is replaced by underscores.
struct Case
{
    const char *name;
    QByteArray bytes;
    TcpSocketProtocol expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failure would dump the raw bytes of the object.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// The table's tests run under the suite name FirstBytes/TcpSocketProtocolDetection. That prefix
// lets the plain TEST cases below use the same name although their fixture class is a different
// one.
class TcpSocketProtocolDetection : public testing::TestWithParam<Case>
{
};

// Feeds the bytes in pieces of the given size until the scanner decides.
TcpSocketProtocol scanInPieces(const QByteArray &bytes, qsizetype piece)
{
    // One scanner serves all pieces, because a line cut between two pieces can only be recognised
    // with what the earlier piece left behind.
    TcpSocketHeaderScanner scanner;
    TcpSocketProtocol protocol = TcpSocketProtocol::Undetermined;
    // The last piece is shortened to what is left: 10 bytes in pieces of 3 arrive as 3, 3, 3 and
    // 1. Empty input never enters the loop and stays Undetermined. The piece size must be
    // positive, or the offset would not advance.
    for (qsizetype offset = 0; offset < bytes.size() && protocol == TcpSocketProtocol::Undetermined;
         offset += piece)
        protocol = scanner.feed(QByteArrayView(bytes).sliced(offset, qMin(piece, bytes.size() - offset)));
    return protocol;
}

TEST_P(TcpSocketProtocolDetection, Classifies)
{
    const Case &c = GetParam();
    EXPECT_STREQ(tcpSocketProtocolName(TcpSocketProtocolDetector::detect(c.bytes)),
                 tcpSocketProtocolName(c.expected));

    // A header gives the same answer however the stream is cut: byte by byte, and in pieces that split lines,
    // line endings and header names anywhere.
    if (!TcpSocketProtocolDetector::needsHeaderScan(c.bytes.first(qMin<qsizetype>(c.bytes.size(), 8)))
        || c.bytes.size() > TcpSocketProtocolDetector::MaxHeaderBytes)
        return;
    // Size 1 cuts at every possible place, 3 drifts across line endings, and 64 delivers a short
    // header whole but still cuts the 20000-byte line many times.
    for (const qsizetype piece : {1, 3, 64}) {
        EXPECT_STREQ(tcpSocketProtocolName(scanInPieces(c.bytes, piece)), tcpSocketProtocolName(c.expected))
            << "pieces of " << piece;
    }
}

// Later rows reach WebSocket without Host or Sec-WebSocket-Key, so only the Upgrade and Connection
// headers decide here.
const QByteArray kUpgradeRequest = "GET /events HTTP/1.1\r\nHost: a\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";

// WebSocket is decided once both headers are seen, even before the empty line; a GET within the
// limit needs that line to become Http. The limit rows count exactly: 16 bytes of request line, 3
// of "X: ", 32747 letters and 2 of line ending make 32768, still Undetermined, and one letter more
// gives Http. Rows with zero bytes pass an explicit length, since a plain literal would end at the
// first zero.
INSTANTIATE_TEST_SUITE_P(
    FirstBytes, TcpSocketProtocolDetection,
    testing::Values(
        Case{"empty", "", TcpSocketProtocol::Undetermined},
        Case{"seven signature bytes", "VIZIREV", TcpSocketProtocol::Undetermined},
        Case{"signature", "VIZIREV:", TcpSocketProtocol::DataFrame},
        Case{"frame", QByteArray("VIZIREV:\3\0\0\0\x62\x78\1\0abc", 19), TcpSocketProtocol::DataFrame},
        Case{"lower case signature", "vizirev:", TcpSocketProtocol::Unknown},
        Case{"client hello", QByteArray::fromHex("160301020001000200"), TcpSocketProtocol::Tls},
        Case{"client hello, any version and length", QByteArray::fromHex("16ffffffff01aaaa"), TcpSocketProtocol::Tls},
        Case{"handshake without client hello", QByteArray::fromHex("1603010200020000"), TcpSocketProtocol::Unknown},
        Case{"post", "POST /api/v1/login HTTP/1.1\r\n", TcpSocketProtocol::Http},
        Case{"options without headers", "OPTIONS * HTTP/1.1", TcpSocketProtocol::Http},
        Case{"head", "HEAD / HTTP/1.1\r\n", TcpSocketProtocol::Http},
        Case{"method word without blank", "DELETEME", TcpSocketProtocol::Http},
        Case{"lower case method", "get / HTTP/1.1\r\n\r\n", TcpSocketProtocol::Unknown},
        Case{"lower case post", "post / HTTP/1.1\r\n", TcpSocketProtocol::Unknown},
        Case{"noise", QByteArray("\0\1\2\3\4\5\6\7", 8), TcpSocketProtocol::Unknown},
        Case{"get without line feed", "GET / HTTP/1.1", TcpSocketProtocol::Undetermined},
        Case{"get, header incomplete", "GET / HTTP/1.1\r\nHost: a\r\n", TcpSocketProtocol::Undetermined},
        Case{"get", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", TcpSocketProtocol::Http},
        Case{"websocket", kUpgradeRequest, TcpSocketProtocol::WebSocket},
        Case{"websocket, header still incomplete",
             "GET / HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n", TcpSocketProtocol::WebSocket},
        Case{"websocket, any letter case, either order",
             "GET / HTTP/1.1\r\nconnection: UPGRADE\r\nUPGRADE: WebSocket\r\n\r\n", TcpSocketProtocol::WebSocket},
        Case{"websocket, connection lists several tokens",
             "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: keep-alive, Upgrade\r\n\r\n",
             TcpSocketProtocol::WebSocket},
        Case{"websocket, no blank after colon", "GET / HTTP/1.1\r\nUpgrade:websocket\r\nConnection:\tupgrade\r\n\r\n",
             TcpSocketProtocol::WebSocket},
        Case{"websocket after a long header line",
             "GET / HTTP/1.1\r\nX-Long: " + QByteArray(20000, 'a') + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n",
             TcpSocketProtocol::WebSocket},
        Case{"websocket after a header that starts like the upgrade header",
             "GET / HTTP/1.1\r\nUpgrade-Insecure-Requests: 1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n",
             TcpSocketProtocol::WebSocket},
        Case{"upgrade line only", "GET / HTTP/1.1\r\nUpgrade: websocket\r\n\r\n", TcpSocketProtocol::Http},
        Case{"connection line only", "GET / HTTP/1.1\r\nConnection: Upgrade\r\n\r\n", TcpSocketProtocol::Http},
        Case{"upgrade to something else", "GET / HTTP/1.1\r\nUpgrade: h2c\r\nConnection: Upgrade\r\n\r\n",
             TcpSocketProtocol::Http},
        Case{"token as a substring only",
             "GET / HTTP/1.1\r\nUpgrade: websockets\r\nConnection: Upgraded\r\n\r\n", TcpSocketProtocol::Http},
        Case{"upgrade headers after the empty line",
             "GET / HTTP/1.1\r\n\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n", TcpSocketProtocol::Http},
        Case{"header at the limit", "GET / HTTP/1.1\r\nX: " + QByteArray(32768 - 21, 'a') + "\r\n",
             TcpSocketProtocol::Undetermined},
        Case{"header over the limit", "GET / HTTP/1.1\r\nX: " + QByteArray(32768 - 20, 'a') + "\r\n",
             TcpSocketProtocol::Http},
        Case{"over the limit without any line feed", "GET /" + QByteArray(32768, 'a'), TcpSocketProtocol::Http},
        Case{"decided over the limit", "GET / HTTP/1.1\r\nX: " + QByteArray(40000, 'a') + "\r\n\r\n",
             TcpSocketProtocol::Http}),
    [](const testing::TestParamInfo<Case> &info) {
        // GoogleTest accepts only letters, digits and underscores here: "get, header incomplete"
        // becomes "get__header_incomplete".
        std::string name = info.param.name;
        for (char &ch : name) {
            // The cast matters where char is signed: isalnum is undefined for negative values
            // other than EOF.
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    });

// Buffered at once, a decision past the limit still counts; arriving in pieces, the header is taken for plain
// HTTP as soon as more than the limit arrived undecided, even when an upgrade would follow.
TEST(TcpSocketProtocolDetection, HeaderInPiecesIsTakenForHttpPastTheLimit)
{
    const QByteArray head = "GET / HTTP/1.1\r\nX: " + QByteArray(40000, 'a') + "\r\nUpgrade: websocket\r\n"
                            "Connection: Upgrade\r\n\r\n";
    // With a limit of 32768, eight pieces of 4096 are still undecided and the ninth, ending at
    // 36864, gives Http. The upgrade headers start only after byte 40000 and are never fed.
    EXPECT_STREQ(tcpSocketProtocolName(scanInPieces(head, 4096)), "Http");
    TcpSocketHeaderScanner scanner;
    EXPECT_STREQ(tcpSocketProtocolName(scanner.feed(head.first(TcpSocketProtocolDetector::MaxHeaderBytes))),
                 "Undetermined");
    // This call passes a single byte, so the scanner must count across calls to notice that the
    // limit is exceeded.
    EXPECT_STREQ(tcpSocketProtocolName(scanner.feed(head.sliced(TcpSocketProtocolDetector::MaxHeaderBytes, 1))),
                 "Http");
}

TEST(TcpSocketProtocolDetection, OnlyGetRequestsNeedMoreThanThePrefix)
{
    // Eight bytes are enough and seven are not, so false for a shorter prefix does not rule out a
    // GET request.
    EXPECT_TRUE(TcpSocketProtocolDetector::needsHeaderScan("GET / HT"));
    EXPECT_FALSE(TcpSocketProtocolDetector::needsHeaderScan("GET / H"));
    EXPECT_FALSE(TcpSocketProtocolDetector::needsHeaderScan("POST / H"));
    EXPECT_FALSE(TcpSocketProtocolDetector::needsHeaderScan("VIZIREV:"));
}

} // namespace
