/*
 * Tests the control messages through their public encoding, decoding and text. Expected input is
 * built by hand from a type number and an ArgList, so the decoder is checked against more than the
 * encoder's own output. Refused input is checked by its null result and by the exact number and
 * order of critical log lines.
 */
#include "control_messages.h"

#include "log_capture.h"

#include <QtEndian>

#include <memory>

using namespace zuredu_dovado_control_protocol;

namespace {

// Writes the type number without checking it, so tests can also build frames with numbers that
// NetworkMessageType does not list.
QByteArray encoded(qint16 type, const ArgList &args)
{
    QByteArray bytes(2, Qt::Uninitialized);
    qToLittleEndian<qint16>(type, bytes.data());
    return bytes + args.toByteArray();
}

// Takes ownership of the returned object, so each test frees it even when an assertion ends the
// test early.
std::unique_ptr<NetworkMessage> decode(const QByteArray &bytes)
{
    return std::unique_ptr<NetworkMessage>(NetworkMessage::createFromByteArray(bytes));
}

} // namespace

// The arguments are appended in wire order: request id, client time, process id.
TEST(ControlMessagesTest, PingRequestDecodesAndEncodesToTheSameBytes)
{
    ArgList args;
    args.appendInt32(7);
    args.appendInt64(1000);
    args.appendInt64(42);
    const QByteArray bytes = encoded(10, args);
    // The explicit length is needed because the second byte is zero and would otherwise end the
    // string.
    ASSERT_EQ(bytes.left(2), QByteArray("\x0A\x00", 2));

    const auto message = decode(bytes);
    // Stops here on null, since the lines below dereference the message.
    ASSERT_NE(message, nullptr);
    const auto *ping = dynamic_cast<PingRequest *>(message.get());
    ASSERT_NE(ping, nullptr);
    EXPECT_EQ(ping->requestId(), 7);
    EXPECT_EQ(ping->m_clientTimestampUtcMillis, 1000);
    EXPECT_EQ(ping->m_processId, 42);
    EXPECT_EQ(ping->toByteArray(), bytes);
    // The process id 42 was decoded but is missing from the text, because its field is Hidden.
    EXPECT_EQ(ping->toString(), QStringLiteral("PingRequest[m_requestId=7, m_clientTimestampUtcMillis=1000]"));
}

// PingRequest is left to the test above.
TEST(ControlMessagesTest, EveryMessageSurvivesItsRoundTrip)
{
    const ServerErrorEvent error(QStringLiteral("abc"));
    const PingResponse pong(3, 99);
    const ServerInitialInfoRequest infoRequest(5);
    // 65535 is the largest port; read as a signed 16-bit number it would come back as -1.
    const ServerInitialInfoResponse info(9, 1234, QStringLiteral("/srv/tesmar"), QStringLiteral("10.0.0.1"), 65535);
    const CreateOrUpdateAdminAccountCommand command(QStringLiteral("admin"), QStringLiteral("ab12"), 77);
    const QList<const NetworkMessage *> messages = {&error, &pong, &infoRequest, &info, &command};
    for (const NetworkMessage *message : messages) {
        SCOPED_TRACE(message->type().name().toStdString());
        const auto decoded = decode(message->toByteArray());
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(decoded->type(), message->type());
        // Comparing bytes covers every encoded field, including any that the text leaves out or
        // shortens.
        EXPECT_EQ(decoded->toByteArray(), message->toByteArray());
        EXPECT_EQ(decoded->toString(), message->toString());
    }
    // The temporary pointer from decode() lives until the comparison has finished, so m_port is
    // still valid when read.
    EXPECT_EQ(dynamic_cast<ServerInitialInfoResponse *>(decode(info.toByteArray()).get())->m_port, 65535);
}

