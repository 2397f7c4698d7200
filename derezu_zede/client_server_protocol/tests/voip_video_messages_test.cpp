// The voice frame messages (with the VoIP push token) and the camera frame messages.
#include "arg_list.h"
#include "audio_frame_event.h"
#include "audio_frame_serializer.h"
#include "camera_snapshot_broadcast.h"
#include "hex_bytes.h"
#include "log_capture.h"
#include "message_test_support.h"
#include "opus_frame_event.h"
#include "opus_frame_serializer.h"
#include "set_voip_device_token_request.h"
#include "svc_video_frame_event.h"
#include "svc_video_frame_event_confirmation_command.h"
#include "svc_video_frame_serializer.h"
#include "tesmar_video_frame_serializer.h"
#include "transmit_audio_frame_command.h"
#include "transmit_opus_frame_command.h"
#include "transmit_svc_video_frame_request.h"
#include "transmit_svc_video_frame_response.h"
#include "transmit_video_frame_request.h"
#include "transmit_video_frame_response.h"
#include "video_frame_event.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace client_server_protocol;
using namespace message_test_support;
using client_server_protocol_impl::AudioFrameSerializer;
using client_server_protocol_impl::OpusFrameSerializer;
using client_server_protocol_impl::SvcVideoFrameSerializer;
using client_server_protocol_impl::TesmarVideoFrameSerializer;

