// The screen sharing and remote control messages: screen frames, key-frame requests, the end of a share, grants
// of remote control and the controlling user's input.
#include "key_frame_for_screen_sharing_required_event.h"
#include "key_frame_for_screen_sharing_required_request.h"
#include "message_test_support.h"
#include "notify_screen_sharing_finished_command.h"
#include "remote_control_enabled_event.h"
#include "remote_user_input_event.h"
#include "screen_sharing_finished_event.h"
#include "screen_video_frame_event.h"
#include "send_screen_video_frame_request.h"
#include "set_remote_control_enabled_request.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace client_server_protocol;
using namespace message_test_support;

namespace {

// Checks the messages around a shared screen: frames, key-frame requests, the end of a share,
// remote control grants and input. Values first go through encoding and decoding, then malformed
// lists must yield a refusal with the expected log text. Further tests pin what null messages
// report, how granted user ids are normalised, and the debug texts. The last two cover which
// requests get a typed error response and which messages may be compressed. Payloads such as this
// 8-byte frame are treated as opaque bytes and appear in texts by size only.
const QByteArray kFrame = QByteArray::fromHex("00000001674D0029");


TEST(ScreenSharingMessagesTest, RoundTrip)
{
    const ResponseError refused(QStringLiteral("Permission denied."));
    // Extreme ids are paired with zero, -1 or empty payloads, and the responses appear both
    // without an error and with a refusal. Note that -1 is carried like other ids, so a decoded
    // message may hold it without being null.
    expectRoundTrips(
        NotifyScreenSharingFinishedCommand(kMaxId), NotifyScreenSharingFinishedCommand(-1),
        ScreenSharingFinishedEvent(kMinId, kMaxId), ScreenSharingFinishedEvent(0, 0),
        RemoteUserInputEvent(kMaxId, kMinId, 0, QByteArray(3000, 'i')), RemoteUserInputEvent(-1, -1, -1, QByteArray()),
        SendScreenVideoFrameRequest(kMaxRequestId, kMinId, QByteArray(5000, 's')),
        SendScreenVideoFrameRequest(0, 5, QByteArray()), SendScreenVideoFrameResponse(1, ResponseError()),
        SendScreenVideoFrameResponse(kMaxRequestId, refused), ScreenVideoFrameEvent(kMaxId, kMinId, kFrame),
        ScreenVideoFrameEvent(5, 6, QByteArray()),
        SetRemoteControlEnabledRequest(kMaxRequestId, kMaxId, {kMinId, 0, kMaxId}),
        SetRemoteControlEnabledRequest(0, 5, {}), SetRemoteControlEnabledResponse(2, ResponseError()),
        SetRemoteControlEnabledResponse(kMaxRequestId, refused), RemoteControlEnabledEvent(kMinId, kMaxId, {3, 7}),
        RemoteControlEnabledEvent(5, 6, {}), KeyFrameForScreenSharingRequiredRequest(kMaxRequestId, kMinId, kMaxId),
        KeyFrameForScreenSharingRequiredRequest(0, 0, 0), KeyFrameForScreenSharingRequiredResponse(3, ResponseError()),
        KeyFrameForScreenSharingRequiredResponse(kMaxRequestId, refused), KeyFrameForScreenSharingRequiredEvent(kMinId),
        KeyFrameForScreenSharingRequiredEvent(0));
}

TEST(ScreenSharingMessagesTest, MalformedListsAreRefused)
{
    // A valid id list, used below where only an earlier element is wrong; the failure then cannot
    // be blamed on the list.
    const QList<qint64> ids{3, 7};

    expectRefused<NotifyScreenSharingFinishedCommand>(ArgList());
    // The room id must be 64 bits wide; a 32-bit 5 is refused instead of being widened.
    expectRefused<NotifyScreenSharingFinishedCommand>(makeArgs(I32{5}));
    expectRefused<ScreenSharingFinishedEvent>(makeArgs(I64{5}));
    expectRefused<RemoteUserInputEvent>(makeArgs(I64{5}, I64{6}, I64{7}));
    // All four elements are present, but the input data is text where bytes are required.
    expectRefused<RemoteUserInputEvent>(makeArgs(I64{5}, I64{6}, I64{7}, "input"));
    expectRefused<SendScreenVideoFrameRequest>(makeArgs(I32{1}, I64{5}));
    expectRefused<SendScreenVideoFrameRequest>(makeArgs(I32{1}, I32{5}, kFrame));
    expectRefused<SendScreenVideoFrameResponse>(makeArgs(I32{1}));
    expectRefused<ScreenVideoFrameEvent>(makeArgs(I64{5}, I64{6}));
    expectRefused<ScreenVideoFrameEvent>(makeArgs(I64{5}, I32{6}, kFrame));
    expectRefused<SetRemoteControlEnabledRequest>(makeArgs(I32{1}, I64{5}));
    // The element type of a list counts too: a list of 8-bit numbers is not read as a list of
    // 64-bit user ids.
    expectRefused<SetRemoteControlEnabledRequest>(makeArgs(I32{1}, I64{5}, QList<qint8>{3}));
    expectRefused<SetRemoteControlEnabledResponse>(makeArgs(I32{1}, "error"));
    expectRefused<KeyFrameForScreenSharingRequiredRequest>(makeArgs(I32{1}, I64{5}, I32{6}));
    expectRefused<KeyFrameForScreenSharingRequiredResponse>(ArgList());
    expectRefused<KeyFrameForScreenSharingRequiredEvent>(makeArgs("room"));

    // The grant event logs the reader's own text as its one critical line, without the argument list.
    expectRefused<RemoteControlEnabledEvent>(makeArgs(I64{5}, I64{6}),
                                             QStringLiteral("Cannot read QList<qint64> by index 2"));
    // Indexes in the text start at 0, so index 1 is the room id, sent here with 32 bits. Reading
    // stops at the first bad element: the empty list below reports index 0 and nothing about the
    // elements after it.
    expectRefused<RemoteControlEnabledEvent>(makeArgs(I64{5}, I32{6}, ids),
                                             QStringLiteral("Cannot read qint64 by index 1"));
    expectRefused<RemoteControlEnabledEvent>(ArgList(), QStringLiteral("Cannot read qint64 by index 0"));
}

TEST(ScreenSharingMessagesTest, NullMessagesCarryMinusOne)
{
    // The list lacks the publisher id, but its room id 5 is readable. The result must still report
    // -1 for both, so that no caller works with a partly filled message.
    const auto keyFrame = KeyFrameForScreenSharingRequiredRequest::fromArgs(makeArgs(I32{1}, I64{5}));
    // isNull() is the reliable test for a failed read, because -1 can also arrive as a regular
    // value, as the round trips show.
    EXPECT_TRUE(keyFrame.isNull());
    EXPECT_EQ(keyFrame.roomId(), -1);
    EXPECT_EQ(keyFrame.screenPublisherUserId(), -1);

    const auto grant = RemoteControlEnabledEvent::fromArgs(makeArgs(I64{5}, I64{6}));
    EXPECT_EQ(grant.allowerUserId(), -1);
    EXPECT_EQ(grant.roomId(), -1);

    // Default construction gives the same -1 values as a failed read, so both kinds of null
    // message look alike to a caller.
    const RemoteUserInputEvent input;
    EXPECT_EQ(input.roomId(), -1);
    EXPECT_EQ(input.masterUserId(), -1);
    EXPECT_EQ(input.slaveUserId(), -1);
    EXPECT_EQ(SendScreenVideoFrameRequest().roomId(), -1);
    EXPECT_EQ(SetRemoteControlEnabledRequest().roomId(), -1);
    EXPECT_EQ(KeyFrameForScreenSharingRequiredEvent().roomId(), -1);
}

TEST(ScreenSharingMessagesTest, GrantedUsersAreASetPrintedInBrackets)
{
    const auto request =
        expectDecoded<SetRemoteControlEnabledRequest>(makeArgs(I32{1}, I64{5}, QList<qint64>{7, 3, 7}));
    // The received list 7, 3, 7 becomes 3, 7: the repeated id is dropped and the order is
    // ascending.
    EXPECT_EQ(request.enabledUserIds().values(), (QList<qint64>{3, 7}));
    // Encoding writes the normalised ids, so the output differs from the bytes received. The same
    // set of users gives the same bytes whatever order the sender chose.
    EXPECT_EQ(request.toArgs().toByteArray(), makeArgs(I32{1}, I64{5}, QList<qint64>{3, 7}).toByteArray());
    // The ids are joined by a comma without a space, unlike the fields around them.
    EXPECT_EQ(request.toString(),
              QStringLiteral("SetRemoteControlEnabledRequest[requestId()=1, m_roomId=5, m_enabledUserIds=[3,7]]"));

    // An empty set withdraws the grant.
    const RemoteControlEnabledEvent withdrawal(4, 5, {});
    // The empty set is still written as a list element. Leaving it out would give a two-element
    // list, which the reader refuses with "Cannot read QList<qint64> by index 2".
    EXPECT_EQ(withdrawal.toArgs().toByteArray(), makeArgs(I64{4}, I64{5}, QList<qint64>{}).toByteArray());
    EXPECT_EQ(withdrawal.toString(),
              QStringLiteral("RemoteControlEnabledEvent[m_allowerUserId=4, m_roomId=5, m_enabledUserIds=[]]"));
}

TEST(ScreenSharingMessagesTest, DebugTexts)
{
    // Each row pairs a finished text with its expectation. Two things are easy to break here:
    // payloads show only their size (12 input bytes, 8 frame bytes), and the largest request id
    // must print unsigned as 4294967295, not as -1.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {RemoteUserInputEvent(5, 6, 7, QByteArray(12, 'k')).toString(),
         QStringLiteral("RemoteUserInputEvent[m_roomId=5, m_masterUserId=6, m_slaveUserId=7, "
                        "m_eventData=QByteArray[size=12]]")},
        {SendScreenVideoFrameRequest(1, 5, kFrame).toString(),
         QStringLiteral("SendScreenVideoFrameRequest[requestId()=1, m_roomId=5, m_screenVideoFrameData.length()=8]")},
        {ScreenVideoFrameEvent(5, 6, kFrame).toString(),
         QStringLiteral("ScreenVideoFrameEvent[m_roomId=5, m_screenPublisherUserId=6, "
                        "m_screenVideoFrameData.length()=8]")},
        {KeyFrameForScreenSharingRequiredRequest(kMaxRequestId, 5, 6).toString(),
         QStringLiteral("KeyFrameForScreenSharingRequiredRequest[requestId()=4294967295, m_roomId=5, "
                        "m_screenPublisherUserId=6]")},
        {KeyFrameForScreenSharingRequiredEvent(5).toString(),
         QStringLiteral("KeyFrameForScreenSharingRequiredEvent[m_roomId=5]")},
        {NotifyScreenSharingFinishedCommand(5).toString(),
         QStringLiteral("NotifyScreenSharingFinishedCommand[m_roomId=5]")},
        {ScreenSharingFinishedEvent(5, 6).toString(),
         QStringLiteral("ScreenSharingFinishedEvent[m_roomId=5, m_screenPublisherUserId=6]")},
        {SetRemoteControlEnabledResponse(2, ResponseError()).toString(),
         QStringLiteral("SetRemoteControlEnabledResponse[m_requestId=2, m_error=ResponseError[m_errorCode=0, "
                        "m_errorText=]]")},
        {SetRemoteControlEnabledRequest().toString(), QStringLiteral("SetRemoteControlEnabledRequest[Null]")},
        {RemoteControlEnabledEvent().toString(), QStringLiteral("RemoteControlEnabledEvent[Null]")},
        {KeyFrameForScreenSharingRequiredEvent().toString(),
         QStringLiteral("KeyFrameForScreenSharingRequiredEvent[Null]")},
        {KeyFrameForScreenSharingRequiredResponse().toString(),
         QStringLiteral("KeyFrameForScreenSharingRequiredResponse[Null]")},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all wrong texts.
    for (const auto &c : cases)
        EXPECT_EQ(c.text, c.expected);
}

