// Cold start of the storage cache over a real database: open the storage and the cache, then answer what a
// restarted server is asked first (every user's unread summary, every room's discussion chart and summary
// checksum). With the snapshot these come from memory; without it they cost scans of TEXT_MESSAGE.
//
// 20,000 messages by default; TESMAR_BENCH_CACHE_MESSAGES=100000 for the full size.
#include "bench_support.h"
#include "local_data_item_dao.h"
#include "room_dao.h"
#include "storage_cache.h"
#include "storage_impl.h"
#include "text_message_dao.h"
#include "user_dao.h"
#include "user_to_room_relation_dao.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

// With these sizes a user belongs to 10 rooms on average (50 * 40 / 200), and the default 20,000
// messages give each room 400.
constexpr int UserCount = 200;
constexpr int RoomCount = 50;
constexpr int MembersPerRoom = 40;
constexpr int PageSize = 100;

struct Fixture {
    QTemporaryDir dir;
    QString withSnapshot;
    QString withoutSnapshot;
    qint64 snapshotBytes = 0;
    int messageCount = 0;
};

// Relies on user and room ids running from 1 without gaps. The fixture calls it to warm the cache
// before the snapshot is written, and coldStart calls it under the clock, so both sides ask for
// the same answers, with the same page size.
void askStartQueries(StorageCache *cache)
{
    TextMessageDao *messages = cache->textMessageDao();
    for (qint64 user = 1; user <= UserCount; ++user)
        benchmark::DoNotOptimize(messages->selectUnreadTextMessagesSummaryByUserId(user));
    for (qint64 room = 1; room <= RoomCount; ++room) {
        benchmark::DoNotOptimize(messages->selectDiscussionChartRowsByRoomId(room));
        benchmark::DoNotOptimize(messages->selectTextMessagePagesChecksumByRoomId(room, PageSize));
    }
}

Fixture &fixture()
{
    // Built on first use; its directory goes at exit.
    static const std::unique_ptr<Fixture> instance = [] {
        auto f = std::make_unique<Fixture>();
        f->messageCount = 20000;
        // A value that is not a number reads as 0, and the fixture then has no messages.
        if (qEnvironmentVariableIsSet("TESMAR_BENCH_CACHE_MESSAGES"))
            f->messageCount = qEnvironmentVariableIntValue("TESMAR_BENCH_CACHE_MESSAGES");
        const QString source = f->dir.filePath(QStringLiteral("source.db"));
        StorageCache *cache = StorageCache::create(new storage_impl::StorageImpl(source), nullptr);
        for (int i = 1; i <= UserCount; ++i) {
            cache->userDao()->insertOrReplaceUser(User(cache->userDao()->nextUserId(), QStringLiteral("user%1").arg(i),
                                                       QStringLiteral("hash"), UserStatus::Active, false,
                                                       UserProperties(), 1, 1));
        }
        for (int i = 1; i <= RoomCount; ++i) {
            const qint64 room = cache->roomDao()->nextRoomId();
            cache->roomDao()->insertOrReplaceRoom(
                Room(room, RoomType::Public, QStringLiteral("room%1").arg(i), RoomProperties(), 1, 1));
            for (int m = 0; m < MembersPerRoom; ++m) {
                // Each room takes 40 consecutive users and starts 7 further on than the room
                // before: room 1 has users 8 to 47, room 28 has 197 to 200 and then 1 to 36. No
                // user comes up twice in a room as long as MembersPerRoom does not exceed
                // UserCount.
                const qint64 user = 1 + (i * 7 + m) % UserCount;
                cache->userToRoomRelationDao()->insertOrReplaceUserToRoomRelation(
                    UserToRoomRelation(user, room, UserToRoomRelationProperties()));
            }
        }
        bench_support::finishTurn();
        TextMessageDao *table = cache->textMessageDao();
        for (int i = 0; i < f->messageCount; ++i) {
            const qint64 id = table->nextTextMessageId();
            const qint64 room = 1 + i % RoomCount;
            // Every fourth message answers the top-level message before it in its room.
            const qint64 parent = (i % 4 == 3 && id > RoomCount) ? id - RoomCount * 3 : 0;
            TextMessageProperties properties;
            // One reader per message, so most members still have it unread. Author and reader
            // coincide only when i is a multiple of 100; for i = 3 the author is user 22 and the
            // reader user 4.
            properties.textMessageReadTimestamps().insert(1 + i % UserCount, 1000 + i);
            table->insertTextMessage(TextMessage(id, 1 + (i * 7) % UserCount, room, parent, TextMessageType::Regular,
                                                 TextMarkupType::TextPlain, QStringLiteral("message %1").arg(i),
                                                 properties, 1000 + i, 1000 + i));
            // Ending the turn every 5,000 messages keeps the pending work bounded; the call after
            // the loop covers a remainder.
            if (i % 5000 == 4999)
                bench_support::finishTurn();
        }
        bench_support::finishTurn();
        // Must come before the delete, so that the cache has worked out these answers by the time
        // its snapshot is written.
        askStartQueries(cache);
        delete cache; // writes the snapshot

        f->withSnapshot = f->dir.filePath(QStringLiteral("with.db"));
        f->withoutSnapshot = f->dir.filePath(QStringLiteral("without.db"));
        // Both copies are taken after the cache is gone, so they start out equal, snapshot
        // included; the block below then removes it from one of them.
        QFile::copy(source, f->withSnapshot);
        QFile::copy(source, f->withoutSnapshot);
        {
            // Opens the storage directly, with no cache over it that could write a new snapshot on
            // closing. The block ends its life before anyone copies the file.
            storage_impl::StorageImpl tool(f->withoutSnapshot);
            // Read only for its size, and so before the deletion.
            const QList<LocalDataItem> items =
                tool.localDataItemDao()->selectLocalDataItemsByDataType(LocalDataItemDataType::StorageCache, -1);
            f->snapshotBytes = items.isEmpty() ? 0 : items.constLast().data().size();
            tool.localDataItemDao()->deleteLocalDataItemsByDataType(LocalDataItemDataType::StorageCache);
        }
        return f;
    }();
    return *instance;
}

