#include "user_thumbnail_maker.h"

#include "pool_call.h"
#include "user_picture_engine.h"

#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <utility>

namespace {

class ThumbnailPool : public QThreadPool
{
public:
    ThumbnailPool()
    {
        setObjectName(QStringLiteral("Thumbnails"));
        setMaxThreadCount(UserThumbnailMaker::kMaxThreads);
    }
};

QThreadPool &thumbnailPool()
{
    static ThumbnailPool pool;
    return pool;
}

// Set when the server ends: the work under way stops at its next picture, whatever it still had to make.
std::atomic<bool> s_stopping{false};

} // namespace

void UserThumbnailMaker::make(QObject *context, UserPictureEngine *pictures, const QList<qint64> &userIds,
                              std::function<void(const QMap<qint64, QByteArray> &)> done, std::function<void()> failed)
{
    QMap<qint64, QByteArray> thumbnails;
    QList<UserPictureEngine::ThumbnailSource> toMake;
    for (const qint64 userId : userIds) {
        UserPictureEngine::ThumbnailSource source = pictures->userThumbnailSourceByUserId(userId);
        if (source.thumbnail)
            thumbnails.insert(userId, *source.thumbnail);
        else
            toMake.append(std::move(source));
    }
    if (toMake.isEmpty()) {
        done(thumbnails);
        return;
    }
    // The engine is the server's and outlives every request; it is looked at only on the main thread.
    QPointer<UserPictureEngine> engine(pictures);
    // Once the asker is gone nobody takes the answer: the pictures still to make are left alone.
    auto abandoned = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(context, &QObject::destroyed, [abandoned] { abandoned->store(true); });
    PoolCall::run<QList<QByteArray>>(
        &thumbnailPool(), context,
        [toMake, abandoned] {
            QList<QByteArray> made;
            made.reserve(toMake.size());
            for (const UserPictureEngine::ThumbnailSource &source : toMake) {
                if (abandoned->load() || s_stopping.load())
                    break;
                made.append(source.make());
            }
            return made;
        },
        [engine, toMake, thumbnails = std::move(thumbnails), done = std::move(done),
         failed](const QList<QByteArray> &made) {
            if (made.size() != toMake.size()) {
                // Cut short by the server's end: the answer is not whole.
                if (failed)
                    failed();
                return;
            }
            QMap<qint64, QByteArray> all = thumbnails;
            for (qsizetype i = 0; i < toMake.size(); ++i) {
                if (engine)
                    engine->holdUserThumbnail(toMake.at(i), made.at(i));
                all.insert(toMake.at(i).picture.userId(), made.at(i));
            }
            done(all);
        },
        failed);
}

void UserThumbnailMaker::stop()
{
    // The queued jobs are not dropped but run, each ending at once: a job dropped would leave its relay undelivered.
    s_stopping.store(true);
    thumbnailPool().waitForDone();
}
