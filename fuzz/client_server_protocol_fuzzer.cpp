// Feeds arbitrary payloads to the message factory and to the decoders of the byte forms that messages carry.
// A payload that decodes must re-encode (plain and compressed) into a payload that decodes to the same bytes,
// and clone must copy it. Allocations are capped well below what an unbounded inflation could ask for.
#include "attachment_serializer.h"
#include "audio_frame_serializer.h"
#include "network_message.h"
#include "network_message_util.h"
#include "opus_frame_serializer.h"
#include "room_picture_serializer.h"
#include "room_serializer.h"
#include "server_health_serializer.h"
#include "svc_video_frame_serializer.h"
#include "tesmar_video_frame_serializer.h"
#include "text_message_serializer.h"
#include "user_picture_serializer.h"
#include "user_serializer.h"
#include "user_session_info_serializer.h"
#include "users_to_import_serializer.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace client_server_protocol;
using namespace client_server_protocol_impl;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void discardMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

template <typename T>
void decodeAs(const QByteArray &bytes, bool (*decoder)(const QByteArray &, T *))
{
    T value;
    decoder(bytes, &value);
}

void decodeCarriedForms(const QByteArray &bytes)
{
    decodeAs<Attachment>(bytes, &AttachmentSerializer::fromByteArray);
    decodeAs<AttachmentSet>(bytes, &AttachmentSerializer::fromByteArray);
    decodeAs<TextMessage>(bytes, &TextMessageSerializer::fromByteArray);
    decodeAs<TextMessageSet>(bytes, &TextMessageSerializer::fromByteArray);
    decodeAs<Room>(bytes, &RoomSerializer::fromByteArray);
    decodeAs<RoomSet>(bytes, &RoomSerializer::fromByteArray);
    decodeAs<RoomPicture>(bytes, &RoomPictureSerializer::fromByteArray);
    decodeAs<UserPicture>(bytes, &UserPictureSerializer::fromByteArray);
    decodeAs<User>(bytes, &UserSerializer::fromByteArray);
    decodeAs<QList<User>>(bytes, &UserSerializer::fromByteArray);
    decodeAs<UserSessionInfoList>(bytes, &UserSessionInfoSerializer::fromByteArray);
    decodeAs<QList<UserToImport>>(bytes, &UsersToImportSerializer::fromByteArray);
    decodeAs<ZureduDovadoHealth>(bytes, &ServerHealthSerializer::fromArgs);
    decodeAs<SvcVideoFrame>(bytes, &SvcVideoFrameSerializer::fromByteArray);
    decodeAs<TesmarVideoFrame>(bytes, &TesmarVideoFrameSerializer::fromByteArray);
    decodeAs<TesmarAudioFrame>(bytes, &OpusFrameSerializer::fromByteArray);
    decodeAs<OldTesmarAudioFrame>(bytes, &AudioFrameSerializer::fromByteArray);
    decodeAs<QMap<qint64, PresenceStatus>>(bytes, &NetworkMessageUtil::fromByteArray);
    decodeAs<QMap<qint64, QByteArray>>(bytes, &NetworkMessageUtil::fromByteArray);
    decodeAs<QMap<qint64, qint64>>(bytes, &NetworkMessageUtil::fromByteArray);
    decodeAs<EntityPageList>(bytes, &NetworkMessageUtil::fromByteArray);
    decodeAs<UsersToRoomsChart>(bytes, &NetworkMessageUtil::fromByteArray);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qInstallMessageHandler(&discardMessage);
    // A decoder may allocate up to the frame limit (8 MiB) for inflated arguments plus the parsed list; anything
    // near a hostile declared length (up to 4 GiB) is a fault.
    static char mallocLimit[] = "-malloc_limit_mb=96";
    static std::unique_ptr<char *[]> arguments;
    arguments.reset(new char *[size_t(*argc) + 2]);
    std::memcpy(arguments.get(), *argv, sizeof(char *) * size_t(*argc));
    arguments[size_t(*argc)] = mallocLimit;
    arguments[size_t(*argc) + 1] = nullptr;
    *argv = arguments.get();
    ++*argc;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray payload(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::unique_ptr<NetworkMessage> message(NetworkMessage::createFromByteArray(payload));
    if (message) {
        check(!message->isNull());
        check(!message->toString().isEmpty());
        const QByteArray plain = message->toByteArray(false);
        for (bool allowCompression : {false, true}) {
            const QByteArray encoded = message->toByteArray(allowCompression);
            const std::unique_ptr<NetworkMessage> again(NetworkMessage::createFromByteArray(encoded));
            check(again && again->type() == message->type());
            check(again->toByteArray(false) == plain);
        }
        const std::unique_ptr<NetworkMessage> copy(message->clone());
        check(copy && copy->toByteArray(false) == plain);
    }
    decodeCarriedForms(payload);
    return 0;
}
