#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>

#include <functional>

class QObject;
class UserPictureEngine;

// The thumbnails of users' pictures for an answer. Those the picture engine holds (or that need no picture) come
// at once; the others are decoded and scaled on a pool of their own, a few threads that nothing else waits for,
// never on the main thread: one large picture takes a third of a second there. What was made is held by the engine
// for the next asker unless a picture changed meanwhile. Main thread only.
class UserThumbnailMaker
{
public:
    // done gets user id -> thumbnail (empty for no thumbnail) for every id, on the main thread while context lives:
    // at once when every one is at hand, else after the pool's work; failed instead when that work threw.
    static void make(QObject *context, UserPictureEngine *pictures, const QList<qint64> &userIds,
                     std::function<void(const QMap<qint64, QByteArray> &)> done, std::function<void()> failed);

    // At the server's end, after its loop: every job, under way or queued, stops at its next picture and is waited
    // for, so that the end does not wait for pictures nobody will get.
    static void stop();

    // Pictures decoded at the same time, whoever asks.
    static constexpr int kMaxThreads = 2;
};
