#include "data_frame.h"
#include "hex_bytes.h"
#include "log_capture.h"
#include "logout_request.h"
#include "network_message_dispatch.h"
#include "peer_log_limiter.h"
#include "raw_args_message.h"
#include "server_error_event.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <memory>

using namespace client_server_protocol;

namespace {

std::unique_ptr<NetworkMessage> decode(const QByteArray &payload)
{
    return std::unique_ptr<NetworkMessage>(NetworkMessage::createFromByteArray(payload));
}

// A ServerErrorEvent whose argument bytes are exactly n long (a String element costs 5 bytes of head).
ServerErrorEvent eventWithArgBytes(int n)
{
    return ServerErrorEvent(QString(n - 5, QLatin1Char('a')));
}

TEST(MessageCodecTest, WorkedExamples)
{
    const QByteArray request = LogoutRequest(1).toByteArray(true);
    EXPECT_EQ(request, hex("9F0006 01000000"));
    EXPECT_EQ(DataFrame(request).toByteArray(), QByteArray("VIZIREV:") + hex("07000000 C48D18F5") + request);

    EXPECT_EQ(LogoutResponse(1, ResponseError()).toByteArray(true), hex("A000 0601000000 1800000000"));
    EXPECT_EQ(LogoutResponse(1, ResponseError(QStringLiteral("Permission denied."))).toByteArray(true),
              hex("A000 0601000000 1819000000 02011A12000000") + QByteArray("Permission denied."));

    // The worked payloads read back as the messages they were made from.
    const auto decodedRequest = decode(request);
    ASSERT_TRUE(decodedRequest);
    EXPECT_EQ(static_cast<const LogoutRequest &>(*decodedRequest).requestId(), 1u);
    for (const ResponseError &error : {ResponseError(), ResponseError(QStringLiteral("Permission denied."))}) {
        const auto decodedResponse = decode(LogoutResponse(1, error).toByteArray(true));
        ASSERT_TRUE(decodedResponse);
        EXPECT_EQ(static_cast<const LogoutResponse &>(*decodedResponse).requestId(), 1u);
        EXPECT_EQ(static_cast<const LogoutResponse &>(*decodedResponse).error(), error);
    }

    const QByteArray compressed = eventWithArgBytes(300).toByteArray(true);
    EXPECT_EQ(compressed.left(10), hex("007F 4600 0000012C 789C"));
    EXPECT_EQ(compressed.mid(4), qCompress(eventWithArgBytes(300).toArgs().toByteArray(), -1));
}

TEST(MessageCodecTest, CompressionThresholdFlagAndType)
{
    EXPECT_EQ(eventWithArgBytes(256).toByteArray(true).left(2), hex("4600"));
    EXPECT_EQ(eventWithArgBytes(257).toByteArray(true).left(2), hex("007F"));
    EXPECT_EQ(eventWithArgBytes(5000).toByteArray(false).left(2), hex("4600"));

    ArgList big;
    big.appendByteArray(QByteArray(4000, 'p'));
    const QByteArray picture =
        RawArgsMessage(NetworkMessageType::UserPictureResponse, big).toByteArray(true);
    EXPECT_EQ(picture, hex("1400") + big.toByteArray());
}

TEST(MessageCodecTest, DecodingEqualsFromArgsCompressedOrNot)
{
    for (int n : {5, 256, 257, 3000, 100000}) {
        const ServerErrorEvent event = eventWithArgBytes(n);
        for (bool allowCompression : {false, true}) {
            const auto decoded = decode(event.toByteArray(allowCompression));
            ASSERT_TRUE(decoded) << n;
            ASSERT_EQ(decoded->type(), NetworkMessageType(NetworkMessageType::ServerErrorEvent));
            EXPECT_EQ(static_cast<const ServerErrorEvent &>(*decoded).explanation(), event.explanation());
        }
    }
    // Compressed arguments are accepted for any type, also one that is never sent compressed.
    const QByteArray compressedLogout = hex("007F 9F00") + qCompress(hex("0601000000"));
    const auto logout = decode(compressedLogout);
    ASSERT_TRUE(logout);
    EXPECT_EQ(static_cast<const LogoutRequest &>(*logout).requestId(), 1u);
}

TEST(MessageCodecTest, RefusedPayloads)
{
    const struct {
        const char *name;
        QByteArray payload;
        const char *line;
    } cases[] = {
        {"one byte", hex("9F"), "Cannot read quint16 from serializedNetworkMessage"},
        {"mark and one byte", hex("007F 9F"), "Cannot read quint16 from serializedNetworkMessage"},
        {"mark twice", hex("007F 007F 01020304"), "NetworkMessageWithCompressedArgsDataMark is unexpected"},
        {"type 0", hex("0000"), "Unexpected typeValue= 0"},
        {"type 5", hex("0500"), "Unexpected typeValue= 5"},
        {"no request id", hex("9F00"), "Cannot create LogoutRequest from QByteArray"},
        {"cut element", hex("9F00 06010000"), "Cannot create args"},
        // Arguments that do not inflate are refused, not read as an empty list.
        {"not zlib", hex("007F 9F00 00000005 0102030405"), "Cannot uncompress args"},
        {"cut zlib", hex("007F 9F00") + qCompress(hex("0601000000")).chopped(3), "Cannot uncompress args"},
        {"no length", hex("007F 9F00 0000"), "Cannot uncompress args"},
        {"length too large", hex("007F 9F00 00800001 789C"), "Compressed args too long: 8388609"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        EXPECT_FALSE(decode(c.payload)) << c.name;
        EXPECT_TRUE(log.contains(QtCriticalMsg, QString::fromLatin1(c.line))) << c.name << "\n" << log.text().toStdString();
    }
    LogCapture log;
    EXPECT_FALSE(decode(hex("0500")));
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Unexpected value: 5")));
}

TEST(MessageCodecTest, InflationIsBoundedByTheFrameLimit)
{
    // A stream that inflates to one byte more than the frame limit, whatever length it declares.
    const QByteArray bomb = qCompress(QByteArray(DataFrame::MaxDataLength + 1, '\0'));
    for (quint32 declared : {quint32(16), quint32(DataFrame::MaxDataLength)}) {
        QByteArray payload = hex("007F 9F00") + bomb;
        qToBigEndian<quint32>(declared, payload.data() + 4);
        LogCapture log;
        EXPECT_FALSE(decode(payload)) << declared;
        EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("inflate beyond"))) << log.text().toStdString();
    }
    // Exactly the limit is still accepted as far as inflation goes.
    ArgList args;
    args.appendString(QStringLiteral("x"));
    QByteArray atLimit = args.toByteArray();
    atLimit.append(QByteArray(DataFrame::MaxDataLength - atLimit.size(), '\0'));
    LogCapture log;
    EXPECT_FALSE(decode(hex("007F 4600") + qCompress(atLimit)));
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Cannot create args"))) << log.text().toStdString();
}

