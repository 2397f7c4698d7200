// One text message or attachment decision as the request path makes it: a watcher built without a parent, its
// permission read, the watcher deleted. 10,000 users and 1,000 rooms (900 public rooms of 20 members, the first
// a moderator, and 100 private chats), 20 messages in every public room, over the storage cache on a real
// database file.
//
// Each benchmark runs for three requesters (the argument): 0 a plain member of the 100 rooms asked about, 1 a
// user of no room, 2 an administrator who is a plain member of the same rooms. In each of those rooms the
// member wrote a top-level message with an attachment, a reply in its discussion and a message without text,
// and another member an issue. The room asked about changes with every iteration, among those 100 rooms.
#include "attachment_dao.h"
#include "attachment_permission_watchers.h"
#include "bench_support.h"
#include "engine.h"
#include "storage_cache.h"
#include "text_message_dao.h"
#include "text_message_permission_watchers.h"
#include "watcher_population.h"

#include <benchmark/benchmark.h>

namespace {

using bench_population::WatcherPopulation;

constexpr int MessagesPerPublicRoom = 20;
constexpr int AskedRoomCount = 100;
constexpr int DownloadedAttachmentCount = 10;

// What the member has in one of the rooms asked about.
struct AskedRoom {
    int index = 0;
    qint64 roomId = 0;
    qint64 topId = 0;
    qint64 replyId = 0;
    qint64 freshId = 0;
    qint64 otherIssueId = 0;
    qint64 attachmentId = 0;
};

struct Fixture : WatcherPopulation {
    QList<AskedRoom> rooms;
};

void fill(Fixture &f)
{
    const qint64 member = f.requesters[0];

    TextMessageDao *messages = f.database.cache()->textMessageDao();
    AttachmentDao *attachments = f.database.cache()->attachmentDao();
    const auto write = [&](qint64 authorId, qint64 roomId, qint64 parentId, const TextMessageType &type,
                           const QString &text) {
        const qint64 id = messages->nextTextMessageId();
        messages->insertTextMessage(TextMessage(id, authorId, roomId, parentId, type, TextMarkupType::TextPlain, text,
                                                TextMessageProperties(), 1000 + id, 1000 + id));
        return id;
    };
    bench_population::UserRing others(f.userIds, 3);
    f.addPublicRooms(AskedRoomCount, others, [&](int i, const bench_population::PublicRoom &room) {
        const qint64 roomId = room.roomId;
        const QList<qint64> &authors = room.ringMemberIds;
        int written = 0;
        if (i < AskedRoomCount) {
            AskedRoom asked;
            asked.index = i;
            asked.roomId = roomId;
            asked.topId = write(member, roomId, 0, TextMessageType::Regular, QStringLiteral("top"));
            asked.replyId = write(member, roomId, asked.topId, TextMessageType::Regular, QStringLiteral("reply"));
            asked.freshId = write(member, roomId, 0, TextMessageType::Regular, QString());
            asked.otherIssueId = write(authors.at(0), roomId, 0, TextMessageType::Issue, QStringLiteral("issue"));
            asked.attachmentId = attachments->nextAttachmentId();
            attachments->insertAttachment(
                Attachment(asked.attachmentId, asked.topId, roomId, AttachmentState::ReadyForDownloadFromServerToClient,
                           QStringLiteral("file.bin"), 1000, QByteArray(), AttachmentProperties(), 1, 1));
            f.rooms.append(asked);
            written = 4;
        }
        for (; written < MessagesPerPublicRoom; ++written)
            write(authors.at(written % authors.size()), roomId, 0, TextMessageType::Regular, QStringLiteral("m"));
    });
    f.addPrivateRooms(others);
}

Fixture &fixture()
{
    return bench_population::sharedFixture(fill);
}

// Builds and asks the watcher that decide(requester, asked room) makes, one room after the other.
template <typename Decide>
void run(benchmark::State &state, Decide decide)
{
    Fixture &f = fixture();
    const qint64 requester = f.requester(state);
    const bool granted = bench_population::askInTurn(state, AskedRoomCount,
                                                     [&](int room) { return decide(f, requester, f.rooms.at(room)); });
    state.counters["granted"] = granted ? 1 : 0;
}

void BM_CreateTextMessage(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, const AskedRoom &room) {
        return CreateTextMessagePermissionWatcher(room.roomId, false, requester, f.engine).permission().isGranted();
    });
}

void BM_CreateIssue(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, const AskedRoom &room) {
        return CreateTextMessagePermissionWatcher(room.roomId, false, TextMessageType::Issue, requester, f.engine)
            .permission()
            .isGranted();
    });
}