namespace {

// The ends of the signed 32-bit range, for fields such as the audio channel, the stream index and
// the sequence number of a layered video frame.
constexpr qint32 kMinInt32 = std::numeric_limits<qint32>::min();
constexpr qint32 kMaxInt32 = std::numeric_limits<qint32>::max();

// The older voice frame takes its sequence number, here 2, before its timestamp in milliseconds.
// On the wire the two stand the other way round, as OlderFrames shows.
const OldTesmarAudioFrame kOldFrame(hex("C0DE"), 2, 1700000000000);
// Sequence number 1 and timestamp 960 are the RTP values that appear again in the bytes checked by
// OpusCommandBytes.
const TesmarAudioFrame kOpusFrame(hex("AABB"), 1, 960);

// A key frame with two layers, one of 2 bytes and one of 3000. The layer sizes differ from each
// other and from the original size, so a mix-up between them would change the result.
SvcVideoFrame svcFrame()
{
    return SvcVideoFrame(17, true,
                         {SvcVideoFrameLayer(QSize(320, 180), 1, hex("0102")),
                          SvcVideoFrameLayer(QSize(640, 360), 2, QByteArray(3000, 'v'))},
                         QSize(1280, 720));
}

// The timestamps 1000 and 960 and the duration 40 are different numbers, so exchanged fields show
// up. The time base 1/90000 is held in a QSize, numerator as width and denominator as height.
TesmarVideoFrame videoFrame()
{
    return TesmarVideoFrame(VideoCodingFormat::H264, QByteArray(3000, 'h'), 0, true, 40, 1000, 960, QSize(1, 90000),
                            hex("FF"));
}


// Beside ordinary frames this covers null frames, frames with empty audio, and the largest
// unsigned values, 65535 and 4294967295, which would turn negative if read as signed numbers of
// the same width.
TEST(VoipMessagesTest, RoundTrip)
{
    expectRoundTrips(
        TransmitAudioFrameCommand(kOldFrame), TransmitAudioFrameCommand(OldTesmarAudioFrame()),
        TransmitAudioFrameCommand(OldTesmarAudioFrame(QByteArray(), kMinId, kMaxId)),
        AudioFrameEvent(kMaxId, kMinInt32, kOldFrame), AudioFrameEvent(0, 0, OldTesmarAudioFrame()),
        TransmitOpusFrameCommand(-1, kOpusFrame), TransmitOpusFrameCommand(kMaxId, TesmarAudioFrame()),
        TransmitOpusFrameCommand(kMinId, TesmarAudioFrame(QByteArray(), 0, 0)),
        OpusFrameEvent(kMinId, kMaxInt32, TesmarAudioFrame(QByteArray(1500, 'o'), 65535, 4294967295u)),
        OpusFrameEvent(0, -1, TesmarAudioFrame()),
        SetVoIPDeviceTokenRequest(kMaxRequestId, QString(64, QLatin1Char('f'))),
        SetVoIPDeviceTokenRequest(0, QString()), SetVoIPDeviceTokenResponse(1, ResponseError()),
        SetVoIPDeviceTokenResponse(kMaxRequestId, ResponseError(QStringLiteral("User session not found"))));
}

TEST(VoipMessagesTest, MalformedListsAreRefused)
{
    // Both frames are written by the real serializers, so the damage done to them below is the
    // only thing wrong with the bytes.
    const QByteArray oldFrame = AudioFrameSerializer::toByteArray(kOldFrame);
    const QByteArray opusFrame = OpusFrameSerializer::toByteArray(kOpusFrame);

    expectRefused<TransmitAudioFrameCommand>(ArgList());
    expectRefused<TransmitAudioFrameCommand>(makeArgs("frame"));
    // Frame bytes the older form refuses: another form number, a header cut short.
    expectRefused<TransmitAudioFrameCommand>(makeArgs(hex("02") + oldFrame.mid(1)));
    // The header of this form is 23 bytes long, followed by the 2 bytes of audio. Keeping 22 bytes
    // leaves the header one byte short.
    expectRefused<TransmitAudioFrameCommand>(makeArgs(oldFrame.left(22)));

    expectRefused<AudioFrameEvent>(makeArgs(I64{5}, I32{2}));
    // The sender id must have 64 bits and, in the next line, the channel id 32. The two lines
    // exchange the widths one at a time.
    expectRefused<AudioFrameEvent>(makeArgs(I32{5}, I32{2}, oldFrame));
    expectRefused<AudioFrameEvent>(makeArgs(I64{5}, I64{2}, oldFrame));

    expectRefused<TransmitOpusFrameCommand>(makeArgs(I64{-1}));
    expectRefused<TransmitOpusFrameCommand>(makeArgs(I32{-1}, opusFrame));
    // An Opus frame whose sequence number is an Int16, and bytes that are no argument list.
    expectRefused<TransmitOpusFrameCommand>(makeArgs(I64{-1}, hex("1802000000AABB 040100 07C0030000")));
    // Here a valid frame of the older form is offered to the Opus command: the two voice forms are
    // not interchangeable.
    expectRefused<TransmitOpusFrameCommand>(makeArgs(I64{-1}, oldFrame));

    expectRefused<OpusFrameEvent>(makeArgs(I64{5}, I32{2}));
    // Without its last byte the final element of the frame, the timestamp, is incomplete. The
    // frame is refused as a whole and not handed on with a partial timestamp.
    expectRefused<OpusFrameEvent>(makeArgs(I64{5}, I32{2}, opusFrame.left(opusFrame.size() - 1)));

    expectRefused<SetVoIPDeviceTokenRequest>(makeArgs(I32{1}));
    // The device token must be text; the same characters as bytes are refused.
    expectRefused<SetVoIPDeviceTokenRequest>(makeArgs(I32{1}, QByteArray("token")));
    expectRefused<SetVoIPDeviceTokenRequest>(makeArgs("token"));
    expectRefused<SetVoIPDeviceTokenResponse>(makeArgs(I32{1}));
}

// Fixes the wire form byte by byte. A round trip alone would not notice a change made to the
// writer and the reader alike.
TEST(VoipMessagesTest, OpusCommandBytes)
{
    // Room 7, then the Opus frame form of the audio AA BB with RTP sequence number 1 and timestamp 960.
    const TransmitOpusFrameCommand command(7, kOpusFrame);
    // 08 introduces the room id as eight little-endian bytes. 18 introduces bytes with a four-byte
    // length: 0F is 15, made up of 7 for the audio element, 3 for the sequence number and 5 for
    // the timestamp. C0030000 is 0x03C0, which is 960.
    EXPECT_EQ(command.toArgs().toByteArray(), hex("08 0700000000000000 18 0F000000 1802000000AABB 050100 07C0030000"));
    // Two bytes precede the argument list, which follows unchanged even though compression is
    // allowed by the argument true.
    EXPECT_EQ(command.toByteArray(true), hex("8A01") + command.toArgs().toByteArray());
    EXPECT_EQ(command.toString(),
              QStringLiteral("TransmitOpusFrameCommand[m_roomId=7, m_audioFrame=TesmarAudioFrame["
                             "m_encodedData.size()=2, m_rtpSequenceNumber=1, m_rtpTimestamp=960]]"));

    // Every room the sender talks to.
    const auto everyRoom = expectDecoded<TransmitOpusFrameCommand>(makeArgs(I64{-1}, QByteArray()));
    EXPECT_EQ(everyRoom.roomId(), -1);
    // The null frame decodes from empty bytes, and the line below shows that it is written as
    // empty bytes again.
    EXPECT_TRUE(everyRoom.audioFrame().isNull());
    EXPECT_EQ(everyRoom.toArgs().toByteArray(), makeArgs(I64{-1}, QByteArray()).toByteArray());
    // A default-built command reports -1 as well, so the room id alone does not tell it from a
    // command meant for every room.
    EXPECT_EQ(TransmitOpusFrameCommand().roomId(), -1);

    const auto event = expectDecoded<OpusFrameEvent>(
        makeArgs(I64{5}, I32{3}, OpusFrameSerializer::toByteArray(TesmarAudioFrame(hex("01"), 65535, 4294967295u))));
    // Both numbers must stay unsigned after decoding: read as signed, 65535 would become -1 in 16
    // bits, and so would 4294967295 in 32 bits.
    EXPECT_EQ(event.audioFrame().rtpSequenceNumber(), 65535);
    EXPECT_EQ(event.audioFrame().rtpTimestamp(), 4294967295u);
}

TEST(VoipMessagesTest, OlderFrames)
{
    // An empty frame element is the null frame, not a fault.
    const auto empty = expectDecoded<AudioFrameEvent>(makeArgs(I64{5}, I32{2}, QByteArray()));
    EXPECT_TRUE(empty.audioFrame().isNull());
    // The null frame has the sequence number -1 and not 0, so it cannot be taken for a frame
    // numbered 0.
    EXPECT_EQ(empty.audioFrame().sequenceNumber(), -1);

    const AudioFrameEvent event(5, 2, kOldFrame);
    // After the first 7 bytes comes the time, 0x018BCFE56800 or 1700000000000 in little-endian
    // order, then the sequence number 2, both in eight bytes, and the audio last. That makes the
    // header 7 + 8 + 8 = 23 bytes.
    EXPECT_EQ(event.toArgs().toByteArray(),
              makeArgs(I64{5}, I32{2}, hex("010180BB010A00 0068E5CF8B010000 0200000000000000 C0DE")).toByteArray());
    EXPECT_EQ(event.toString(),
              QStringLiteral("AudioFrameEvent[m_senderUserId=5, m_audioChannelId=2, m_audioFrame="
                             "OldTesmarAudioFrame[m_encodedData.size()=2, m_sequenceNumber=2, "
                             "m_timestampUtcMillis=1700000000000]]"));
    // The command carries only the frame, with neither sender nor channel; those appear in the
    // event.
    EXPECT_EQ(TransmitAudioFrameCommand(kOldFrame).toString(),
              QStringLiteral("TransmitAudioFrameCommand[m_audioFrame=OldTesmarAudioFrame[m_encodedData.size()=2, "
                             "m_sequenceNumber=2, m_timestampUtcMillis=1700000000000]]"));
    EXPECT_EQ(AudioFrameEvent().toString(), QStringLiteral("AudioFrameEvent[Null]"));
}

// The token itself is kept out of the printed text. Twelve characters go in, and only the number
// 12 comes out.
TEST(VoipMessagesTest, DeviceTokenPrintsByLength)
{
    const QString token = QStringLiteral("a1b2c3d4e5f6");
    const auto request = expectDecoded<SetVoIPDeviceTokenRequest>(makeArgs(I32{3}, token));
    // The accessor still gives the full token; only toString() hides it.
    EXPECT_EQ(request.voIPDeviceToken(), token);
    EXPECT_EQ(request.toString(),
              QStringLiteral("SetVoIPDeviceTokenRequest[requestId()=3, m_voIPDeviceToken.length()=12]"));

    // An empty token is a valid request: it clears the session's token.
    EXPECT_TRUE(expectDecoded<SetVoIPDeviceTokenRequest>(makeArgs(I32{4}, QString())).voIPDeviceToken().isEmpty());

    // The response is made from the decoded request, so the id 3 has travelled from the argument
    // list through the request into the response.
    const auto response = Response::createErrorResponse(request, ResponseError(QStringLiteral("Refused")));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->type(), NetworkMessageType(NetworkMessageType::SetVoIPDeviceTokenResponse));
    EXPECT_EQ(response->requestId(), 3u);
}

