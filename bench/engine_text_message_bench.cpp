// The text message engine over the storage cache over the SQLite storage, on real files: 100,000 messages created
// in event-loop turns of 100, as clients' messages arrive, and the same messages inserted through the storage cache
// alone, so the engine's own share shows. storage_impl_bench's BM_InsertTextMessages/100 is the same load on the
// bare SQLite storage.
#include "bench_support.h"
#include "engine.h"
#include "room_dao.h"
#include "storage_cache.h"
#include "storage_impl.h"
#include "text_message_dao.h"
#include "text_message_engine.h"
#include "user_dao.h"
#include "user_to_room_relation_dao.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kMessages = 100000;
constexpr int kPerTurn = 100;

struct BenchEngine {
    BenchEngine()
    {
        auto *storage = new storage_impl::StorageImpl(dir.filePath(QStringLiteral("zuredu_dovado_database_v9.db")));
        cache = StorageCache::create(storage, nullptr);
        engine = Engine::create(cache, nullptr);
        UserDao *users = cache->userDao();
        userId = users->nextUserId();
        users->insertOrReplaceUser(User(userId, QStringLiteral("author"), QStringLiteral("hash"), UserStatus::Active,
                                        false, UserProperties(), 1, 1));
        RoomDao *rooms = cache->roomDao();
        roomId = rooms->nextRoomId();
        rooms->insertOrReplaceRoom(Room(roomId, RoomType::Public, QStringLiteral("room"), RoomProperties(), 1, 1));
        cache->userToRoomRelationDao()->insertOrReplaceUserToRoomRelation(
            UserToRoomRelation(userId, roomId, UserToRoomRelationProperties()));
        bench_support::finishTurn();
    }

    ~BenchEngine() { delete engine; } // deletes the cache and the storage

    QTemporaryDir dir;
    StorageCache *cache = nullptr;
    Engine *engine = nullptr;
    qint64 userId = 0;
    qint64 roomId = 0;
};

const QString &messageText()
{
    static const QString text = QStringLiteral("A message of ordinary length, with a few words in it.");
    return text;
}

// A client's new message: a fresh id, the checks of author and room, the insert, the announcement.
void BM_EngineCreateTextMessages(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<BenchEngine>();
        TextMessageEngine *messages = bench->engine->textMessageEngine();
        state.ResumeTiming();
        for (int turn = 0; turn < kMessages / kPerTurn; ++turn) {
            for (int i = 0; i < kPerTurn; ++i) {
                benchmark::DoNotOptimize(
                    messages
                        ->createTextMessageFromFields(bench->userId, bench->roomId, 0, TextMessageType::Regular,
                                                      TextMarkupType::TextPlain, messageText(), TextMessageProperties())
                        .value());
            }
            bench_support::finishTurn();
        }
        state.PauseTiming();
        bench.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_EngineCreateTextMessages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same messages written straight into the storage cache: a fresh id and the insert, nothing checked.
void BM_StorageCacheInsertTextMessages(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto bench = std::make_unique<BenchEngine>();
        TextMessageDao *dao = bench->cache->textMessageDao();
        state.ResumeTiming();
        for (int turn = 0; turn < kMessages / kPerTurn; ++turn) {
            for (int i = 0; i < kPerTurn; ++i) {
                const qint64 id = dao->nextTextMessageId();
                const qint64 now = 1700000000000 + id;
                TextMessageProperties properties;
                properties.setTextMessageReadTimestamps(TextMessageReadTimestamps{{bench->userId, now}});
                dao->insertTextMessage(TextMessage(id, bench->userId, bench->roomId, 0, TextMessageType::Regular,
                                                   TextMarkupType::TextPlain, messageText(), properties, now, now));
            }
            bench_support::finishTurn();
        }
        state.PauseTiming();
        bench.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_StorageCacheInsertTextMessages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
