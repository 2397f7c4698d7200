// Deleting a large room through the engine: 10,000 members, 100,000 messages (every fourth a discussion reply)
// and 1,000 attachments, over the storage cache on a real database file. Each run starts from a copy of the
// same database; the timed part is the deletion with its cascade and the commit of its transaction.
//
// BM_DeleteRoomWarm has read the room's rows into the cache before the clock starts, as a server that has
// served the room has; BM_DeleteRoomCold starts from a freshly opened cache.
#include "attachment_dao.h"
#include "bench_support.h"
#include "engine.h"
#include "engine_event.h"
#include "room_dao.h"
#include "room_engine.h"
#include "storage_cache.h"
#include "storage_impl.h"
#include "text_message_dao.h"
#include "user_dao.h"
#include "user_to_room_relation_dao.h"
#include "user_to_room_relation_engine.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times the deletion of one big room and checks that a neighbouring room survives. A source
// database is filled once, directly through the storage layer, and closed; each iteration then
// copies it, opens a cache and an engine on the copy, deletes the room and tears everything down.
// Only the deletion and the end of its turn run with the clock on. Both benchmarks share the
// source and the deletion routine and differ in whether rows are read first.
constexpr int MemberCount = 10000;
constexpr int MessageCount = 100000;
constexpr int AttachmentCount = 1000;

// Kept until the process exits, since the temporary directory removes the source and the working
// copy when it is destroyed.
struct Fixture {
    QTemporaryDir dir;
    QString source;
    qint64 roomId = 0;
    // Another room with a few members, which must survive.
    qint64 otherRoomId = 0;
};

// The first caller builds the data and later calls get the same object. The build therefore falls
// before the first benchmark's timed loop.
Fixture &fixture()
{
    static const std::unique_ptr<Fixture> instance = [] {
        auto f = std::make_unique<Fixture>();
        f->source = f->dir.filePath(QStringLiteral("source.db"));
        auto *storage = new storage_impl::StorageImpl(f->source);
        UserDao *users = storage->userDao();
        RoomDao *rooms = storage->roomDao();
        f->roomId = rooms->nextRoomId();
        rooms->insertOrReplaceRoom(Room(f->roomId, RoomType::Public, QStringLiteral("all"), RoomProperties(), 1, 1));
        f->otherRoomId = rooms->nextRoomId();
        rooms->insertOrReplaceRoom(
            Room(f->otherRoomId, RoomType::Public, QStringLiteral("few"), RoomProperties(), 1, 1));
        UserToRoomRelationDao *relations = storage->userToRoomRelationDao();
        QList<qint64> userIds;
        for (int i = 0; i < MemberCount; ++i) {
            const qint64 id = users->nextUserId();
            users->insertOrReplaceUser(User(id, QStringLiteral("user%1").arg(i), QStringLiteral("!"),
                                            UserStatus::Active, false, UserProperties(), 1, 1));
            relations->insertOrReplaceUserToRoomRelation(
                UserToRoomRelation(id, f->roomId, UserToRoomRelationProperties()));
            // Members 0, 1000 and so on up to 9000 join the second room as well, so ten users
            // belong to both and must lose only one relation.
            if (i % 1000 == 0)
                relations->insertOrReplaceUserToRoomRelation(
                    UserToRoomRelation(id, f->otherRoomId, UserToRoomRelationProperties()));
            userIds.append(id);
        }
        bench_support::finishTurn();
        TextMessageDao *messages = storage->textMessageDao();
        AttachmentDao *attachments = storage->attachmentDao();
        qint64 lastTopLevelId = 0;
        for (int i = 0; i < MessageCount; ++i) {
            const qint64 id = messages->nextTextMessageId();
            // Parent 0 marks a top-level message. Messages 0, 1 and 2 are top-level and 3 replies
            // to 2; likewise 7 replies to 6, which makes 25,000 replies.
            const qint64 parent = (i % 4 == 3) ? lastTopLevelId : 0;
            if (parent == 0)
                lastTopLevelId = id;
            messages->insertTextMessage(TextMessage(
                id, userIds.at(i % MemberCount), f->roomId, parent, TextMessageType::Regular, TextMarkupType::TextPlain,
                QStringLiteral("message %1").arg(i), TextMessageProperties(), 1000 + i, 1000 + i));
            // 100,000 / 1,000 puts an attachment on every 100th message. The attachment count must
            // not exceed the message count, or the divisor becomes 0.
            if (i % (MessageCount / AttachmentCount) == 0)
                attachments->insertAttachment(Attachment(
                    attachments->nextAttachmentId(), id, f->roomId, AttachmentState::ReadyForDownloadFromServerToClient,
                    QStringLiteral("f.bin"), 100, QByteArray(), AttachmentProperties(), 1, 1));
            // Ends a turn after each 10,000 messages, so that the work of all 100,000 is not left
            // to a single one.
            if (i % 10000 == 9999)
                bench_support::finishTurn();
        }
        bench_support::finishTurn();
        // The storage must be closed before the file is copied, as a copy of a database still in
        // use may be incomplete.
        delete storage;
        return f;
    }();
    return *instance;
}