TEST(VideoMessagesTest, RoundTrip)
{
    // QSize() and QSize(0, 0) are different values, since a default-built QSize is -1 by -1, and
    // both have to survive. The same goes for null frames and for frames that are built from empty
    // data.
    expectRoundTrips(
        CameraSnapshotBroadcast(kMinId, QByteArray(5000, 'j')), CameraSnapshotBroadcast(0, QByteArray()),
        TransmitSvcVideoFrameRequest(kMaxRequestId, svcFrame()), TransmitSvcVideoFrameRequest(0, SvcVideoFrame()),
        TransmitSvcVideoFrameRequest(1, SvcVideoFrame(kMinInt32, false, {}, QSize())),
        TransmitSvcVideoFrameResponse(kMaxRequestId, kMinId), TransmitSvcVideoFrameResponse(0, 1700000000000),
        SvcVideoFrameEvent(kMaxId, kMinId, svcFrame()), SvcVideoFrameEvent(0, 0, SvcVideoFrame()),
        SvcVideoFrameEventConfirmationCommand(kMinId, kMaxId), SvcVideoFrameEventConfirmationCommand(0, 0),
        TransmitVideoFrameRequest(kMaxRequestId, videoFrame()), TransmitVideoFrameRequest(0, TesmarVideoFrame()),
        TransmitVideoFrameRequest(2,
                                  TesmarVideoFrame(VideoCodingFormat::AV1, QByteArray(), kMinInt32, false, kMinId,
                                                   kMaxId, kMinId, QSize(0, 0), QByteArray())),
        TransmitVideoFrameResponse(kMaxRequestId), TransmitVideoFrameResponse(0), VideoFrameEvent(kMaxId, videoFrame()),
        VideoFrameEvent(kMinId, TesmarVideoFrame()));
}

