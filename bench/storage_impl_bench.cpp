// The SQLite storage on real files. The room size of the paging benchmark is 100,000 messages by default;
// TESMAR_BENCH_ROOM_MESSAGES=1000000 runs it at full size.
#include "bench_support.h"
#include "room_dao.h"
#include "storage_impl.h"
#include "text_message_dao.h"
#include "user_dao.h"
#include "user_to_room_relation_dao.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <random>

namespace {

struct BenchStorage
{
    BenchStorage()
        : storage(std::make_unique<storage_impl::StorageImpl>(dir.filePath(QStringLiteral("zuredu_dovado_database_v9.db"))))
    {
        userId = addUser(QStringLiteral("author"));
        RoomDao *rooms = storage->roomDao();
        roomId = rooms->nextRoomId();
        rooms->insertOrReplaceRoom(Room(roomId, RoomType::Public, QStringLiteral("room"), RoomProperties(), 1, 1));
        bench_support::finishTurn();
    }

    qint64 addUser(const QString &name)
    {
        UserDao *users = storage->userDao();
        const qint64 id = users->nextUserId();
        users->insertOrReplaceUser(User(id, name, QStringLiteral("hash"), UserStatus::Active, false, UserProperties(), 1, 1));
        return id;
    }

    TextMessage nextMessage(const TextMessageProperties &properties = TextMessageProperties())
    {
        const qint64 id = storage->textMessageDao()->nextTextMessageId();
        return TextMessage(id, userId, roomId, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                           QStringLiteral("A message of ordinary length, with a few words in it."), properties,
                           1700000000000 + id, 1700000000000 + id);
    }

    // Lets the event loop end the turn: the turn's transaction is committed.

