#include "user/user_picture_checks.h"

#include "user/user_handler_util.h"

#include "failure_answerer.h"
#include "pool_call.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <deque>
#include <memory>
#include <utility>

namespace network_message_processor_impl {

namespace {

struct PictureCheck {
    QPointer<QObject> context;
    QByteArray imageData;
    std::function<void(const QString &)> apply;
    std::function<void()> failed;
    bool isStarted = false;
    bool isDecided = false;
    bool hasFailed = false;
    QString refusal;
};

// The checks not yet applied, oldest first, and how many of them run on the pool. Only the main thread touches
// them: the pool's threads get the bytes and return the text through PoolCall.
struct PictureCheckLine {
    std::deque<std::shared_ptr<PictureCheck>> pending;
    int running = 0;
};

PictureCheckLine &checkLine()
{
    static PictureCheckLine line;
    return line;
}

// Applies the decided checks at the head of the line: a later decision waits for every earlier one.
void applyDecidedChecks()
{
    PictureCheckLine &line = checkLine();
    while (!line.pending.empty() && line.pending.front()->isDecided) {
        const std::shared_ptr<PictureCheck> check = line.pending.front();
        line.pending.pop_front();
        // A decision held for a request that may no longer go on is dropped: it has its answer.
        if (!check->context || !FailureAnswerer::continuationAdmitted(check->context))
            continue;
        if (check->hasFailed)
            check->failed();
        else
            check->apply(check->refusal);
    }
}

void startWaitingChecks();

void onDecided(const std::shared_ptr<PictureCheck> &check, const QString &refusal, bool hasFailed)
{
    --checkLine().running;
    check->refusal = refusal;
    check->hasFailed = hasFailed;
    check->isDecided = true;
    startWaitingChecks();
    applyDecidedChecks();
}

void startWaitingChecks()
{
    PictureCheckLine &line = checkLine();
    for (const std::shared_ptr<PictureCheck> &check : line.pending) {
        if (line.running >= UserPictureChecks::kMaxRunning)
            return;
        if (check->isStarted)
            continue;
        check->isStarted = true;
        ++line.running;
        // The application is the context: a decision is always delivered, also when its requester has gone, so
        // that the line behind it moves on.
        PoolCall::run<QString>(
            QThreadPool::globalInstance(), QCoreApplication::instance(),
            [imageData = std::exchange(check->imageData, QByteArray())] { return userPictureRefusal(imageData); },
            [check](const QString &refusal) { onDecided(check, refusal, false); },
            [check] { onDecided(check, QString(), true); });
    }
}

} // namespace

void UserPictureChecks::check(QObject *context, const QByteArray &imageData, std::function<void(const QString &)> apply,
                              std::function<void()> failed)
{
    auto entry = std::make_shared<PictureCheck>();
    entry->context = context;
    entry->apply = std::move(apply);
    entry->failed = std::move(failed);
    // A removal is decided as it comes; it is applied only after the changes before it.
    entry->isDecided = imageData.isEmpty();
    entry->isStarted = entry->isDecided;
    entry->imageData = imageData;
    checkLine().pending.push_back(entry);
    startWaitingChecks();
    applyDecidedChecks();
}

} // namespace network_message_processor_impl