void coldStart(benchmark::State &state, bool useSnapshot)
{
    Fixture &f = fixture();
    const QString working = f.dir.filePath(QStringLiteral("working.db"));
    qint64 heapGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // QFile::copy does not overwrite an existing file. Without the removal, later iterations
        // would reopen the file of the one before, into which the deleted cache has written a
        // snapshot, and the run without a snapshot would no longer be one.
        QFile::remove(working);
        QFile::copy(useSnapshot ? f.withSnapshot : f.withoutSnapshot, working);
        // Taken after the copying, so that the growth covers just the storage, the cache and the
        // answers to the queries.
        const qint64 heapBefore = bench_support::heapInUse();
        state.ResumeTiming();

        StorageCache *cache = StorageCache::create(new storage_impl::StorageImpl(working), nullptr);
        askStartQueries(cache);

        state.PauseTiming();
        // Has to be measured while the cache is still alive. The largest growth of the iterations
        // is kept, and it never reports below 0.
        heapGrowth = std::max(heapGrowth, bench_support::heapInUse() - heapBefore);
        // The clock is stopped here, so writing the snapshot does not count as part of the start.
        delete cache;
        bench_support::finishTurn();
        state.ResumeTiming();
    }
    state.counters["messages"] = f.messageCount;
    // Comes from the fixture, so the run without a snapshot shows the same size.
    state.counters["snapshot_kb"] = double(f.snapshotBytes) / 1024.0;
    state.counters["cache_heap_kb"] = double(heapGrowth) / 1024.0;
    state.counters["peak_rss_kb"] = double(bench_support::peakRssKb());
}

void BM_ColdStartWithSnapshot(benchmark::State &state)
{
    coldStart(state, true);
}
// A fixed count spares the library's search for one, which would repeat the untimed file copying
// and closing many times.
BENCHMARK(BM_ColdStartWithSnapshot)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ColdStartWithoutSnapshot(benchmark::State &state)
{
    coldStart(state, false);
}
BENCHMARK(BM_ColdStartWithoutSnapshot)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