TEST(VideoMessagesTest, MalformedListsAreRefused)
{
    // Valid bytes of both frame kinds, so each can be cut short and also offered to the message
    // that expects the other kind.
    const QByteArray svc = SvcVideoFrameSerializer::toByteArray(svcFrame());
    const QByteArray video = TesmarVideoFrameSerializer::toByteArray(videoFrame());

    expectRefused<CameraSnapshotBroadcast>(makeArgs(I64{5}));
    // The image bytes are acceptable here; the refusal comes from the user id having 32 bits
    // instead of 64.
    expectRefused<CameraSnapshotBroadcast>(makeArgs(I32{5}, hex("FFD8")));

    // Frame bytes cut short, bytes that are no argument list, a frame of the other kind.
    expectRefused<TransmitSvcVideoFrameRequest>(makeArgs(I32{1}, svc.left(svc.size() - 1)));
    expectRefused<TransmitSvcVideoFrameRequest>(makeArgs(I32{1}, QByteArray("frame")));
    expectRefused<TransmitSvcVideoFrameRequest>(makeArgs(I32{1}, video));
    expectRefused<TransmitSvcVideoFrameRequest>(makeArgs(I32{1}));

    // No error slot: element 1 is the server time.
    expectRefused<TransmitSvcVideoFrameResponse>(makeArgs(I32{1}, QByteArray(), I64{5}));
    expectRefused<TransmitSvcVideoFrameResponse>(makeArgs(I32{1}));

    expectRefused<SvcVideoFrameEvent>(makeArgs(I64{1}, I64{5}));
    // The first element is the event id with 64 bits, not a request id with 32: events belong to
    // no request.
    expectRefused<SvcVideoFrameEvent>(makeArgs(I32{1}, I64{5}, svc));
    expectRefused<SvcVideoFrameEvent>(makeArgs(I64{1}, I64{5}, svc.left(9)));

    expectRefused<SvcVideoFrameEventConfirmationCommand>(makeArgs(I64{1}));
    // Both elements, the event id and the client's time, are 64-bit integers, and neither may be
    // left out.
    expectRefused<SvcVideoFrameEventConfirmationCommand>(makeArgs(I64{1}, I32{5}));

    expectRefused<TransmitVideoFrameRequest>(makeArgs(I32{1}, video.left(video.size() - 1)));
    // A layered frame offered to the message for plain video frames, the reverse of the check made
    // above.
    expectRefused<TransmitVideoFrameRequest>(makeArgs(I32{1}, svc));
    expectRefused<TransmitVideoFrameRequest>(makeArgs(I32{1}, "frame"));
    expectRefused<TransmitVideoFrameResponse>(ArgList());
    // This response consists of the request id alone, so an empty list and a 64-bit id are the
    // ways for it to be malformed.
    expectRefused<TransmitVideoFrameResponse>(makeArgs(I64{1}));

    expectRefused<VideoFrameEvent>(makeArgs(I64{5}));
    // Three bytes are not enough for a frame. Only completely empty bytes have a meaning of their
    // own, the null frame, as the next test shows.
    expectRefused<VideoFrameEvent>(makeArgs(I64{5}, video.left(3)));
}

