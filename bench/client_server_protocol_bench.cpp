// Chat and media messages as the server writes and reads them (message_bench.h): a TextMessagesResponse at its
// 7,549,747-byte cut, a room page of 100 messages with attachments, a 1 MiB attachment chunk, one Opus voice frame
// and one layered camera frame (each as sent and as relayed), a lookup of 1,000 users with their profiles; and the
// text message serializer on its own; and the decoding of 8 MiB ping frames of three shapes a peer may send (a byte
// array, the widest list of Bool elements and the deepest nesting of lists).
#include "append_attachment_chunk_request.h"
#include "data_frame.h"
#include "message_bench.h"
#include "opus_frame_event.h"
#include "svc_video_frame_event.h"
#include "tcp_ping_request.h"
#include "text_message_serializer.h"
#include "text_messages_in_room_response.h"
#include "text_messages_response.h"
#include "transmit_opus_frame_command.h"
#include "transmit_svc_video_frame_request.h"
#include "users_by_user_ids_response.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QtEndian>

#include <memory>

using namespace client_server_protocol;
using namespace message_bench;

namespace {

TextMessage textMessage(qint64 id)
{
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QChar(u'a' + (i * 7 + int(id)) % 26);
    return TextMessage(id, 3, 4, 0, TextMessageType::Regular, TextMarkupType::TextPlain, text, TextMessageProperties(),
                       1700000000000 + id, 1700000000000 + id);
}

const TextMessageSet &page()
{
    static const TextMessageSet set = [] {
        QList<TextMessage> list;
        for (int i = 1; i <= 100; ++i)
            list.append(textMessage(i));
        return TextMessageSet(list);
    }();
    return set;
}

// Printable characters with some repetition, like chat text.
QString filler(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QString text(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        text[i] = QChar(u' ' + char16_t(random.bounded(random.bounded(4) == 0 ? 94 : 8)));
    return text;
}

// More text messages of 2,000 characters than fit the 7,549,747-byte cut of a TextMessagesResponse.
Messages textMessagesAtTheCut()
{
    QList<TextMessage> list;
    for (qint64 id = 1; id <= 4000; ++id)
        list.append(TextMessage(id, 3, 4, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                                filler(2000, quint32(id)), TextMessageProperties(), 1700000000000 + id,
                                1700000000000 + id));
    return one<TextMessagesResponse>(17, TextMessageSet(list));
}

// A room page of 100 messages, every fourth with an attachment, and the discussion sizes of the page.
Messages roomPage()
{
    QList<Attachment> attachments;
    QMap<qint64, qint32> comments;
    for (const TextMessage &message : page()) {
        const qint64 id = message.textMessageId();
        if (id % 4 == 0)
            attachments.append(Attachment(1000 + id, id, 4, AttachmentState::ReadyForDownloadFromServerToClient,
                                          QStringLiteral("report-%1.pdf").arg(id), 250000 + id, QByteArray(20, 'c'),
                                          AttachmentProperties(), 1700000000000 + id, 1700000000000 + id));
        comments.insert(id, qint32(id % 3));
    }
    return one<TextMessagesInRoomResponse>(18, 4, 0, page(), AttachmentSet(attachments), comments);
}

// A 1 MiB chunk of a file: attachments are mostly compressed formats already, so random bytes.
Messages attachmentChunk()
{
    QByteArray data(1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(11);
    random.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
    return one<AppendAttachmentChunkRequest>(19, 1234, 8 * 1024 * 1024, data);
}

// One Opus frame of 20 ms speech (about 80 bytes at 32 kbit/s), as a client sends it and as listeners get it.
Messages opusFrame()
{
    const TesmarAudioFrame frame(QByteArray(80, '\x5a'), 4711, 960 * 4711);
    Messages messages;
    messages.emplace_back(new TransmitOpusFrameCommand(4, frame));
    messages.emplace_back(new OpusFrameEvent(7, 3, frame));
    return messages;
}

// One layered camera frame (three layers of 2, 6 and 12 KB), as a client sends it and as a receiver gets it.
Messages svcVideoFrame()
{
    const QList<SvcVideoFrameLayer> layers{SvcVideoFrameLayer(QSize(320, 180), 0, QByteArray(2000, '\x11')),
                                           SvcVideoFrameLayer(QSize(640, 360), 1, QByteArray(6000, '\x22')),
                                           SvcVideoFrameLayer(QSize(1280, 720), 2, QByteArray(12000, '\x33'))};
    const SvcVideoFrame frame(812, false, layers, QSize(1280, 720));
    Messages messages;
    messages.emplace_back(new TransmitSvcVideoFrameRequest(20, frame));
    messages.emplace_back(new SvcVideoFrameEvent(9001, 7, frame));
    return messages;
}

// 1,000 users with the profile a directory fills in: names, job, two addresses and a phone number.
Messages thousandUsers()
{
    QList<User> users;
    for (qint64 id = 1; id <= 1000; ++id) {
        const QString name = QStringLiteral("user%1").arg(id);
        UserProperties properties;
        properties.setFirstName(QStringLiteral("First%1").arg(id));
        properties.setLastName(QStringLiteral("Lastname%1").arg(id));
        properties.setJobTitle(QStringLiteral("Engineer"));
        properties.setJobDepartment(QStringLiteral("Department %1").arg(id % 10));
        properties.setEmailAddresses({name + QStringLiteral("@example.org"), name + QStringLiteral("@example.com")});
        properties.setPhoneNumbers({QStringLiteral("+49 30 %1").arg(1000000 + id)});
        users.append(User(id, name, QString(), UserStatus(UserStatus::Active), false, properties, 1700000000000 + id,
                          1700000000000 + id));
    }
    return one<UsersByUserIdsResponse>(21, UserSet(users));
}

#define TESMAR_MESSAGE_BENCHMARKS(name, messages)                                                                      \
    void BM_Encode##name(benchmark::State &state)                                                                     \
    {                                                                                                                  \
        encodeAll(state, messages());                                                                                  \
    }                                                                                                                  \
    BENCHMARK(BM_Encode##name);                                                                                        \
    void BM_Decode##name(benchmark::State &state)                                                                     \
    {                                                                                                                  \
        decodeAll(state, messages());                                                                                  \
    }                                                                                                                  \
    BENCHMARK(BM_Decode##name);

TESMAR_MESSAGE_BENCHMARKS(TextMessagesResponseAtTheCut, textMessagesAtTheCut)
TESMAR_MESSAGE_BENCHMARKS(TextMessagesInRoomPage100, roomPage)
TESMAR_MESSAGE_BENCHMARKS(AppendAttachmentChunk1MiB, attachmentChunk)
TESMAR_MESSAGE_BENCHMARKS(OpusFrame, opusFrame)
TESMAR_MESSAGE_BENCHMARKS(SvcVideoFrame, svcVideoFrame)
TESMAR_MESSAGE_BENCHMARKS(UsersByUserIds1000, thousandUsers)

// The same answer to a client that takes no compression: the encoding alone.
void BM_EncodeUsersByUserIds1000Uncompressed(benchmark::State &state)
{
    encodeAll(state, thousandUsers(), false);
}
BENCHMARK(BM_EncodeUsersByUserIds1000Uncompressed);

void BM_SerializeTextMessage(benchmark::State &state)
{
    const TextMessage message = textMessage(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(TextMessageSerializer::toByteArray(message).constData());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SerializeTextMessage);

void BM_DeserializeTextMessage(benchmark::State &state)
{
    const QByteArray bytes = TextMessageSerializer::toByteArray(textMessage(1));
    for (auto _ : state) {
        TextMessage message;
        benchmark::DoNotOptimize(TextMessageSerializer::fromByteArray(bytes, &message));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeserializeTextMessage);

void BM_SerializeTextMessagePage(benchmark::State &state)
{
    for (auto _ : state) {
        int count = 0;
        benchmark::DoNotOptimize(TextMessageSerializer::toByteArray(page(), 7549747, &count).constData());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SerializeTextMessagePage);

void BM_DeserializeTextMessagePage(benchmark::State &state)
{
    const QByteArray bytes = TextMessageSerializer::toByteArray(page(), 2147483647, nullptr);
    for (auto _ : state) {
        TextMessageSet set;
        benchmark::DoNotOptimize(TextMessageSerializer::fromByteArray(bytes, &set));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeserializeTextMessagePage);

// The payload of a frame at the 8 MiB limit: a ping whose arguments go on with what fill appends; compressed, as
// such a frame comes on the wire in a few KiB (the inflated length big-endian, then the zlib stream).
template <typename Fill>
QByteArray pingFramePayload(Fill fill, bool compressed)
{
    const ArgList ping = TcpPingRequest(7, 1700000000000, 12).toArgs();
    const qsizetype room = DataFrame::MaxDataLength - 2 - ping.toByteArray().size();
    ArgList args = ping;
    fill(&args, room);
    QByteArray payload(compressed ? 4 : 2, Qt::Uninitialized);
    if (compressed)
        qToLittleEndian<quint16>(quint16(NetworkMessageType::NetworkMessageWithCompressedArgsDataMark), payload.data());
    qToLittleEndian<quint16>(quint16(NetworkMessageType::TcpPingRequest), payload.data() + payload.size() - 2);
    return payload + (compressed ? qCompress(args.toByteArray()) : args.toByteArray());
}

// The argument 1 decodes the compressed form (inflating included), 0 the plain one. The counter "decoded" tells
// whether the frame gave a message (1) or was refused as malformed (0).
template <typename Fill>
void decodeFrame(benchmark::State &state, Fill fill)
{
    const QByteArray payload = pingFramePayload(fill, state.range(0) != 0);
    bool decoded = false;
    for (auto _ : state) {
        const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload));
        decoded = message != nullptr;
    }
    state.counters["decoded"] = decoded ? 1 : 0;
    state.counters["wire_bytes"] = double(payload.size());
}

void BM_DecodePingFrameByteArray8MiB(benchmark::State &state)
{
    decodeFrame(state, [](ArgList *args, qsizetype room) { args->appendByteArray(QByteArray(room - 5, 'b')); });
}
BENCHMARK(BM_DecodePingFrameByteArray8MiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// As many Bool elements as a frame may carry: decoded and answered.
void BM_DecodePingFrameWidestAccepted(benchmark::State &state)
{
    decodeFrame(state, [](ArgList *args, qsizetype) {
        while (args->size() < DataFrame::MaxElementCount)
            args->appendBool(true);
    });
}
BENCHMARK(BM_DecodePingFrameWidestAccepted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The 8 MiB filled with Bool elements, about 4.19 million: refused for its element count.
void BM_DecodePingFrameWidest8MiB(benchmark::State &state)
{
    decodeFrame(state, [](ArgList *args, qsizetype room) {
        for (qsizetype i = 0; i < room / 2; ++i)
            args->appendBool(true);
    });
}
BENCHMARK(BM_DecodePingFrameWidest8MiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Lists nested to the limit received bytes may reach, the innermost filled with Bool elements up to the element
// limit and then with bytes.
void BM_DecodePingFrameDeepest8MiB(benchmark::State &state)
{
    decodeFrame(state, [](ArgList *args, qsizetype room) {
        ArgList inner;
        const qsizetype bools = DataFrame::MaxElementCount - args->size() - ArgList::MaxNestingDepth - 1;
        for (qsizetype i = 0; i < bools; ++i)
            inner.appendBool(true);
        inner.appendByteArray(QByteArray(room - 5 * (ArgList::MaxNestingDepth + 1) - 2 * bools - 5, 'd'));
        // The arguments themselves are the outermost list: the element appended to them is the first level.
        for (int level = 1; level < ArgList::MaxNestingDepth; ++level) {
            ArgList outer;
            outer.appendArgList(inner);
            inner = outer;
        }
        args->appendArgList(inner);
    });
}
BENCHMARK(BM_DecodePingFrameDeepest8MiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