void deleteRoom(benchmark::State &state, bool warm)
{
    Fixture &f = fixture();
    const QString working = f.dir.filePath(QStringLiteral("working.db"));
    qint64 events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // QFile::copy does not overwrite, so a leftover file would keep its place and the next run
        // would find the room already deleted.
        QFile::remove(working);
        QFile::copy(f.source, working);
        StorageCache *cache = StorageCache::create(new storage_impl::StorageImpl(working), nullptr);
        Engine *engine = Engine::create(cache, nullptr);
        // Reset in each iteration, so the reported number is that of the last deletion and not a
        // sum over three.
        events = 0;
        QObject::connect(engine, &Engine::engineEvent, engine, [&events](const EngineEvent &) { ++events; });
        // The results are not used; DoNotOptimize keeps the compiler from dropping the reads.
        if (warm) {
            benchmark::DoNotOptimize(engine->userToRoomRelationEngine()->userIdsByRoomId(f.roomId));
            benchmark::DoNotOptimize(engine->roomEngine()->allRooms());
            // The room's rows as a client's paging and synchronisation reads them.
            benchmark::DoNotOptimize(cache->textMessageDao()->selectTextMessageIdToLastModifiedByRoomId(f.roomId));
            benchmark::DoNotOptimize(cache->textMessageDao()->selectDiscussionChartRowsByRoomId(f.roomId));
            benchmark::DoNotOptimize(cache->attachmentDao()->selectAttachmentIdToLastModifiedByRoomId(f.roomId));
        }
        // Finishes what the setup left pending, so it does not fall into the timed part.
        bench_support::finishTurn();
        state.ResumeTiming();

        engine->roomEngine()->deleteRoomByRoomId(f.roomId).refusal().log();
        bench_support::finishTurn(); // commits the cascade's transaction

        state.PauseTiming();
        // Guards the measurement against a deletion that was refused, and against one that took
        // the other room too.
        if (!engine->roomEngine()->roomByRoomId(f.roomId).isNull()
            || engine->roomEngine()->roomByRoomId(f.otherRoomId).isNull())
            state.SkipWithError("the room was not deleted as expected");
        // Done with the clock still paused, and before the next iteration removes the database
        // file.
        delete engine; // and the cache with it
        // The next iteration begins with a pause, which needs a running timer.
        state.ResumeTiming();
    }
    state.counters["members"] = MemberCount;
    state.counters["messages"] = MessageCount;
    state.counters["attachments"] = AttachmentCount;
    state.counters["events"] = double(events);
}

void BM_DeleteRoomWarm(benchmark::State &state)
{
    deleteRoom(state, true);
}
// The count is fixed because the library would choose it by timed work alone, while each run also
// costs an untimed file copy and setup.
BENCHMARK(BM_DeleteRoomWarm)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeleteRoomCold(benchmark::State &state)
{
    deleteRoom(state, false);
}
// Uses the same count and source data as the warm run, so the two times can be compared directly.
BENCHMARK(BM_DeleteRoomCold)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