// A null frame is written as an empty element and not left out. The position must be filled,
// because a list without the frame element is refused.
TEST(VideoMessagesTest, NullFramesTravelAsEmptyBytes)
{
    const auto request = expectDecoded<TransmitSvcVideoFrameRequest>(makeArgs(I32{1}, QByteArray()));
    EXPECT_TRUE(request.svcVideoFrame().isNull());
    // The event id 3 and the sender id 4 are sent as usual; only the frame element is empty.
    EXPECT_EQ(SvcVideoFrameEvent(3, 4, SvcVideoFrame()).toArgs().toByteArray(),
              makeArgs(I64{3}, I64{4}, QByteArray()).toByteArray());
    EXPECT_TRUE(expectDecoded<VideoFrameEvent>(makeArgs(I64{5}, QByteArray())).videoFrame().isNull());
    EXPECT_EQ(TransmitVideoFrameRequest(2, TesmarVideoFrame()).toArgs().toByteArray(),
              makeArgs(I32{2}, QByteArray()).toByteArray());
}

TEST(VideoMessagesTest, ResponsesWithoutErrorSlot)
{
    // Two elements and nothing between them: the server time follows the request id directly,
    // where other responses have their error.
    EXPECT_EQ(TransmitSvcVideoFrameResponse(1, 1700000000000).toArgs().toByteArray(),
              makeArgs(I32{1}, I64{1700000000000}).toByteArray());
    EXPECT_EQ(TransmitVideoFrameResponse(2).toArgs().toByteArray(), makeArgs(I32{2}).toByteArray());
    // Elements after the expected ones are ignored, so a longer list still decodes.
    const auto response = expectDecoded<TransmitSvcVideoFrameResponse>(makeArgs(I32{1}, I64{5}, "surplus"));
    EXPECT_EQ(response.serverUtcTimestampInMillis(), 5);
    // error() can be asked here as on other responses. As no error travels, it holds the default
    // value with the code 0.
    EXPECT_EQ(response.error().errorCode(), 0);
    EXPECT_EQ(response.toString(),
              QStringLiteral("TransmitSvcVideoFrameResponse[m_requestId=1, m_error=ResponseError["
                             "m_errorCode=0, m_errorText=], m_serverUtcTimestampInMillis=5]"));
    EXPECT_EQ(TransmitVideoFrameResponse(2).toString(),
              QStringLiteral("TransmitVideoFrameResponse[m_requestId=2, m_error=ResponseError[m_errorCode=0, "
                             "m_errorText=]]"));
    // Neither request has an error response: a refusal is told with a server error event.
    EXPECT_FALSE(
        Response::createErrorResponse(TransmitSvcVideoFrameRequest(1, svcFrame()), ResponseError(QStringLiteral("x"))));
    EXPECT_FALSE(
        Response::createErrorResponse(TransmitVideoFrameRequest(1, videoFrame()), ResponseError(QStringLiteral("x"))));
}