    QTemporaryDir dir;
    std::unique_ptr<storage_impl::StorageImpl> storage;
    qint64 userId = 0;
    qint64 roomId = 0;
};

// 100,000 messages written in turns, each turn one transaction, as the server writes them.
// state.range(0): messages per turn (100 as the server writes them; 100,000 for one transaction).
void BM_InsertTextMessages(benchmark::State &state)
{
    constexpr int kMessages = 100000;
    const int kPerTurn = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        BenchStorage bench;
        TextMessageDao *dao = bench.storage->textMessageDao();
        state.ResumeTiming();
        for (int turn = 0; turn < kMessages / kPerTurn; ++turn) {
            for (int i = 0; i < kPerTurn; ++i)
                dao->insertTextMessage(bench.nextMessage());
            bench_support::finishTurn();
        }
        state.PauseTiming();
        bench.storage.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_InsertTextMessages)->Arg(100)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int roomMessageCount()
{
    const char *value = std::getenv("TESMAR_BENCH_ROOM_MESSAGES");
    const int count = value != nullptr ? std::atoi(value) : 0;
    return count > 0 ? count : 100000;
}

// Pages of 100 messages at random places of one large room.
void BM_PageLargeRoom(benchmark::State &state)
{
    const int messages = roomMessageCount();
    BenchStorage bench;
    TextMessageDao *dao = bench.storage->textMessageDao();
    for (int i = 0; i < messages; ++i) {
        dao->insertTextMessage(bench.nextMessage());
        if (i % 10000 == 9999)
            bench_support::finishTurn();
    }
    bench_support::finishTurn();
    std::mt19937_64 random(42);
    std::uniform_int_distribution<qint64> after(0, messages - 100);
    qint64 returned = 0;
    for (auto _ : state) {
        const TextMessageSet page = dao->selectTextMessagesByRoomIdAfterTextMessageId(bench.roomId, after(random), 100);
        returned += page.size();
        benchmark::DoNotOptimize(page);
    }
    state.SetItemsProcessed(returned);
    state.counters["room_messages"] = messages;
}
BENCHMARK(BM_PageLargeRoom)->Unit(benchmark::kMicrosecond);

// Reads that visit every message of a large room and keep little of each (its authors; the count of all messages),
// while a stored clearing is pending: state.range(0) 0: nowhere, 1: in another room, 2: of this room's first 100
// messages.
void BM_ReadLargeRoomWhileAClearingIsPending(benchmark::State &state)
{
    const int messages = roomMessageCount();
    BenchStorage bench;
    TextMessageDao *dao = bench.storage->textMessageDao();
    qint64 firstId = 0;
    for (int i = 0; i < messages; ++i) {
        const TextMessage message = bench.nextMessage();
        if (i == 0)
            firstId = message.textMessageId();
        dao->insertTextMessage(message);
        if (i % 10000 == 9999)
            bench_support::finishTurn();
    }
    if (state.range(0) == 1)
        dao->insertChatHistoryClearing(bench.roomId + 1000, EntityIdRange(firstId, firstId + 99));
    else if (state.range(0) == 2)
        dao->insertChatHistoryClearing(bench.roomId, EntityIdRange(firstId, firstId + 99));
    bench_support::finishTurn();
    for (auto _ : state) {
        benchmark::DoNotOptimize(dao->selectDistinctUserIdsByRoomId(bench.roomId));
        benchmark::DoNotOptimize(dao->selectTextMessageCount());
    }
    state.SetItemsProcessed(state.iterations() * messages);
    state.counters["room_messages"] = messages;
}
BENCHMARK(BM_ReadLargeRoomWhileAClearingIsPending)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The newest page of a large room and the web's first page of its top-level messages, while a clearing of all but
// its newest 50 messages is pending: state.range(0) 0: the batches have deleted the hidden rows (what the visible
// rows cost); 1: every hidden row is still there.
void BM_PageOfARoomWhoseClearingIsPending(benchmark::State &state)
{
    const int messages = roomMessageCount();
    BenchStorage bench;
    TextMessageDao *dao = bench.storage->textMessageDao();
    QList<qint64> ids;
    for (int i = 0; i < messages; ++i) {
        const TextMessage message = bench.nextMessage();
        ids.append(message.textMessageId());
        dao->insertTextMessage(message);
        if (i % 10000 == 9999)
            bench_support::finishTurn();
    }
    const EntityIdRange cleared(ids.first(), ids.at(messages - 51));
    dao->insertChatHistoryClearing(bench.roomId, cleared);
    if (state.range(0) == 0) {
        dao->deleteTextMessagesByTextMessageIds(ids.first(messages - 50));
        dao->deleteChatHistoryClearing(bench.roomId, cleared);
    }
    bench_support::finishTurn();
    qint64 returned = 0;
    for (auto _ : state) {
        const TextMessageSet latest = dao->selectTextMessagesByRoomIdAfterTextMessageId(bench.roomId, 0, 100);
        const TextMessageSet topLevel =
            dao->selectDiscussionTextMessagesBefore(bench.roomId, 0, std::numeric_limits<qint64>::max(), 100);
        returned += latest.size() + topLevel.size();
        benchmark::DoNotOptimize(topLevel);
    }
    if (returned != state.iterations() * 100)
        state.SkipWithError("a page did not hold the 50 visible messages");
    state.SetItemsProcessed(returned);
    state.counters["room_messages"] = messages;
}
BENCHMARK(BM_PageOfARoomWhoseClearingIsPending)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// How a clearing finds its messages in a large room: the ids of the top-level messages created within its window.
// state.range(0) 0: the newest 10 messages (a clearing of the last seconds); 1: the whole history.
void BM_FindTheMessagesOfAClearing(benchmark::State &state)
{
    const int messages = roomMessageCount();
    BenchStorage bench;
    TextMessageDao *dao = bench.storage->textMessageDao();
    TextMessage newest;
    for (int i = 0; i < messages; ++i) {
        newest = bench.nextMessage();
        dao->insertTextMessage(newest);
        if (i % 10000 == 9999)
            bench_support::finishTurn();
    }
    bench_support::finishTurn();
    const qint64 end = newest.createdUtcMillis() + 1;
    const TimeRange window(state.range(0) == 0 ? end - 10 : 0, end);
    const qint64 expected = state.range(0) == 0 ? 10 : messages;
    for (auto _ : state) {
        const EntityIdRange range = dao->selectTopLevelTextMessageIdsByRoomIdAndCreatedTime(bench.roomId, window);
        if (range.lastEntityId() - range.firstEntityId() + 1 != expected)
            state.SkipWithError("the range does not hold the window's messages");
        benchmark::DoNotOptimize(range);
    }
    state.counters["room_messages"] = messages;
}
BENCHMARK(BM_FindTheMessagesOfAClearing)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A room of 300 messages between state.range(0) pending clearings of one message each, whose ids do not touch (as
// a member leaves them who posts and clears in a loop while other rooms are written): its newest page, a member's
// unread messages and the room's authors, as a rooms list and the start's warm-up read them.
void BM_ReadsOfARoomBetweenManyClearings(benchmark::State &state)
{
    constexpr int kVisible = 300;
    const int clearings = int(state.range(0));
    BenchStorage bench;
    bench.storage->userToRoomRelationDao()->insertOrReplaceUserToRoomRelation(
        UserToRoomRelation(bench.userId, bench.roomId, UserToRoomRelationProperties()));
    TextMessageDao *dao = bench.storage->textMessageDao();
    const int rows = kVisible + clearings;
    for (int i = 0; i < rows; ++i) {
        TextMessage message = bench.nextMessage();
        // Every other id is left out: another room's message would stand there.
        bench.storage->textMessageDao()->nextTextMessageId();
        dao->insertTextMessage(message);
        if (qint64(i) * kVisible % rows >= kVisible)
            dao->insertChatHistoryClearing(bench.roomId, EntityIdRange(message.textMessageId(), message.textMessageId()));
        if (i % 1000 == 999)
            bench_support::finishTurn();
    }
    bench_support::finishTurn();
    qint64 visible = 0;
    for (auto _ : state) {
        const TextMessageSet latest = dao->selectTextMessagesByRoomIdAfterTextMessageId(bench.roomId, 0, 50);
        visible = dao->selectUnreadTextMessagesSummaryByUserId(bench.userId).unreadTextMessageCount(bench.roomId);
        benchmark::DoNotOptimize(dao->selectDistinctUserIdsByRoomId(bench.roomId));
        benchmark::DoNotOptimize(latest);
    }
    state.counters["visible"] = double(visible);
}
BENCHMARK(BM_ReadsOfARoomBetweenManyClearings)->Arg(0)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Marking a room as read for one more member, where each of its 100 messages was read by 10,000 members.
void BM_MarkRoomAsReadAmong10000Readers(benchmark::State &state)
{
    constexpr int kMembers = 10000;
    constexpr int kMessages = 100;
    BenchStorage bench;
    QList<qint64> members;
    for (int i = 0; i < kMembers; ++i) {
        const qint64 id = bench.addUser(QStringLiteral("member%1").arg(i));
        bench.storage->userToRoomRelationDao()->insertOrReplaceUserToRoomRelation(
            UserToRoomRelation(id, bench.roomId, UserToRoomRelationProperties()));
        members.append(id);
    }
    TextMessageProperties properties;
    for (const qint64 member : members)
        properties.textMessageReadTimestamps().insert(member, 1700000000000);
    TextMessageDao *dao = bench.storage->textMessageDao();
    for (int i = 0; i < kMessages; ++i)
        dao->insertTextMessage(bench.nextMessage(properties));
    bench_support::finishTurn();

    qint64 marked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const qint64 reader = bench.addUser(QStringLiteral("reader%1").arg(marked));
        bench_support::finishTurn();
        state.ResumeTiming();
        marked += dao->markTextMessagesInRoomAsRead(bench.roomId, reader, 1700000000001).size();
        bench_support::finishTurn();
    }
    state.SetItemsProcessed(marked);
}
BENCHMARK(BM_MarkRoomAsReadAmong10000Readers)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace
