// Cross-checks every message class with the independent peer (protocol_peer.py and its layouts in
// peer_messages/): the peer generates random messages of every type it knows, plain and compressed; each must
// decode here and re-encode to the peer's bytes, and the peer must read the re-encoded frames back.
#include "data_frame.h"
#include "data_frame_buffer.h"
#include "network_message.h"
#include "network_message_dispatch.h"
#include "protocol_peer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

using namespace client_server_protocol;
using client_server_protocol_impl::NetworkMessageDispatch;

namespace {

TEST(MessagePeerTest, EveryTypeDecodesAndReencodesWhatThePeerWrites)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The peer runs as a separate program and leaves its files in the directory; without them
    // there is nothing to compare, so a failure ends the test.
    ASSERT_EQ(0, runProtocolPeer({QStringLiteral("generate-messages"), dir.path(), QStringLiteral("20241212"),
                         QStringLiteral("12")}));

    // The two files run in parallel: the first frame belongs to the first JSON entry, and so on.
    QFile framesFile(dir.filePath(QStringLiteral("py_typed_frames.bin")));
    QFile messagesFile(dir.filePath(QStringLiteral("py_typed_messages.json")));
    ASSERT_TRUE(framesFile.open(QIODevice::ReadOnly) && messagesFile.open(QIODevice::ReadOnly));
    DataFrameBuffer stream;
    stream.append(framesFile.readAll());
    const QJsonArray messages = QJsonDocument::fromJson(messagesFile.readAll()).array();
    // Text that is not valid JSON also gives an empty array, so this catches a broken file as well
    // as an empty one.
    ASSERT_FALSE(messages.isEmpty());

    QSet<int> typesOfPeer;
    QByteArray reencoded;
    int compressed = 0;
    for (const QJsonValue &value : messages) {
        const QJsonObject expected = value.toObject();
        const QString name = expected.value(QStringLiteral("class")).toString();
        SCOPED_TRACE(name.toStdString());
        // Takes one frame off the stream per entry. A null frame ends the test, because the
        // entries after it would no longer match their frames.
        const DataFrame frame = DataFrame::readFrom(&stream, DataFrame::MaxDataLength);
        ASSERT_FALSE(frame.isNull());
        // 007F is the mark 0x7F00 with its low byte first, at the start of a compressed payload.
        compressed += frame.data().startsWith(QByteArray::fromHex("007F")) ? 1 : 0;
        const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(frame.data()));
        ASSERT_TRUE(message) << QByteArray::fromHex(expected.value(QStringLiteral("args")).toString().toLatin1())
                                    .toHex(' ')
                                    .toStdString();
        EXPECT_EQ(message->type().name(), name);
        typesOfPeer.insert(message->type().toInt());
        // The frame alone does not tell this: a short message stays plain even when compression is
        // allowed.
        const bool allowCompression = expected.value(QStringLiteral("allowCompression")).toBool();
        const QByteArray payload = message->toByteArray(allowCompression);
        EXPECT_EQ(payload, frame.data()) << message->toString().toStdString();
        reencoded += DataFrame(payload).toByteArray();
    }
    // Bytes left over would mean more frames than entries.
    EXPECT_TRUE(stream.isEmpty());
    // Makes sure that the compressed path was really taken at least once.
    EXPECT_GT(compressed, 0);

    QFile out(dir.filePath(QStringLiteral("cpp_typed_frames.bin")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reencoded);
    // Closing flushes the buffered bytes, which the peer needs before it opens the file.
    out.close();
    EXPECT_EQ(0, runProtocolPeer({QStringLiteral("check-messages"), dir.path()}));

    // The peer knows every type that has a message class.
    for (NetworkMessageType type : NetworkMessageType::allTypes()) {
        // Catches a message class added here without a layout for the peer, which the loop above
        // could not notice.
        if (NetworkMessageDispatch::hasMessageClass(type)) {
            EXPECT_TRUE(typesOfPeer.contains(type.toInt())) << type.name().toStdString() << " has no peer layout";
        }
    }
}

} // namespace
