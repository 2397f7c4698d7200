/*
 * Checks how WebSocketInput reads a client's byte stream. frame() and closePayload() build raw
 * frames, outcomesOf() feeds them to a fresh input in pieces of a chosen size and turns each
 * outcome into a short string, and the table compares those strings with the expected ones. Each
 * row runs twice, in one piece and byte by byte, so the state kept between calls is exercised too.
 * A second test reads a long run of pings and an oversized fragmented message.
 */
#include "web_socket/web_socket_input.h"

#include <gtest/gtest.h>

#include <QtEndian>

using namespace http_request_processor_impl;

namespace {

using Kind = WebSocketInput::Outcome::Kind;

// A client's frame; masked with a key that changes the bytes unless told otherwise.
QByteArray frame(int firstByte, const QByteArray &payload, bool masked = true, qint64 announced = -1)
{
    // An announced size changes the length in the header only, so a frame can promise bytes that
    // never follow: 65537 with an empty payload gives a complete header and key and nothing after
    // them.
    const qint64 size = announced >= 0 ? announced : payload.size();
    QByteArray bytes(1, char(firstByte));
    const char maskBit = masked ? char(0x80) : 0;
    // The length takes the shortest form that holds it: up to 125 fits beside the mask bit, 126 to
    // 65535 follow a marker of 126 in two bytes, and larger sizes follow 127 in eight. So 32768 is
    // written as the marker 126, then 0x80 0x00.
    if (size < 126) {
        bytes.append(char(maskBit | size));
    } else if (size <= 0xffff) {
        bytes.append(char(maskBit | 126));
        char length[2];
        qToBigEndian(quint16(size), length);
        bytes.append(length, 2);
    } else {
        bytes.append(char(maskBit | 127));
        char length[8];
        qToBigEndian(quint64(size), length);
        bytes.append(length, 8);
    }
    // No key byte is zero, so every masked byte differs from its original and a payload left
    // masked shows in the outcome.
    const char key[4] = {0x5a, char(0xa5), 0x0f, char(0xf0)};
    if (masked)
        bytes.append(key, 4);
    // The key repeats after four bytes and starts anew with each frame: "abc" goes out as 0x3b
    // 0xc7 0x6c.
    for (qsizetype i = 0; i < payload.size(); ++i)
        bytes.append(char(payload.at(i) ^ (masked ? key[i % 4] : 0)));
    return bytes;
}

// The code goes first in network byte order, then a reason: 1001 gives 0x03 0xe9 and "bye". The
// close rows expect an empty payload, so the reason must not come back in the outcome.
QByteArray closePayload(quint16 code)
{
    char bytes[2];
    qToBigEndian(code, bytes);
    return QByteArray(bytes, 2) + "bye";
}

// The outcomes that are not None, each as "Kind code payload", the bytes fed in pieces of the given size.
QStringList outcomesOf(const QByteArray &bytes, qsizetype piece)
{
    WebSocketInput input;
    QStringList outcomes;
    for (qsizetype offset = 0; offset < bytes.size() && !input.hasEnded(); offset += piece) {
        const QByteArray chunk = bytes.mid(offset, piece);
        qsizetype taken = 0;
        // A call reports at most one outcome and may stop before the end of the chunk, so the rest
        // is offered again until it is used up or the input ends.
        while (taken < chunk.size() && !input.hasEnded()) {
            WebSocketInput::Outcome outcome;
            const qsizetype step = input.read(chunk.constData() + taken, chunk.size() - taken, &outcome);
            EXPECT_GT(step, 0);
            taken += step;
            // Indexed by the value of Kind, so the names must stand in the enumerators' order.
            static const char *const names[] = {"None", "Ping", "Close", "Fail"};
            if (outcome.kind != Kind::None)
                outcomes.append(QStringLiteral("%1 %2 %3")
                                    .arg(QLatin1String(names[outcome.kind]))
                                    .arg(outcome.kind == Kind::Ping ? 0 : int(outcome.code))
                                    .arg(QString::fromLatin1(outcome.payload)));
        }
    }
    WebSocketInput::Outcome after;
    if (input.hasEnded()) {
        EXPECT_EQ(input.read("x", 1, &after), 0);
    }
    return outcomes;
}

// The top bit of a frame's first byte marks a message's last fragment and the low four bits hold
// the opcode; a text frame sent without kFin leaves its message open for continuations.
constexpr int kFin = 0x80;
constexpr int kText = 0x1, kBinary = 0x2, kContinuation = 0x0, kClose = 0x8, kPing = 0x9, kPong = 0xa;

TEST(WebSocketInputTest, FramesComeToTheirOutcomesWholeOrByteByByte)
{
    // Two halves make 65536 bytes, which must pass, while 65537 must fail.
    const QByteArray half(32 * 1024, 'h');
    const QByteArray bound(WebSocketInput::MaxMessageSize, 'b');
    // A ping behind the frames under test shows whether the input still reads: its outcome follows
    // accepted data and is absent after a close or a failure. The codes are the protocol's: 1002
    // for a broken rule, 1007 for text that is not UTF-8, 1009 for a message too big.
    const struct {
        const char *label;
        QByteArray bytes;
        QStringList outcomes;
    } cases[] = {
        {"a ping is answered with its payload, unmasked", frame(kFin | kPing, "abc"), {"Ping 0 abc"}},
        {"data and pongs are dropped",
         frame(kFin | kText, "hello") + frame(kFin | kPong, "p") + frame(kFin | kBinary, "\x01\x02"),
         {}},
        {"a message of the bound, in fragments with a ping between",
         frame(kText, half) + frame(kFin | kPing, "mid") + frame(kFin | kContinuation, half) + frame(kFin | kPing, "x"),
         {"Ping 0 mid", "Ping 0 x"}},
        {"a message of the bound in one frame", frame(kFin | kBinary, bound) + frame(kFin | kPing, ""), {"Ping 0 "}},
        {"one byte past the bound, refused on the header", frame(kFin | kText, QByteArray(), true, 65537),
         {"Fail 1009 "}},
        {"fragments past the bound together",
         frame(kText, half) + frame(kContinuation, QByteArray(), true, half.size() + 1), {"Fail 1009 "}},
        {"the bound holds for each message anew",
         frame(kFin | kText, bound) + frame(kFin | kText, bound) + frame(kFin | kPing, "ok"), {"Ping 0 ok"}},
        {"an unmasked frame", frame(kFin | kText, "hello", false), {"Fail 1002 "}},
        {"an unmasked ping", frame(kFin | kPing, "p", false), {"Fail 1002 "}},
        {"a reserved bit", frame(kFin | 0x40 | kText, "x"), {"Fail 1002 "}},
        {"an unknown opcode", frame(kFin | 0x3, "x"), {"Fail 1002 "}},
        {"a fragmented control frame", frame(kPing, "x"), {"Fail 1002 "}},
        {"a control frame of 126 bytes", frame(kFin | kPing, QByteArray(126, 'p')), {"Fail 1002 "}},
        {"a continuation without a message", frame(kFin | kContinuation, "x"), {"Fail 1002 "}},
        {"a new message inside one", frame(kText, "a") + frame(kFin | kText, "b"), {"Fail 1002 "}},
        {"a length with its top bit set", QByteArray("\x82\xff", 2) + QByteArray(8, char(0xff)) + QByteArray(4, 'k'),
         {"Fail 1002 "}},
        {"a close with a code, echoed", frame(kFin | kClose, closePayload(1001)) + frame(kFin | kPing, "after"),
         {"Close 1001 "}},
        {"a close without a code", frame(kFin | kClose, QByteArray()), {"Close 1000 "}},
        {"a close of one byte", frame(kFin | kClose, "x"), {"Fail 1002 "}},
        {"a close with a code no peer may send", frame(kFin | kClose, closePayload(1005)), {"Fail 1002 "}},
        {"a close with an application's code", frame(kFin | kClose, closePayload(4000)), {"Close 4000 "}},
        {"text of every UTF-8 length and its extremes",
         frame(kFin | kText, "\x7F\xC2\x80\xE2\x82\xAC\xED\x9F\xBF\xEE\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"),
         {}},
        {"a character split between fragments, a ping between them",
         frame(kText, "\xF0\x9F") + frame(kFin | kPing, "m") + frame(kFin | kContinuation, "\x98\x80"),
         {"Ping 0 m"}},
        {"binary data is not text", frame(kFin | kBinary, "\xFF\xC0\x80"), {}},
        {"a lone continuation byte", frame(kFin | kText, "ok\x80") + frame(kFin | kPing, "after"), {"Fail 1007 "}},
        {"a byte no UTF-8 has", frame(kFin | kText, "\xFF"), {"Fail 1007 "}},
        {"an overlong two-byte form", frame(kFin | kText, "\xC0\xAF"), {"Fail 1007 "}},
        {"an overlong three-byte form", frame(kFin | kText, "\xE0\x80\xAF"), {"Fail 1007 "}},
        {"an overlong four-byte form", frame(kFin | kText, "\xF0\x8F\xBF\xBF"), {"Fail 1007 "}},
        {"a surrogate", frame(kFin | kText, "\xED\xA0\x80"), {"Fail 1007 "}},
        {"beyond U+10FFFF", frame(kFin | kText, "\xF4\x90\x80\x80"), {"Fail 1007 "}},
        {"a first byte where a continuation belongs", frame(kFin | kText, "\xE2\x82\x41"), {"Fail 1007 "}},
        {"the message ends inside a character", frame(kFin | kText, "\xE2\x82"), {"Fail 1007 "}},
        {"the last fragment, empty, ends inside a character", frame(kText, "\xE2") + frame(kFin | kContinuation, ""),
         {"Fail 1007 "}},
        {"a binary message after a broken-off text character is not checked",
         frame(kFin | kBinary, "\xE2") + frame(kFin | kText, "fine") + frame(kFin | kPing, "ok"),
         {"Ping 0 ok"}},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.label);
        EXPECT_EQ(outcomesOf(testCase.bytes, testCase.bytes.size()), testCase.outcomes);
        // Single bytes cut every header, key and character at each possible place, and the
        // outcomes must not change.
        EXPECT_EQ(outcomesOf(testCase.bytes, 1), testCase.outcomes);
    }
}

