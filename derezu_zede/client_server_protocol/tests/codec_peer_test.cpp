// Cross-checks the codec with an independent implementation of the wire format (protocol_peer.py): frames the
// codec writes are read and rebuilt byte for byte by the peer, and frames the peer writes are decoded here.
#include "arg_list.h"
#include "data_frame.h"
#include "data_frame_buffer.h"
#include "logout_request.h"
#include "protocol_peer.h"
#include "raw_args_message.h"
#include "server_error_event.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

using namespace client_server_protocol;

namespace {

// Gives length random units of the alphabet and, one time in four, an emoji on top, so even length
// 0 can return text. The alphabet mixes characters of one, two and three UTF-8 bytes, so byte
// counts and character counts differ.
QString text(QRandomGenerator &random, int length)
{
    static const QString alphabet = QStringLiteral("abcXYZ 0123-_\u00e9\u00fc\u4e2d\u00df");
    QString result;
    for (int i = 0; i < length; ++i)
        result += alphabet.at(int(random.bounded(alphabet.size())));
    // The emoji is a surrogate pair, two QChars. Inside the alphabet it would be drawn one half at
    // a time and give broken text, so it is added whole.
    if (random.bounded(4) == 0)
        result += QString::fromUcs4(U"\U0001F600");
    return result;
}

// Both ends are included: for -128 and 127 the span is 256, the remainder is 0 to 255, and the
// result is -128 to 127. The full 64-bit range must not be asked for, as the span would wrap to 0.
qint64 number(QRandomGenerator &random, qint64 low, qint64 high)
{
    return low + qint64(random.generate64() % quint64(high - low + 1));
}

// Writes each value as decimal text, since a JSON number read as a double is exact only up to 2^53
// and the lists carry full 64-bit values.
QJsonArray numbers(const QList<qint64> &values)
{
    QJsonArray array;
    for (qint64 value : values)
        array.append(QString::number(value));
    return array;
}

// Appends one random element of a random tag and returns its description for the peer.
QJsonObject appendRandomElement(QRandomGenerator &random, ArgList *args)
{
    // Each tag here needs a case in the switch below. A tag without one would append nothing to
    // args and still return a description, and the peer would expect an element that the frame
    // does not hold.
    static const int tags[] = {1, 2, 4, 5, 6, 7, 8, 11, 12, 14, 18, 24, 26, 27, 30};
    const int tag = tags[random.bounded(int(std::size(tags)))];
    QJsonValue value;
    switch (tag) {
    case 1: {
        const bool b = random.bounded(2) == 1;
        args->appendBool(b);
        value = b ? QStringLiteral("true") : QStringLiteral("false");
        break;
    }
    // The number is drawn once and read back from its own text for the append, so the description
    // and the encoded element cannot differ.
    case 2: value = QString::number(number(random, -128, 127)); args->appendInt8(qint8(value.toString().toInt())); break;
    case 4: value = QString::number(number(random, -32768, 32767)); args->appendInt16(qint16(value.toString().toInt())); break;
    case 5: value = QString::number(number(random, 0, 65535)); args->appendUInt16(quint16(value.toString().toUInt())); break;
    case 6: {
        const qint32 v = qint32(random.generate());
        args->appendInt32(v);
        value = QString::number(v);
        break;
    }
    case 7: {
        const quint32 v = random.generate();
        args->appendUInt32(v);
        value = QString::number(v);
        break;
    }
    case 8: {
        const qint64 v = qint64(random.generate64());
        args->appendInt64(v);
        value = QString::number(v);
        break;
    }
    case 11: {
        const double v = (random.generateDouble() - 0.5) * 1e12;
        args->appendDouble(v);
        QByteArray raw(8, '\0');
        // The peer gets the double as its eight bytes, lowest first, in hex, so the comparison is
        // of exact bits and not of rounded decimals. For example, 1.0 has the bits
        // 3FF0000000000000 and becomes 000000000000f03f.
        const quint64 bits = std::bit_cast<quint64>(v);
        for (int i = 0; i < 8; ++i)
            raw[i] = char((bits >> (8 * i)) & 0xFF);
        value = QString::fromLatin1(raw.toHex());
        break;
    }
    case 12: {
        QList<qint8> list;
        QList<qint64> wide;
        // The count is drawn once, in the initialiser, and is 0 to 4, so empty lists occur too.
        for (int i = int(random.bounded(5)); i > 0; --i) {
            list.append(qint8(random.generate()));
            wide.append(list.last());
        }
        args->appendInt8List(list);
        value = numbers(wide);
        break;
    }
    case 14: {
        QList<qint16> list;
        QList<qint64> wide;
        for (int i = int(random.bounded(5)); i > 0; --i) {
            list.append(qint16(random.generate()));
            wide.append(list.last());
        }
        args->appendInt16List(list);
        value = numbers(wide);
        break;
    }
    case 18: {
        QList<qint64> list;
        for (int i = int(random.bounded(5)); i > 0; --i)
            list.append(qint64(random.generate64()));
        args->appendInt64List(list);
        value = numbers(list);
        break;
    }
    case 24: {
        // Mostly small, sometimes large and repetitive, so that compression is exercised.
        const int length = random.bounded(5) == 0 ? int(random.bounded(4000)) : int(random.bounded(40));
        QByteArray bytes(length, Qt::Uninitialized);
        // About two bytes in three are 'r', which makes long arrays compressible. The loop sets
        // every byte, as the array starts uninitialised.
        for (int i = 0; i < length; ++i)
            bytes[i] = random.bounded(3) == 0 ? char(random.generate()) : 'r';
        args->appendByteArray(bytes);
        value = QString::fromLatin1(bytes.toHex());
        break;
    }
    case 26: {
        // The inner draw picks the length limit: 600 one time in five, otherwise 20.
        const QString s = text(random, int(random.bounded(random.bounded(5) == 0 ? 600 : 20)));
        args->appendString(s);
        value = s;
        break;
    }
    case 27: {
        QStringList list;
        for (int i = int(random.bounded(4)); i > 0; --i)
            list.append(text(random, int(random.bounded(8))));
        args->appendStringList(list);
        value = QJsonArray::fromStringList(list);
        break;
    }
    case 30: {
        // C++ does not fix which of the two draws is made first, so the description below is taken
        // from the finished size and not from the draws.
        const QSize size(int(random.generate()), int(random.generate()));
        args->appendSize(size);
        value = QJsonArray{QString::number(size.width()), QString::number(size.height())};
        break;
    }
    }
    return QJsonObject{{QStringLiteral("t"), tag}, {QStringLiteral("v"), value}};
}

TEST(CodecPeerTest, PeerReadsAndRebuildsWhatTheCodecWrites)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The fixed seed makes each run produce the same messages, so a failure can be repeated.
    QRandomGenerator random(20240611);
    const QList<NetworkMessageType> &types = NetworkMessageType::allTypes().values();
    QByteArray frames;
    QJsonArray messages;
    // The index runs from 1 to size - 2, which leaves out the first and the last entry of the
    // list; with 10 types it would be 1 to 8. This relies on the two excluded types standing at
    // the ends.
    for (int i = 0; i < 400; ++i) {
        // Any type but Unknown and the mark; the incompressible ones come up often enough by chance.
        const NetworkMessageType type = types.at(1 + int(random.bounded(int(types.size()) - 2)));
        ArgList args;
        QJsonArray elements;
        // Takes 0 to 11 elements, whatever the type would normally carry; RawArgsMessage pairs any
        // type with any list.
        for (int n = int(random.bounded(12)); n > 0; --n)
            elements.append(appendRandomElement(random, &args));
        const bool allowCompression = random.bounded(2) == 1;
        // Frames are joined without separators, and the description is appended in the same round,
        // so the n-th description belongs to the n-th frame.
        frames += DataFrame(RawArgsMessage(type, args).toByteArray(allowCompression)).toByteArray();
        messages.append(QJsonObject{{QStringLiteral("type"), type.toInt()},
                                    {QStringLiteral("allowCompression"), allowCompression},
                                    {QStringLiteral("args"), elements}});
    }
    QFile framesFile(dir.filePath(QStringLiteral("cpp_frames.bin")));
    ASSERT_TRUE(framesFile.open(QIODevice::WriteOnly));
    framesFile.write(frames);
    // Closing flushes the data to disk, which has to happen before the peer process opens the
    // file.
    framesFile.close();
    QFile messagesFile(dir.filePath(QStringLiteral("cpp_messages.json")));
    ASSERT_TRUE(messagesFile.open(QIODevice::WriteOnly));
    messagesFile.write(QJsonDocument(messages).toJson(QJsonDocument::Compact));
    messagesFile.close();

