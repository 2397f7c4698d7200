// Thumbnails of user pictures through the engine, over the storage cache on a real database file.
//
// BM_ThumbnailComputed: a 1280 x 960 JPEG photo is stored again (which drops the user's thumbnail) and its
// thumbnail asked for: one decode, scale and encode per iteration, plus the store.
// BM_ThumbnailsFromMemory: the thumbnails of 10,000 users, each computed once before the clock starts, asked for
// as a user list asks for them; the time is per whole list.
#include "engine.h"
#include "storage_cache.h"
#include "storage_impl.h"
#include "user_dao.h"
#include "user_picture_engine.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int UserCount = 10000;

QByteArray photo(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb((x * 255) / width, (y * 255) / height, ((x ^ y) & 0xFF));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

struct Fixture {
    QTemporaryDir dir;
    Engine *engine = nullptr;
    QList<qint64> userIds;
};

Fixture &fixture()
{
    static const std::unique_ptr<Fixture> instance = [] {
        auto f = std::make_unique<Fixture>();
        auto *storage = new storage_impl::StorageImpl(f->dir.filePath(QStringLiteral("bench.db")));
        StorageCache *cache = StorageCache::create(storage, nullptr);
        f->engine = Engine::create(cache, nullptr);
        UserDao *users = cache->userDao();
        // Small pictures for the list: what a user list shows is many users, not large images.
        const QByteArray small = photo(96, 96);
        for (int i = 0; i < UserCount; ++i) {
            const qint64 id = users->nextUserId();
            users->insertOrReplaceUser(User(id, QStringLiteral("user%1").arg(i), QStringLiteral("!"),
                                            UserStatus::Active, false, UserProperties(), 1, 1));
            f->engine->userPictureEngine()->createOrUpdateUserPicture(id, small, {}).refusal().log();
            f->userIds.append(id);
        }
        QCoreApplication::processEvents();
        return f;
    }();
    return *instance;
}

void BM_ThumbnailComputed(benchmark::State &state)
{
    Fixture &f = fixture();
    UserPictureEngine *pictures = f.engine->userPictureEngine();
    const QByteArray image = photo(1280, 960);
    const qint64 userId = f.userIds.first();
    for (auto _ : state) {
        pictures->createOrUpdateUserPicture(userId, image, {}).refusal().log();
        benchmark::DoNotOptimize(pictures->userThumbnailByUserId(userId));
    }
    QCoreApplication::processEvents();
}
BENCHMARK(BM_ThumbnailComputed)->Unit(benchmark::kMillisecond);

void BM_ThumbnailsFromMemory(benchmark::State &state)
{
    Fixture &f = fixture();
    UserPictureEngine *pictures = f.engine->userPictureEngine();
    for (const qint64 userId : f.userIds)
        pictures->userThumbnailByUserId(userId);
    for (auto _ : state) {
        qint64 bytes = 0;
        for (const qint64 userId : f.userIds)
            bytes += pictures->userThumbnailByUserId(userId).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * f.userIds.size());
}
BENCHMARK(BM_ThumbnailsFromMemory)->Unit(benchmark::kMillisecond);

} // namespace
