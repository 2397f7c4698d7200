#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>

#include <functional>

class QObject;
class UserPictureEngine;

// The thumbnails of users' pictures for an answer. Those the picture engine holds (or that need no picture) come
// at once; the others are decoded and scaled on a pool of their own, a few threads that nothing else waits for,
// never on the main thread: one large picture takes a third of a second there. Each picture still to make is one
// job, whoever asks for it: the requests that wait for the same user's picture share its one read and its one
// decoding, and a request that comes while the job runs joins it unless the picture changed since it was read.
// The jobs start a few at a time (kMaxThreads), each picture read and decoded on the pool, taking the askers in turn:
// a request naming many users waits for its own pictures, not others before theirs, and what is held in memory is
// the few pictures under way, however many requests and connections wait. What was made is held by the engine for
// the next asker unless a picture changed meanwhile. Main thread only.
class UserThumbnailMaker
{
public:
    // done gets user id -> thumbnail (empty for no thumbnail) for every id, on the main thread while context lives:
    // at once when every one is at hand, else after the pool's work; failed instead when that work threw or the
    // server ended first. askerId: the user the answer is for, whose jobs take their turn with other users'.
    static void make(QObject *context, UserPictureEngine *pictures, qint64 askerId, const QList<qint64> &userIds,
                     std::function<void(const QMap<qint64, QByteArray> &)> done, std::function<void()> failed);

    // At the server's end, after its loop: every job under way is waited for, and none starts any more, so that
    // the end does not wait for pictures nobody will get.
    static void stop();

    // Pictures read and decoded at the same time, whoever asks.
    static constexpr int kMaxThreads = 2;

    // For tests: the jobs started since the process began, and those started and not yet finished.
    static quint64 jobsStarted();
    static int jobsRunning();
};
