#include "user_thumbnail_maker.h"

#include "failure_answerer.h"
#include "pool_call.h"
#include "user_picture_engine.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

// Set when the server ends: no job starts any more, and the work under way gives up its picture if it can.
std::atomic<bool> s_stopping{false};

// One make(): the thumbnails it has so far and how many it still waits for.
struct Asker {
    QPointer<QObject> context;
    std::function<void(const QMap<qint64, QByteArray> &)> done;
    std::function<void()> failed;
    QMap<qint64, QByteArray> thumbnails;
    qsizetype outstanding = 0;
    bool over = false;

    bool waits() const { return !over && context; }

    // Runs part under the failure answer of the asker's request, as its continuation.
    void runAnswering(const std::function<void()> &part)
    {
        if (auto *answerer = dynamic_cast<FailureAnswerer *>(context.data()))
            FailureAnswerer::guard(answerer, part);
        else
            part();
    }

    void fail()
    {
        if (!waits())
            return;
        over = true;
        if (failed)
            runAnswering(failed);
    }

    void take(qint64 userId, const QByteArray &thumbnail)
    {
        if (!waits())
            return;
        thumbnails.insert(userId, thumbnail);
        if (--outstanding > 0)
            return;
        over = true;
        runAnswering([this] { done(thumbnails); });
    }
};

// The making of one user's thumbnail, for everyone who waits for it.
struct Job {
    QPointer<UserPictureEngine> engine;
    qint64 userId = 0;
    std::vector<std::shared_ptr<Asker>> waiters;
    bool started = false;
    // Read when the job starts.
    UserPictureEngine::ThumbnailSource source;

    bool anyoneWaits() const
    {
        for (const std::shared_ptr<Asker> &asker : waiters) {
            if (asker->waits())
                return true;
        }
        return false;
    }
};

using JobKey = std::pair<UserPictureEngine *, qint64>;

// The state of the jobs, on the main thread only.
struct Jobs {
    // The job that a new asker of a user's thumbnail joins.
    QHash<JobKey, std::shared_ptr<Job>> byUser;
    // The jobs not started, by the user who asked for them, and those users in turn: a job asked for by several
    // users stands in each one's queue and starts in the first turn that reaches it.
    QHash<qint64, std::deque<std::shared_ptr<Job>>> queued;
    std::deque<qint64> turns;
    int running = 0;
    bool startScheduled = false;
    quint64 started = 0;
    // Where the pool's results are delivered: lives as long as the application.
    QPointer<QObject> host;
};

Jobs &jobs()
{
    static Jobs state;
    return state;
}

void scheduleStart();

void enqueue(qint64 askerId, const std::shared_ptr<Job> &job)
{
    Jobs &state = jobs();
    std::deque<std::shared_ptr<Job>> &queue = state.queued[askerId];
    if (queue.empty())
        state.turns.push_back(askerId);
    queue.push_back(job);
}

// The next job to start, taking the askers in turn; null when none waits.
std::shared_ptr<Job> nextJob()
{
    Jobs &state = jobs();
    while (!state.turns.empty()) {
        const qint64 askerId = state.turns.front();
        state.turns.pop_front();
        auto it = state.queued.find(askerId);
        if (it == state.queued.end())
            continue;
        std::shared_ptr<Job> job = std::move(it->front());
        it->pop_front();
        if (it->empty())
            state.queued.erase(it);
        else
            state.turns.push_back(askerId);
        if (job->started)
            continue;
        if (!job->engine || !job->anyoneWaits()) {
            // Nobody takes it any more: it is not made.
            job->started = true;
            const JobKey key{job->engine.data(), job->userId};
            if (state.byUser.value(key) == job)
                state.byUser.remove(key);
            continue;
        }
        return job;
    }
    return nullptr;
}

void finish(const std::shared_ptr<Job> &job, const std::optional<QByteArray> &thumbnail, bool asSeen = true)
{
    Jobs &state = jobs();
    const JobKey key{job->engine.data(), job->userId};
    if (state.byUser.value(key) == job)
        state.byUser.remove(key);
    if (thumbnail && asSeen && job->engine)
        job->engine->holdUserThumbnail(job->source, *thumbnail);
    // A waiter whose answer throws answers its own request; the others still get theirs.
    for (const std::shared_ptr<Asker> &asker : std::as_const(job->waiters)) {
        if (thumbnail)
            asker->take(job->userId, *thumbnail);
        else
            asker->fail();
    }
    job->waiters.clear();
    scheduleStart();
}

