#pragma once

// The pictures of users (avatars): one per user, stored as the encoded image with its times, and the small
// thumbnails of them that user lists show. Every change is announced.

#include "engine_result.h"
#include "flat_set.h"
#include "user_picture.h"

#include <QByteArray>
#include <QMap>
#include <QObject>

#include <functional>
#include <optional>

class UserPictureEngine : public QObject
{
public:
    explicit UserPictureEngine(QObject *parent)
        : QObject(parent)
    {
    }

    // Stores the picture as passed, replacing the user's picture. Refused when the user does not exist.
    virtual EngineResult<void> createOrUpdateUserPicture(const UserPicture &userPicture) = 0;
    // Stores the image as the user's picture, keeping the creation time of the picture it replaces; now is the
    // modification time (and the creation time of a first picture). Refused when the user does not exist.
    virtual EngineResult<void> createOrUpdateUserPicture(qint64 userId, const QByteArray &imageData,
                                                         const UserPictureProperties &properties) = 0;
    // Announced whether or not the user had a picture. Refused, unannounced, when the storage still holds the
    // picture afterwards.
    virtual EngineResult<void> deleteUserPictureByUserId(qint64 userId) = 0;
    // The null picture when the user has none.
    virtual UserPicture userPictureByUserId(qint64 userId) = 0;
    // The picture scaled to 64 x 64 pixels as JPEG; empty when the user or the picture is missing or the picture
    // is not an image this server decodes. Computed once per picture and then answered from memory.
    virtual QByteArray userThumbnailByUserId(qint64 userId) = 0;

    // What a user's thumbnail is made from, for a caller that makes it away from the main thread: the thumbnail
    // itself when it is held or needs no picture (empty for a missing user or picture); else the picture to make
    // it from, or where the database is a file the reading of it (the picture is not read on the main thread: a
    // large one takes a quarter of a second there), which make() reads, decodes and scales on any thread; and the
    // cache's mark of when it was asked for.
    struct ThumbnailSource {
        qint64 userId = 0;
        std::optional<QByteArray> thumbnail;
        UserPicture picture;
        std::function<UserPicture()> readPicture;
        // The last modification of the picture to read, as the main thread saw it.
        qint64 lastModified = -1;
        quint64 mark = 0;
        // The thumbnail of the picture, as userThumbnailByUserId gives it. Touches nothing but the picture and the
        // database file; throws when the picture cannot be read. *asSeen, when given, is false when the picture
        // read is not the one the main thread saw (a change not yet committed when it was read): the thumbnail is
        // then not to be held.
        QByteArray make(bool *asSeen = nullptr) const;
    };
    virtual ThumbnailSource userThumbnailSourceByUserId(qint64 userId) = 0;
    // The thumbnail when it is at hand without reading the picture: held, or empty for an id without a user;
    // nullopt when it is made from the picture (userThumbnailSourceByUserId reads it).
    virtual std::optional<QByteArray> heldUserThumbnail(qint64 userId) = 0;
    // false when the user's picture changed, or a turn rolled back, since the source was read: a thumbnail made from
    // it may be of a picture that is no longer stored.
    virtual bool isUserThumbnailSourceCurrent(const ThumbnailSource &source) const = 0;
    // Holds the thumbnail made from the source's picture, unless that user's picture changed or a turn rolled back
    // since the source was read: such a thumbnail may be of a picture that is no longer stored.
    virtual void holdUserThumbnail(const ThumbnailSource &source, const QByteArray &thumbnail) = 0;
    // User id -> last modified of the pictures of those users, ascending; users without a picture are left out.
    virtual QMap<qint64, qint64> userPictureLastModifiedByUserIds(const FlatSet<qint64> &userIds) = 0;
    // -1 when the user has no picture.
    virtual qint64 userPictureLastModifiedByUserId(qint64 userId) = 0;
    virtual qint64 userPictureCount() = 0;
};