// A peer that has not logged in gets its compressed arguments inflated only up to a smaller bound: a small frame
// cannot cost megabytes. Arguments within the bound decode as usual.
TEST(MessageCodecTest, InflationIsBoundedByTheCallersLimit)
{
    constexpr qsizetype kLimit = 65536;
    const auto compressedEventWithArgBytes = [](qsizetype n) {
        return eventWithArgBytes(static_cast<int>(n)).toByteArray(true);
    };
    const auto fits = std::unique_ptr<NetworkMessage>(
        NetworkMessage::createFromByteArray(compressedEventWithArgBytes(kLimit), kLimit));
    ASSERT_TRUE(fits);
    EXPECT_EQ(static_cast<const ServerErrorEvent &>(*fits).explanation().size(), kLimit - 5);

    // Declared honestly, one byte over is refused before anything is inflated; declared small, inflation stops
    // at the bound.
    QByteArray overDeclared = compressedEventWithArgBytes(kLimit + 1);
    QByteArray overHidden = overDeclared;
    qToBigEndian<quint32>(16, overHidden.data() + 4);
    const struct {
        const char *name;
        QByteArray payload;
        const char *line;
    } cases[] = {
        {"declared", overDeclared, "Compressed args too long: 65537"},
        {"hidden", overHidden, "Compressed args inflate beyond 65536 bytes"},
    };
    for (const auto &c : cases) {
        LogCapture log;
        EXPECT_FALSE(std::unique_ptr<NetworkMessage>(NetworkMessage::createFromByteArray(c.payload, kLimit))) << c.name;
        EXPECT_TRUE(log.contains(QtCriticalMsg, QString::fromLatin1(c.line))) << c.name << "\n"
                                                                              << log.text().toStdString();
        // Without the bound the same payload decodes.
        EXPECT_TRUE(decode(c.payload)) << c.name;
    }
}

// The lines about an undecodable payload concern the peer that sent it: within its scope they are limited like any
// other line about that peer's bad input.
TEST(MessageCodecTest, LinesAboutUndecodablePayloadsAreLimitedPerPeer)
{
    PeerLogLimiter::instance().reset();
    const QString peer = QStringLiteral("codec-test-peer");
    LogCapture log;
    {
        const PeerLogLimiter::Scope scope(peer);
        for (int i = 0; i < 30; ++i)
            EXPECT_FALSE(decode(hex("0500")));
    }
    EXPECT_EQ(log.countExcept(QtWarningMsg), PeerLogLimiter::DefaultMaxLinesPerWindow) << log.text().toStdString();
    // Outside the scope nothing is held back.
    log.clear();
    EXPECT_FALSE(decode(hex("0500")));
    EXPECT_EQ(log.count(QtCriticalMsg), 2) << log.text().toStdString();
    PeerLogLimiter::instance().reset();
}

TEST(MessageCodecTest, AcceptedOddPayloads)
{
    LogCapture log;
    const auto extra = decode(hex("9F00 0601000000 0205"));
    ASSERT_TRUE(extra);
    EXPECT_EQ(static_cast<const LogoutRequest &>(*extra).requestId(), 1u);
    // qCompress writes only a zero length for empty input.
    EXPECT_FALSE(decode(hex("007F 9F00 00000000")));
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Cannot create LogoutRequest from QByteArray")));
}

// Every element costs a decoder a step of its own, so the arguments of a frame hold at most MaxElementCount of them,
// the elements of nested lists counted too; past it the payload is refused as malformed, compressed or not.
TEST(MessageCodecTest, ArgumentsHoldAtMostTheFrameElementCount)
{
    const auto logoutWith = [](qsizetype elementCount, bool nested, bool compressed) {
        ArgList bools;
        for (qsizetype i = 0; i < elementCount - (nested ? 2 : 1); ++i)
            bools.appendBool(true);
        ArgList args;
        args.appendInt32(1);
        if (nested)
            args.appendArgList(bools);
        QByteArray argBytes = args.toByteArray();
        if (!nested)
            argBytes += bools.toByteArray();
        return compressed ? hex("007F 9F00") + qCompress(argBytes) : hex("9F00") + argBytes;
    };
    const struct {
        const char *name;
        qsizetype elementCount;
        bool nested;
        bool decodes;
    } cases[] = {
        {"at the limit", DataFrame::MaxElementCount, false, true},
        {"one past the limit", DataFrame::MaxElementCount + 1, false, false},
        {"nested, at the limit", DataFrame::MaxElementCount, true, true},
        {"nested, one past the limit", DataFrame::MaxElementCount + 1, true, false},
    };
    for (const auto &c : cases) {
        for (const bool compressed : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(compressed ? "compressed" : "plain");
            LogCapture log;
            const auto decoded = decode(logoutWith(c.elementCount, c.nested, compressed));
            EXPECT_EQ(decoded != nullptr, c.decodes);
            if (decoded)
                EXPECT_EQ(static_cast<const LogoutRequest &>(*decoded).requestId(), 1u);
            else
                EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Cannot create args")))
                    << log.text().toStdString();
        }
    }
}

// Compressed arguments with too many elements are refused as they inflate, once the elements past the count have
// come: the rest is not made. Here the rest cannot be: the stream is cut short far behind them.
TEST(MessageCodecTest, TooManyCompressedElementsAreRefusedBeforeTheRestInflates)
{
    ArgList args;
    args.appendInt32(1);
    while (args.size() <= DataFrame::MaxElementCount)
        args.appendBool(true);
    args.appendByteArray(QByteArray(4 * 1024 * 1024, 'x'));
    const QByteArray compressed = qCompress(args.toByteArray());
    LogCapture log;
    EXPECT_FALSE(decode(hex("007F 9F00") + compressed.chopped(compressed.size() / 4)));
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("Cannot create args"))) << log.text().toStdString();
    EXPECT_FALSE(log.text().contains(QStringLiteral("Cannot uncompress"))) << log.text().toStdString();
}

TEST(MessageCodecTest, DecodedArgumentsOutliveThePayload)
{
    ArgList args;
    args.appendString(QString(1000, QLatin1Char('z')));
    std::unique_ptr<NetworkMessage> decoded;
    {
        QByteArray payload = hex("4600") + args.toByteArray();
        decoded = decode(payload);
        payload.fill('\0');
    }
    ASSERT_TRUE(decoded);
    EXPECT_EQ(static_cast<const ServerErrorEvent &>(*decoded).explanation(), QString(1000, QLatin1Char('z')));
}

TEST(MessageCodecTest, EveryRegisteredTypeHasItsClass)
{
    int classes = 0;
    for (NetworkMessageType type : NetworkMessageType::allTypes()) {
        if (type == NetworkMessageType::Unknown || type.toInt() == 0x7F00)
            continue;
        EXPECT_TRUE(client_server_protocol_impl::NetworkMessageDispatch::hasMessageClass(type))
            << type.name().toStdString();
        ++classes;
    }
    EXPECT_EQ(classes, 320);
    // Numbers outside the registry still have none.
    LogCapture log;
    EXPECT_FALSE(decode(hex("F401")));
    EXPECT_FALSE(log.isEmpty());
}

} // namespace