// The payloads print by size only, so a frame of 3000 bytes does not flood the text.
TEST(VideoMessagesTest, DebugTexts)
{
    // The texts are made while the table is built, then compared in one loop. A null frame inside
    // a real message prints its default fields, such as the stream index -1 and the size -1x-1,
    // while a null message prints only Null.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {CameraSnapshotBroadcast(5, QByteArray(9, 'j')).toString(),
         QStringLiteral("CameraSnapshotBroadcast[m_userId=5, m_cameraSnapshotImageData.size()=9]")},
        {TransmitSvcVideoFrameRequest(1, svcFrame()).toString(),
         QStringLiteral(
             "TransmitSvcVideoFrameRequest[requestId()=1, m_svcVideoFrame=SvcVideoFrame[m_sequenceNumber=17, "
             "m_isKeyFrame=true, m_layers.size()=2, m_originalSize=QSize[1280x720]]]")},
        {SvcVideoFrameEvent(8, 5, SvcVideoFrame()).toString(),
         QStringLiteral("SvcVideoFrameEvent[m_svcVideoFrameEventId=8, m_senderUserId=5, "
                        "m_svcVideoFrame=SvcVideoFrame[m_sequenceNumber=0, m_isKeyFrame=false, m_layers.size()=0, "
                        "m_originalSize=QSize[-1x-1]]]")},
        {SvcVideoFrameEventConfirmationCommand(8, 1700000000000).toString(),
         QStringLiteral("SvcVideoFrameEventConfirmationCommand[m_svcVideoFrameEventId=8, "
                        "m_clientUtcTimestampInMillis=1700000000000]")},
        {VideoFrameEvent(5, videoFrame()).toString(),
         QStringLiteral(
             "VideoFrameEvent[m_senderUserId=5, m_videoFrame=TesmarVideoFrame[m_videoCodingFormat.name()=H264, "
             "m_encodedData.size()=3000, m_streamIndex=0, m_isKeyFrame=true, m_duration=40, "
             "m_presentationTimestamp=1000, m_decompressionTimestamp=960, m_timestampsTimeBase=QSize[1x90000], "
             "m_auxiliaryData.size()=1]]")},
        {TransmitVideoFrameRequest(3, TesmarVideoFrame()).toString(),
         QStringLiteral("TransmitVideoFrameRequest[requestId()=3, m_videoFrame=TesmarVideoFrame["
                        "m_videoCodingFormat.name()=Undefined, m_encodedData.size()=0, m_streamIndex=-1, "
                        "m_isKeyFrame=false, m_duration=0, m_presentationTimestamp=-1, m_decompressionTimestamp=-1, "
                        "m_timestampsTimeBase=QSize[-1x-1], m_auxiliaryData.size()=0]]")},
        {SvcVideoFrameEvent().toString(), QStringLiteral("SvcVideoFrameEvent[Null]")},
        {TransmitVideoFrameRequest().toString(), QStringLiteral("TransmitVideoFrameRequest[Null]")},
    };
    // EXPECT_EQ lets the loop go on after a mismatch. The texts begin with the class name, so a
    // failure shows which message it concerns.
    for (const auto &c : cases)
        EXPECT_EQ(c.text, c.expected);
}