TEST(ScreenSharingMessagesTest, ErrorResponses)
{
    const ResponseError refused(QStringLiteral("Permission denied."));
    // The factory picks the response class from the type of the request, so the caller needs no
    // knowledge of the matching pair.
    const auto frame = Response::createErrorResponse(SendScreenVideoFrameRequest(7, 5, kFrame), refused);
    // ASSERT rather than EXPECT, because the lines below dereference the pointer and must not run
    // with an empty one.
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->type(), NetworkMessageType(NetworkMessageType::SendScreenVideoFrameResponse));
    // The id of the request, 7, has to be carried over, or the sender could not match the refusal
    // to what it asked.
    EXPECT_EQ(frame->requestId(), 7u);
    const auto grant = Response::createErrorResponse(SetRemoteControlEnabledRequest(8, 5, {3}), refused);
    ASSERT_TRUE(grant);
    EXPECT_EQ(grant->type(), NetworkMessageType(NetworkMessageType::SetRemoteControlEnabledResponse));
    EXPECT_EQ(grant->error(), refused);
    // A key-frame request gets no typed error response although its response class can hold an
    // error. Code that calls the factory must therefore cope with an empty result.
    EXPECT_FALSE(Response::createErrorResponse(KeyFrameForScreenSharingRequiredRequest(9, 5, 6), refused));
}

TEST(ScreenSharingMessagesTest, ScreenFramesAreNeverCompressed)
{
    // 4000 equal bytes shrink greatly under compression, so an encoder that compressed the frame
    // would produce visibly different output. Short or varied data could hide the difference.
    const QByteArray repetitive(4000, 'r');
    // The argument only permits compression. For frames both settings must give identical bytes,
    // in the request that goes up as well as in the event below.
    EXPECT_EQ(SendScreenVideoFrameRequest(1, 5, repetitive).toByteArray(true),
              SendScreenVideoFrameRequest(1, 5, repetitive).toByteArray(false));
    EXPECT_EQ(ScreenVideoFrameEvent(5, 6, repetitive).toByteArray(true),
              ScreenVideoFrameEvent(5, 6, repetitive).toByteArray(false));
    // Remote input follows the general rule.
    EXPECT_TRUE(RemoteUserInputEvent(5, 6, 7, repetitive).toByteArray(true).startsWith(QByteArray::fromHex("007F")));
}

} // namespace