// The member's own reply: moderator and administrator tests, then the author's room permission.
void BM_UpdateTextMessage(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, const AskedRoom &room) {
        return UpdateTextMessagePermissionWatcher(room.replyId, requester, f.engine).permission().isGranted();
    });
}

void BM_UpdateTextMessageTypeToMeeting(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, const AskedRoom &room) {
        return UpdateTextMessagePermissionWatcher(room.topId, TextMessageType::Meeting, requester, f.engine)
            .permission()
            .isGranted();
    });
}

void BM_DeleteTextMessage(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, const AskedRoom &room) {
        return DeleteTextMessagePermissionWatcher(room.topId, requester, f.engine).permission().isGranted();
    });
}

// Another member's issue: every step down to the room's rule on unrelated issues.
void BM_SetIssueProperty(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, const AskedRoom &room) {
        return SetIssuePropertyPermissionWatcher(room.otherIssueId, requester, f.engine).permission().isGranted();
    });
}

void BM_CreateAttachmentWithNewTextMessage(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, const AskedRoom &room) {
        return CreateAttachmentWithNewTextMessagePermissionWatcher(room.freshId, requester, f.engine)
            .permission()
            .isGranted();
    });
}

void BM_CreateAttachmentForExistingTextMessage(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, const AskedRoom &room) {
        return CreateAttachmentForExistingTextMessagePermissionWatcher(room.topId, requester, f.engine)
            .permission()
            .isGranted();
    });
}

void BM_UploadAttachment(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, const AskedRoom &room) {
        return UploadAttachmentPermissionWatcher(room.attachmentId, requester, f.engine).permission().isGranted();
    });
}

void BM_DownloadAttachment(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, const AskedRoom &room) {
        return DownloadAttachmentPermissionWatcher(room.attachmentId, requester, f.engine).permission().isGranted();
    });
}

// The attachments of ten rooms in one request.
void BM_DownloadAttachments(benchmark::State &state)
{
    Fixture &f = fixture();
    QList<QList<qint64>> lists;
    for (int start = 0; start < AskedRoomCount; start += DownloadedAttachmentCount) {
        QList<qint64> ids;
        for (int i = start; i < start + DownloadedAttachmentCount; ++i)
            ids.append(f.rooms.at(i).attachmentId);
        lists.append(ids);
    }
    run(state, [&lists](Fixture &f, qint64 requester, const AskedRoom &room) {
        const QList<qint64> &ids = lists.at(room.index / DownloadedAttachmentCount);
        return DownloadAttachmentPermissionWatcher(ids, requester, f.engine).permission().isGranted();
    });
}

void BM_RenameOrDeleteAttachment(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, const AskedRoom &room) {
        return RenameOrDeleteAttachmentPermissionWatcher(room.attachmentId, requester, f.engine)
            .permission()
            .isGranted();
    });
}

// From the member's top-level message into his reply.
void BM_MoveAttachmentToAnotherTextMessage(benchmark::State &state)
{
    run(state, [](Fixture &f, qint64 requester, const AskedRoom &room) {
        return MoveAttachmentToAnotherTextMessagePermissionWatcher(room.attachmentId, room.replyId, requester, f.engine)
            .permission()
            .isGranted();
    });
}

#define MESSAGE_WATCHER_BENCHMARK(name)                                                                                \
    BENCHMARK(name)->ArgName("requester")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)

MESSAGE_WATCHER_BENCHMARK(BM_CreateTextMessage);
MESSAGE_WATCHER_BENCHMARK(BM_CreateIssue);
MESSAGE_WATCHER_BENCHMARK(BM_UpdateTextMessage);
MESSAGE_WATCHER_BENCHMARK(BM_UpdateTextMessageTypeToMeeting);
MESSAGE_WATCHER_BENCHMARK(BM_DeleteTextMessage);
MESSAGE_WATCHER_BENCHMARK(BM_SetIssueProperty);
MESSAGE_WATCHER_BENCHMARK(BM_CreateAttachmentWithNewTextMessage);
MESSAGE_WATCHER_BENCHMARK(BM_CreateAttachmentForExistingTextMessage);
MESSAGE_WATCHER_BENCHMARK(BM_UploadAttachment);
MESSAGE_WATCHER_BENCHMARK(BM_DownloadAttachment);
MESSAGE_WATCHER_BENCHMARK(BM_DownloadAttachments);
MESSAGE_WATCHER_BENCHMARK(BM_RenameOrDeleteAttachment);
MESSAGE_WATCHER_BENCHMARK(BM_MoveAttachmentToAnotherTextMessage);

} // namespace