// Starts one job in a turn of its own: its picture is read and decoded on the pool, away from the main thread.
void start(const std::shared_ptr<Job> &job)
{
    Jobs &state = jobs();
    job->started = true;
    ++state.started;
    try {
        job->source = job->engine->userThumbnailSourceByUserId(job->userId);
    } catch (const std::exception &exception) {
        qWarning().noquote() << "The picture of userId=" << job->userId << "could not be read:" << exception.what();
        finish(job, std::nullopt);
        return;
    }
    if (job->source.thumbnail) {
        finish(job, job->source.thumbnail);
        return;
    }
    ++state.running;
    PoolCall::run<std::pair<std::optional<QByteArray>, bool>>(
        &thumbnailPool(), state.host,
        [source = job->source]() -> std::pair<std::optional<QByteArray>, bool> {
            if (s_stopping.load())
                return {std::nullopt, false};
            bool asSeen = true;
            QByteArray made = source.make(&asSeen);
            return {std::move(made), asSeen};
        },
        [job](const std::pair<std::optional<QByteArray>, bool> &made) {
            --jobs().running;
            finish(job, made.first, made.second);
        },
        [job] {
            --jobs().running;
            finish(job, std::nullopt);
        });
}

void startNext()
{
    Jobs &state = jobs();
    state.startScheduled = false;
    if (s_stopping.load() || state.running >= UserThumbnailMaker::kMaxThreads)
        return;
    if (const std::shared_ptr<Job> job = nextJob()) {
        start(job);
        scheduleStart();
    }
}

void scheduleStart()
{
    Jobs &state = jobs();
    if (state.startScheduled || state.turns.empty() || state.running >= UserThumbnailMaker::kMaxThreads)
        return;
    state.startScheduled = true;
    QTimer::singleShot(0, state.host, &startNext);
}

} // namespace

void UserThumbnailMaker::make(QObject *context, UserPictureEngine *pictures, qint64 askerId,
                              const QList<qint64> &userIds, std::function<void(const QMap<qint64, QByteArray> &)> done,
                              std::function<void()> failed)
{
    Jobs &state = jobs();
    if (!state.host)
        state.host = new QObject(QCoreApplication::instance());
    auto asker = std::make_shared<Asker>();
    asker->context = context;
    asker->done = std::move(done);
    asker->failed = std::move(failed);
    QSet<qint64> waitedFor;
    for (const qint64 userId : userIds) {
        if (asker->thumbnails.contains(userId) || waitedFor.contains(userId))
            continue;
        if (const std::optional<QByteArray> held = pictures->heldUserThumbnail(userId)) {
            asker->thumbnails.insert(userId, *held);
            continue;
        }
        const JobKey key{pictures, userId};
        std::shared_ptr<Job> job = state.byUser.value(key);
        // A job under way whose picture changed since it was read makes a thumbnail this asker must not get.
        if (!job || (job->started && !pictures->isUserThumbnailSourceCurrent(job->source))) {
            job = std::make_shared<Job>();
            job->engine = pictures;
            job->userId = userId;
            state.byUser.insert(key, job);
        }
        job->waiters.push_back(asker);
        if (!job->started)
            enqueue(askerId, job);
        waitedFor.insert(userId);
    }
    asker->outstanding = waitedFor.size();
    if (asker->outstanding == 0) {
        asker->over = true;
        asker->done(asker->thumbnails);
        return;
    }
    scheduleStart();
}

void UserThumbnailMaker::stop()
{
    // The jobs under way are not dropped but end at once where they can: a job dropped would leave its relay
    // undelivered.
    s_stopping.store(true);
    thumbnailPool().waitForDone();
}

quint64 UserThumbnailMaker::jobsStarted()
{
    return jobs().started;
}

int UserThumbnailMaker::jobsRunning()
{
    return jobs().running;
}