    // The peer is given only the directory, so the two file names above must match the ones it
    // looks for.
    EXPECT_EQ(runProtocolPeer({QStringLiteral("check"), dir.path()}), 0);
}

TEST(CodecPeerTest, CodecDecodesWhatThePeerWrites)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int count = 300;
    // This has to be an ASSERT: without a successful run there are no files to read below.
    ASSERT_EQ(runProtocolPeer({QStringLiteral("generate"), dir.path(), QStringLiteral("7"), QString::number(count)}), 0);

    QFile framesFile(dir.filePath(QStringLiteral("py_frames.bin")));
    QFile messagesFile(dir.filePath(QStringLiteral("py_messages.json")));
    ASSERT_TRUE(framesFile.open(QIODevice::ReadOnly) && messagesFile.open(QIODevice::ReadOnly));
    DataFrameBuffer stream;
    stream.append(framesFile.readAll());
    const QJsonArray messages = QJsonDocument::fromJson(messagesFile.readAll()).array();
    ASSERT_EQ(messages.size(), count);

    int compressed = 0;
    for (int i = 0; i < count; ++i) {
        // Each read takes one frame off the front of the stream. A null frame ends the test,
        // because the later rounds would no longer line up with their descriptions.
        const DataFrame frame = DataFrame::readFrom(&stream, DataFrame::MaxDataLength);
        ASSERT_FALSE(frame.isNull()) << i;
        // Data starting with the bytes 00 7F is counted as compressed.
        compressed += frame.data().startsWith(QByteArray::fromHex("007F")) ? 1 : 0;
        const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(frame.data()));
        ASSERT_TRUE(message) << i;
        const QJsonObject expected = messages.at(i).toObject();
        const QString kind = expected.value(QStringLiteral("class")).toString();
        // The name is checked before the casts below, so a wrong type stops here with a clear
        // message instead of reaching the reference cast, which throws on a mismatch.
        ASSERT_EQ(message->type().name(), kind) << i;
        if (const auto *event = dynamic_cast<const ServerErrorEvent *>(message.get())) {
            EXPECT_EQ(event->explanation(), expected.value(QStringLiteral("explanation")).toString()) << i;
        } else if (const auto *request = dynamic_cast<const LogoutRequest *>(message.get())) {
            EXPECT_EQ(QString::number(request->requestId()), expected.value(QStringLiteral("requestId")).toString());
        } else {
            const auto &response = dynamic_cast<const LogoutResponse &>(*message);
            EXPECT_EQ(QString::number(response.requestId()), expected.value(QStringLiteral("requestId")).toString());
            EXPECT_EQ(response.error().errorCode(), expected.value(QStringLiteral("errorCode")).toInt()) << i;
            EXPECT_EQ(response.error().errorText(), expected.value(QStringLiteral("errorText")).toString()) << i;
        }
        // Re-encoding with the sender's choice gives the sender's bytes back, except where it sent surplus elements.
        if (kind == QLatin1String("ServerErrorEvent")) {
            EXPECT_EQ(message->toByteArray(expected.value(QStringLiteral("allowCompression")).toBool()), frame.data());
        }
    }
    // After count frames nothing may be left over, so the frame lengths added up exactly.
    EXPECT_TRUE(stream.isEmpty());
    // Makes sure that the run really covered decompression; with too few compressed frames the
    // checks above would pass without testing it.
    EXPECT_GT(compressed, 10);
}

} // namespace
