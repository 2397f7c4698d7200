// Push notifications on the main thread: 10,000 text-message payloads built, encrypted under the device key and
// serialized as the request body of APNs and of FCM; and one new message in a room of 10,000 phones, i.e. the
// 10,000 calls of the engine-event handler that put the pushes into the delayed queue (the title and body are
// prepared once per message and shared by the room's members).
#include "bench_support.h"
#include "engine.h"
#include "push_notification_probe.h"
#include "push_notification_sender.h"
#include "room_dao.h"
#include "storage_cache.h"
#include "storage_impl.h"
#include "user_dao.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kCount = 10000;

const QByteArray &deviceKey()
{
    static const QByteArray key(32, '\x5a');
    return key;
}

PushNotificationRecipient phone(qint64 userId, const ClientType &type)
{
    return PushNotificationRecipient(QStringLiteral("0123456789abcdef0123456789abcdef"), userId, type,
                                     QStringLiteral("device-token-%1").arg(userId), QString(), true, deviceKey());
}

const QString &messageText()
{
    static const QString text =
        QStringLiteral("A **message** of ordinary length for @user#1, with a [link](https://example.com) in it.");
    return text;
}

// Build, encrypt and serialize: everything but the network. Arg 0: APNs, 1: FCM.
void BM_BuildAndEncryptPayloads(benchmark::State &state)
{
    const bool isFcm = state.range(0) == 1;
    QList<PushNotificationRecipient> recipients;
    for (int i = 0; i < kCount; ++i)
        recipients.append(phone(i + 2, isFcm ? ClientType::Android : ClientType::iOS));
    qint64 bytes = 0;
    for (auto _ : state) {
        for (const PushNotificationRecipient &recipient : recipients) {
            const QJsonObject body = push_notification_probe::textMessagePushRequestBody(
                recipient, QStringLiteral("Ann Smith"), messageText(), 17, 123456);
            const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Indented);
            bytes += json.size();
            benchmark::DoNotOptimize(json.constData());
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
    state.counters["body_bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations() * kCount);
}
BENCHMARK(BM_BuildAndEncryptPayloads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

struct BenchServer {
    BenchServer()
    {
        auto *storage = new storage_impl::StorageImpl(dir.filePath(QStringLiteral("zuredu_dovado_database_v9.db")));
        cache = StorageCache::create(storage, nullptr);
        engine = Engine::create(cache, nullptr);
        UserDao *users = cache->userDao();
        authorId = users->nextUserId();
        users->insertOrReplaceUser(User(authorId, QStringLiteral("ann"), QStringLiteral("hash"), UserStatus::Active,
                                        false, UserProperties(), 1, 1));
        RoomDao *rooms = cache->roomDao();
        roomId = rooms->nextRoomId();
        rooms->insertOrReplaceRoom(Room(roomId, RoomType::Public, QStringLiteral("room"), RoomProperties(), 1, 1));
        bench_support::finishTurn();
    }

    ~BenchServer() { delete engine; } // deletes the cache and the storage

    std::unique_ptr<PushNotificationSender> newSender() const
    {
        PushServiceSettings settings;
        // Nothing becomes due while measured.
        settings.m_textMessagePushDelayMs = 3600000;
        return std::unique_ptr<PushNotificationSender>(
            push_notification_probe::createSenderWithoutTokens(engine, settings, nullptr));
    }

    QTemporaryDir dir;
    StorageCache *cache = nullptr;
    Engine *engine = nullptr;
    qint64 authorId = 0;
    qint64 roomId = 0;
};

// One new message for every member of a room of 10,000 phones, half Android, half iOS.
void BM_MessageToLargeRoom(benchmark::State &state)
{
    BenchServer server;
    QList<PushNotificationRecipient> recipients;
    for (int i = 0; i < kCount; ++i)
        recipients.append(phone(i + 100, i % 2 ? ClientType::Android : ClientType::iOS));
    qint64 textMessageId = 1;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<PushNotificationSender> sender = server.newSender();
        const TextMessage message(textMessageId++, server.authorId, server.roomId, 0, TextMessageType::Regular,
                                  TextMarkupType::TextMarkdown, messageText(), TextMessageProperties(), 1, 1);
        state.ResumeTiming();
        for (const PushNotificationRecipient &recipient : recipients)
            sender->sendTextMessagePushNotification(message, recipient);
        state.PauseTiming();
        if (push_notification_probe::pendingTextMessagePushCount(sender.get()) != kCount)
            state.SkipWithError("not every push was queued");
        sender.reset();
        bench_support::finishTurn();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MessageToLargeRoom)->Unit(benchmark::kMillisecond);

} // namespace