TEST(ControlMessagesTest, DebugTexts)
{
    EXPECT_EQ(ServerErrorEvent(QStringLiteral("abc")).toString(), QStringLiteral("ServerErrorEvent[m_explanation=abc]"));
    // The default constructor makes a null message, which prints no fields and no request id.
    EXPECT_EQ(ServerErrorEvent().toString(), QStringLiteral("ServerErrorEvent[Null]"));
    EXPECT_EQ(ServerInitialInfoRequest().toString(), QStringLiteral("ServerInitialInfoRequest[Null]"));
    // The password hash never shows, only its length.
    const QString command =
        CreateOrUpdateAdminAccountCommand(QStringLiteral("admin"), QStringLiteral("secrethash"), 5).toString();
    EXPECT_FALSE(command.contains(QStringLiteral("secrethash")));
    // "secrethash" has 10 characters.
    EXPECT_TRUE(command.contains(QStringLiteral("10")));
    EXPECT_EQ(CreateOrUpdateAdminAccountCommand().toString(), QStringLiteral("CreateOrUpdateAdminAccountCommand[Null]"));
    EXPECT_EQ(command, QStringLiteral("CreateOrUpdateAdminAccountCommand[m_userName=admin, m_passwordHash.size()=10, "
                                      "m_lastModifiedUtcMillis=5]"));
    // The later two classes name the request id by its accessor; the process id of a ping is not printed.
    EXPECT_EQ(PingResponse(3, 9).toString(), QStringLiteral("PingResponse[m_requestId=3, m_clientTimestampUtcMillis=9]"));
    EXPECT_EQ(ServerInitialInfoRequest(4).toString(), QStringLiteral("ServerInitialInfoRequest[m_requestId=4]"));
    EXPECT_EQ(ServerInitialInfoResponse(5, 42, QStringLiteral("/w"), QStringLiteral("h"), 7777).toString(),
              QStringLiteral("ServerInitialInfoResponse[requestId()=5, m_processId=42, m_workingDirectory=/w, m_host=h, "
                             "m_port=7777]"));
    EXPECT_EQ(PingResponse().toString(), QStringLiteral("PingResponse[Null]"));
}

// Type 12 reads only the request id at index 0, so the string at index 1 is not looked at.
TEST(ControlMessagesTest, ExtraArgumentsAreIgnored)
{
    ArgList args;
    args.appendInt32(5);
    args.appendString(QStringLiteral("more"));
    const auto message = decode(encoded(12, args));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(static_cast<ServerInitialInfoRequest *>(message.get())->requestId(), 5);
}

TEST(ControlMessagesTest, RefusedBytesLogTheirReason)
{
    // A PingRequest without its third argument, the process id.
    ArgList shortPing;
    shortPing.appendInt32(7);
    shortPing.appendInt64(1000);
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QStringList expectedLines; // parts of the critical lines, in order
    };
    // An unlisted number logs twice, once in fromInt16Value() and once in createFromByteArray(),
    // while 0 is listed and logs only the second line. The numbers 2 and 9 lie just inside the gap
    // between 1 and 10. The two spaces in "too small:  1" are right: the message text ends with
    // one and qCritical() adds another.
    const QList<Case> cases = {
        {"one byte", QByteArray(1, '\x0A'), {"too small:  1", "Unexpected NetworkMessage::NetworkMessageType: 0"}},
        {"empty", QByteArray(), {"too small:  0", "Unexpected NetworkMessage::NetworkMessageType: 0"}},
        {"type 2", encoded(2, ArgList()), {"Unexpected value: 2", "Unexpected NetworkMessage::NetworkMessageType: 0"}},
        {"type 9", encoded(9, ArgList()), {"Unexpected value: 9", "Unexpected NetworkMessage::NetworkMessageType: 0"}},
        {"type 16", encoded(16, ArgList()), {"Unexpected value: 16", "Unexpected NetworkMessage::NetworkMessageType: 0"}},
        {"type -1", encoded(-1, ArgList()), {"Unexpected value: -1", "Unexpected NetworkMessage::NetworkMessageType: 0"}},
        {"type 0", encoded(0, ArgList()), {"Unexpected NetworkMessage::NetworkMessageType: 0"}},
        {"bad list", QByteArray("\x0A\x00\xFF\xFF\xFF", 5), {"Cannot create args"}},
        {"missing argument", encoded(10, shortPing), {"Wrong args:", "Cannot create PingRequest from QByteArray"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps the lines of earlier cases out of the count.
        LogCapture log;
        EXPECT_EQ(decode(c.bytes), nullptr);
        const QStringList lines = log.criticals();
        // Must stop on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(lines.size(), c.expectedLines.size()) << lines.join(QLatin1Char('|')).toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].contains(c.expectedLines[i])) << lines[i].toStdString();
    }
}

TEST(ControlMessagesTest, RequestIdsCountUp)
{
    // The counter is shared by the whole process, so the test compares with the first id it gets
    // and does not expect 1.
    const qint32 first = Request::nextRequestId();
    EXPECT_EQ(Request::nextRequestId(), first + 1);
    EXPECT_EQ(Request::nextRequestId(), first + 2);
}