// The frames are decoded in place from the received bytes; what they hold must be their own once the bytes are
// gone.
TEST(VoipVideoMessagesTest, DecodedFramesOutliveTheReceivedBytes)
{
    // One message for each of the four frame kinds, held through the base class so that the same
    // steps serve them.
    const std::unique_ptr<NetworkMessage> sent[] = {
        std::make_unique<TransmitAudioFrameCommand>(kOldFrame),
        std::make_unique<OpusFrameEvent>(5, 3, kOpusFrame),
        std::make_unique<SvcVideoFrameEvent>(1, 5, svcFrame()),
        std::make_unique<TransmitVideoFrameRequest>(2, videoFrame()),
    };
    for (const auto &message : sent) {
        SCOPED_TRACE(message->toString().toStdString());
        // Compression is not asked for, so the decoder works on this buffer itself and not on an
        // unpacked copy.
        QByteArray payload = message->toByteArray(false);
        // Makes the buffer belong to this variable alone. A buffer shared with another QByteArray
        // would be copied by fill(), and the bytes the decoder had read would stay intact.
        payload.detach();
        const std::unique_ptr<NetworkMessage> decoded(NetworkMessage::createFromByteArray(payload));
        ASSERT_TRUE(decoded);
        // Overwriting comes before releasing on purpose. Freed memory often still holds its old
        // content, so a frame that only points into the buffer could pass by luck; after the fill
        // it would show EE bytes.
        payload.fill('\xEE');
        payload = QByteArray();
        // Encoding the decoded message again reads its frame data after the buffer is gone. The
        // result must equal the bytes of the message that was sent.
        EXPECT_EQ(decoded->toArgs().toByteArray(), message->toArgs().toByteArray());
    }
}

// Media messages must come out the same whether or not compression is allowed.
TEST(VoipVideoMessagesTest, MediaIsNeverCompressed)
{
    // 4000 equal bytes would shrink greatly. If the two forms are equal, it is because the message
    // refuses compression, not because compression brought no gain.
    const QByteArray repetitive(4000, 'r');
    // The two bytes that a compressed message starts with. The last check looks for them, which
    // proves that the argument true does compress an ordinary message.
    const QByteArray mark = hex("007F");
    // Voice frames of both forms, the camera snapshot and both kinds of video frame. Where a
    // message goes in two directions, both the sender's message and the event are listed.
    const std::unique_ptr<NetworkMessage> media[] = {
        std::make_unique<TransmitAudioFrameCommand>(OldTesmarAudioFrame(repetitive, 1, 2)),
        std::make_unique<AudioFrameEvent>(5, 2, OldTesmarAudioFrame(repetitive, 1, 2)),
        std::make_unique<TransmitOpusFrameCommand>(-1, TesmarAudioFrame(repetitive, 1, 2)),
        std::make_unique<OpusFrameEvent>(5, 2, TesmarAudioFrame(repetitive, 1, 2)),
        std::make_unique<CameraSnapshotBroadcast>(5, repetitive),
        std::make_unique<TransmitSvcVideoFrameRequest>(
            1, SvcVideoFrame(1, true, {SvcVideoFrameLayer(QSize(1, 1), 0, repetitive)}, QSize(1, 1))),
        std::make_unique<SvcVideoFrameEvent>(
            1, 5, SvcVideoFrame(1, true, {SvcVideoFrameLayer(QSize(1, 1), 0, repetitive)}, QSize(1, 1))),
        std::make_unique<TransmitVideoFrameRequest>(1, videoFrame()),
        std::make_unique<VideoFrameEvent>(5, videoFrame()),
    };
    // The argument tells whether compression is allowed. The sizes here are in the thousands,
    // above the 400 characters that already lead to compression in the check below.
    for (const auto &message : media)
        EXPECT_EQ(message->toByteArray(true), message->toByteArray(false)) << message->toString().toStdString();
    // A large device token is an ordinary request.
    EXPECT_TRUE(SetVoIPDeviceTokenRequest(1, QString(400, QLatin1Char('t'))).toByteArray(true).startsWith(mark));
}

} // namespace
