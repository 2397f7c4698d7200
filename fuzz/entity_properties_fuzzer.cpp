// Feeds stored or received property blobs to their readers: nothing may crash, and every value read must
// write bytes that read back to the same value (and write the same bytes again).
#include "global_permissions.h"
#include "room_permissions.h"
#include "text_message_properties.h"
#include "text_message_user_reactions.h"
#include "user_properties.h"
#include "user_to_room_relation_properties.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace {

void silence(QtMsgType, const QMessageLogContext &, const QString &) {}

void check(bool condition)
{
    // Unlike assert, this also stops the run in builds that define NDEBUG.
    if (!condition)
        std::abort();
}

template <typename Record>
void checkRecordRoundTrip(const QByteArray &bytes)
{
    // Reading reports no failure here, so malformed bytes also yield a record that must survive
    // the round trip. The written bytes are compared with a second writing, not with the input,
    // which may differ from them.
    const Record read = Record::fromByteArray(bytes);
    const QByteArray written = read.toByteArray();
    const Record again = Record::fromByteArray(written);
    check(again == read);
    check(again.toByteArray() == written);
}

template <typename Set>
void checkPermissionSet(const QByteArray &bytes)
{
    Set read;
    // This overload reports whether it accepts the bytes; once it does, it must also accept what
    // the set writes.
    if (Set::fromByteArray(bytes, &read)) {
        Set again;
        check(Set::fromByteArray(read.toByteArray(), &again));
        check(again == read);
    }
    checkRecordRoundTrip<Set>(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The static initializer runs on the first input only, and the comma expression supplies its
    // value.
    static const bool installed = (qInstallMessageHandler(silence), true);
    (void)installed;

    // Wraps the fuzzer's buffer without copying, so nothing made from it may outlive this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    checkRecordRoundTrip<TextMessageProperties>(bytes);
    checkRecordRoundTrip<UserProperties>(bytes);
    checkRecordRoundTrip<UserToRoomRelationProperties>(bytes);
    checkRecordRoundTrip<TextMessageUserReactions>(bytes);
    checkPermissionSet<GlobalPermissions>(bytes);
    checkPermissionSet<RoomPermissions>(bytes);

    const TextMessageReadTimestamps marks = TextMessageProperties::textMessageReadTimestampsFromByteArray(bytes);
    // The direct reader must agree with the full record on every input, malformed ones included.
    check(marks == TextMessageProperties::fromByteArray(bytes).textMessageReadTimestamps());
    return 0;
}
