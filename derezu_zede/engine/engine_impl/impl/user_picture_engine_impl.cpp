/*
 * Keeps users' pictures in storage and serves the small thumbnails made from them out of a cache
 * in memory. Each write or delete first drops the user's thumbnail and moves a counter on, then
 * changes the stored picture and announces it. A thumbnail request yields a source stamped with
 * that counter, carrying the finished bytes, the picture itself or a function that reads it.
 * Whoever makes the thumbnail hands it back with its source, and it enters the cache only if no
 * drop that covers the user came after the stamp.
 */
#include "user_picture_engine_impl.h"

#include "engine.h"
#include "engine_text.h"
#include "storage.h"
#include "user_dao.h"
#include "user_engine.h"
#include "user_engine_events.h"
#include "user_picture_dao.h"
#include "user_thumbnail.h"

#include <QDateTime>
#include <QDebug>

#include <algorithm>

namespace engine_impl {

UserPictureEngineImpl::UserPictureEngineImpl(Storage *storage, Engine *engine)
    : UserPictureEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
{
    // A thumbnail made from a picture whose writes were rolled back is none of the stored picture's.
    connect(engine, &Engine::storageRolledBack, this, [this] {
        // The handler is told of no particular user, so the whole cache goes.
        forgetThumbnail(-1);
        // Later reads must go to storage, not to bytes whose write was undone.
        m_announced = UserPicture();
    });
}

// Takes the picture with its times as given; the overload below sets them itself.
EngineResult<void> UserPictureEngineImpl::createOrUpdateUserPicture(const UserPicture &userPicture)
{
    // Dropped even when the store is refused: the next request reads the picture again.
    forgetThumbnail(userPicture.userId());
    if (!userExists(userPicture.userId()))
        return TESMAR_ENGINE_REFUSAL(UserNotFound, userPicture.userId(),
                                     EngineText::userNotFound(userPicture.userId()));
    store(userPicture);
    return {};
}

EngineResult<void> UserPictureEngineImpl::createOrUpdateUserPicture(qint64 userId, const QByteArray &imageData,
                                                                    const UserPictureProperties &properties)
{
    forgetThumbnail(userId);
    if (!userExists(userId))
        return TESMAR_ENGINE_REFUSAL(UserNotFound, userId, EngineText::userNotFound(userId));
    const UserPicture stored = userPictureByUserId(userId);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A replaced picture keeps its creation time. With one stored at 1000 and the clock at 5000
    // the new one gets created 1000 and modified 5000; with none stored both are 5000.
    store(UserPicture(userId, imageData, properties, stored.isNull() ? now : stored.createdUtcMillis(), now));
    return {};
}

void UserPictureEngineImpl::store(const UserPicture &userPicture)
{
    m_storage->userPictureDao()->insertOrReplaceUserPicture(userPicture);

    const UserPictureChangedEngineEvent event(userPicture.userId());
    // Set only after the write went through and just for the emit: handlers called directly from
    // it find the bytes through userPictureByUserId. Clearing it afterwards lets the bytes go and
    // sends later reads back to storage.
    m_announced = userPicture;
    emit engineEvent(event);
    m_announced = UserPicture();
}

EngineResult<void> UserPictureEngineImpl::deleteUserPictureByUserId(qint64 userId)
{
    forgetThumbnail(userId);
    // Otherwise a handler that reads the picture back could still be given the one being deleted.
    m_announced = UserPicture();
    UserPictureDao *dao = m_storage->userPictureDao();
    dao->deleteUserPictureByUserId(userId);
    // Read from the DAO itself to confirm that the picture is gone; if it is not, nothing is
    // announced. Deleting where no picture was stored counts as success and is announced as well.
    if (!dao->selectUserPictureByUserId(userId).isNull())
        return TESMAR_ENGINE_REFUSAL(NotDeleted, userId, "Cannot delete the picture of userId=", userId);

    const UserPictureDeletedEngineEvent event(userId);
    emit engineEvent(event);
    return {};
}

UserPicture UserPictureEngineImpl::userPictureByUserId(qint64 userId)
{
    if (!m_announced.isNull() && m_announced.userId() == userId)
        return m_announced;
    return m_storage->userPictureDao()->selectUserPictureByUserId(userId);
}

// Does the whole job in one call: takes the held thumbnail or makes one now and offers it to the
// cache. An empty result means that there is nothing to show.
QByteArray UserPictureEngineImpl::userThumbnailByUserId(qint64 userId)
{
    ThumbnailSource source = userThumbnailSourceByUserId(userId);
    if (source.thumbnail)
        return *source.thumbnail;
    // Read in this turn, with what the turn wrote.
    if (source.picture.isNull())
        source.picture = userPictureByUserId(userId);
    const QByteArray thumbnail = source.make();
    holdUserThumbnail(source, thumbnail);
    return thumbnail;
}

// Returns one of three things: a finished thumbnail (possibly empty), a picture in memory, or a
// reader together with the modification time seen now.
UserPictureEngine::ThumbnailSource UserPictureEngineImpl::userThumbnailSourceByUserId(qint64 userId)
{
    ThumbnailSource source;
    source.userId = userId;
    // Stamped before anything is read, so a drop that comes after this point makes the source
    // stale.
    source.mark = m_thumbnailMark;
    source.thumbnail = heldUserThumbnail(userId);
    if (source.thumbnail)
        return source;
    // A picture stored in this turn is at hand; any other is read where the thumbnail is made, once it is known
    // to be there.
    if (m_announced.isNull() || m_announced.userId() != userId) {
        source.readPicture = m_storage->userPictureReader(userId);
        if (source.readPicture) {
            source.lastModified = userPictureLastModifiedByUserId(userId);
            // A negative time is taken as no picture. The reader is then dropped and the code
            // below settles the matter by reading here.
            if (source.lastModified >= 0)
                return source;
            source.readPicture = nullptr;
        }
    }
    source.picture = userPictureByUserId(userId);
    if (source.picture.isNull()) {
        // The empty entry answers later requests without another read until a write or a delete
        // for this user drops it.
        m_thumbnailCache.insert(userId, QByteArray());
        source.thumbnail = QByteArray();
    }
    return source;
}

// No value means that the thumbnail has to be made; an empty array is an answer in itself, that
// there is none.
std::optional<QByteArray> UserPictureEngineImpl::heldUserThumbnail(qint64 userId)
{
    std::optional<QByteArray> thumbnail = m_thumbnailCache.find(userId);
    if (thumbnail)
        return thumbnail;
    // Nothing is held for ids without a user, so made-up ids cannot fill the cache.
    if (m_engine->userEngine()->userByUserId(userId).isNull())
        return QByteArray();
    return std::nullopt;
}

bool UserPictureEngineImpl::isUserThumbnailSourceCurrent(const ThumbnailSource &source) const
{
    // Compared with the later of the two drops that concern this user. A source stamped 5 is stale
    // once this user's drop is marked 6, while a drop of another user at 6 leaves it current. A
    // user without a recorded drop counts as 0.
    return source.mark >= std::max(m_everyThumbnailForgottenAt, m_thumbnailForgottenAt.value(source.userId, 0));
}

void UserPictureEngineImpl::holdUserThumbnail(const ThumbnailSource &source, const QByteArray &thumbnail)
{
    // A source with neither picture nor reader brought its thumbnail along, so there is nothing
    // new to hold. An empty thumbnail from an unusable picture is held too, which spares decoding
    // it at each request.
    if ((!source.picture.isNull() || source.readPicture) && isUserThumbnailSourceCurrent(source))
        m_thumbnailCache.insert(source.userId, thumbnail);
}

QMap<qint64, qint64> UserPictureEngineImpl::userPictureLastModifiedByUserIds(const FlatSet<qint64> &userIds)
{
    return m_storage->userPictureDao()->selectUserPictureLastModifiedByUserIds(userIds.values());
}

qint64 UserPictureEngineImpl::userPictureLastModifiedByUserId(qint64 userId)
{
    return m_storage->userPictureDao()->selectUserPictureLastModifiedByUserId(userId);
}

qint64 UserPictureEngineImpl::userPictureCount()
{
    return m_storage->userPictureDao()->selectUserPictureCount();
}

void UserPictureEngineImpl::forgetThumbnail(qint64 userId)
{
    // Raised before it is recorded below, so each source handed out earlier has a smaller mark
    // than this drop.
    ++m_thumbnailMark;
    if (userId == -1 || m_thumbnailForgottenAt.size() >= kMaxForgottenTracked) {
        // Past so many users the marks are dropped and every thumbnail made before now counts as forgotten.
        m_thumbnailForgottenAt.clear();
        // At 10000 tracked users the next drop empties the table and leaves just its own user in
        // it. Thumbnails already cached for others stay; only sources still under way are turned
        // away, at the cost of making those again.
        m_everyThumbnailForgottenAt = m_thumbnailMark;
    }
    if (userId == -1) {
        m_thumbnailCache.clear();
    } else {
        m_thumbnailForgottenAt.insert(userId, m_thumbnailMark);
        m_thumbnailCache.remove(userId);
    }
}

bool UserPictureEngineImpl::userExists(qint64 userId) const
{
    return !m_storage->userDao()->selectUserByUserId(userId).isNull();
}

} // namespace engine_impl

// A picture in hand wins over the reader, which is called only without one.
QByteArray UserPictureEngine::ThumbnailSource::make(bool *asSeen) const
{
    const UserPicture read = picture.isNull() && readPicture ? readPicture() : picture;
    // False only when the reader was used and the picture's time differs from the one noted in the
    // source: noted 1000, read 2000 means that it was replaced in between.
    if (asSeen)
        *asSeen = !readPicture || !picture.isNull() || read.lastModifiedUtcMillis() == lastModified;
    return read.isNull() ? QByteArray() : engine_impl::UserThumbnail::fromImageData(read.userId(), read.imageData());
}
