#pragma once

#include "thumbnail_cache.h"
#include "user_picture_engine.h"

#include <QHash>

class Engine;
class EngineEvent;
class Storage;

namespace engine_impl {

class UserPictureEngineImpl : public UserPictureEngine
{
    Q_OBJECT

public:
    // engine: the facade, which is also the parent.
    UserPictureEngineImpl(Storage *storage, Engine *engine);

    EngineResult<void> createOrUpdateUserPicture(const UserPicture &userPicture) override;
    EngineResult<void> createOrUpdateUserPicture(qint64 userId, const QByteArray &imageData,
                                                 const UserPictureProperties &properties) override;
    EngineResult<void> deleteUserPictureByUserId(qint64 userId) override;
    UserPicture userPictureByUserId(qint64 userId) override;
    QByteArray userThumbnailByUserId(qint64 userId) override;
    ThumbnailSource userThumbnailSourceByUserId(qint64 userId) override;
    std::optional<QByteArray> heldUserThumbnail(qint64 userId) override;
    bool isUserThumbnailSourceCurrent(const ThumbnailSource &source) const override;
    void holdUserThumbnail(const ThumbnailSource &source, const QByteArray &thumbnail) override;
    QMap<qint64, qint64> userPictureLastModifiedByUserIds(const FlatSet<qint64> &userIds) override;
    qint64 userPictureLastModifiedByUserId(qint64 userId) override;
    qint64 userPictureCount() override;

    // For tests: the thumbnails held.
    const ThumbnailCache &thumbnailCache() const { return m_thumbnailCache; }

signals:
    void engineEvent(const EngineEvent &event);

private:
    bool userExists(qint64 userId) const;
    // Drops the user's thumbnail, or every one (userId -1), and marks the cache as changed.
    void forgetThumbnail(qint64 userId);
    // Stores the picture of a user that exists and announces it.
    void store(const UserPicture &userPicture);

    Storage *m_storage;
    Engine *m_engine;
    // An entry lives until the user's picture changes through this engine or the least recently used entries
    // make room for others.
    ThumbnailCache m_thumbnailCache;
    // Counts the drops from the cache: a thumbnail made away from it is held only when none of its user's, and no
    // drop of every one, came between. The mark of each user's last drop, for so many users at most.
    quint64 m_thumbnailMark = 0;
    QHash<qint64, quint64> m_thumbnailForgottenAt;
    quint64 m_everyThumbnailForgottenAt = 0;
    static constexpr qsizetype kMaxForgottenTracked = 10000;
    // The picture being announced, while its event is emitted: the handlers that read it back (to send it on to
    // the clients) get the bytes just stored rather than a copy of megabytes from the database.
    UserPicture m_announced;
};

} // namespace engine_impl