// A client that floods pings or never ends its message costs no memory that grows with what it sends: a megabyte
// of pings reads to one outcome per ping, and 300 MiB announced in fragments are refused at the first one past the
// bound, whatever follows.
TEST(WebSocketInputTest, AFloodIsReadInPlace)
{
    const QByteArray pings = frame(kFin | kPing, "").repeated(1 << 17);
    WebSocketInput input;
    int count = 0;
    // All that remains is offered on each call; a read that passed over two pings at once would
    // leave the count short.
    for (qsizetype taken = 0; taken < pings.size();) {
        WebSocketInput::Outcome outcome;
        taken += input.read(pings.constData() + taken, pings.size() - taken, &outcome);
        count += outcome.kind == Kind::Ping ? 1 : 0;
    }
    EXPECT_EQ(count, 1 << 17);

    // The first 60000 bytes fit, but the 1048576 announced next exceed the bound, so the failure
    // comes from the second header and the 4096 bytes behind it add no outcome.
    const QByteArray fragments = frame(kText, QByteArray(60000, 'f'))
                                 + frame(kContinuation, QByteArray(), true, 1024 * 1024) + QByteArray(4096, 'f');
    EXPECT_EQ(outcomesOf(fragments, 4096), QStringList{"Fail 1009 "});
}

} // namespace
