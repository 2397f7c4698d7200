/*
 * Hands the hashing to a pool task and relays that task's signals to the calculator's own thread.
 * Between start and finish it keeps the task's token rather than a pointer, so the destructor can
 * cancel without touching a task the pool may already have deleted.
 */
#include "file_hash_calculator.h"

#include "file_hash_calculator_task.h"

#include <QDebug>
#include <QThreadPool>

FileHashCalculator::FileHashCalculator(const QString &filePath, QObject *parent, QThreadPool *pool)
    : QObject(parent)
    , m_filePath(filePath)
    , m_pool(pool ? pool : QThreadPool::globalInstance())
{
}

FileHashCalculator::~FileHashCalculator()
{
    SmartRunnable::cancel(m_taskToken);
}

void FileHashCalculator::startAndDeleteWhenFinished()
{
    if (m_taskToken != SmartRunnable::kNoToken) {
        qCritical() << "This method can only be called once for a single instance of FileHashCalculator.";
        return;
    }

    auto *task = new FileHashCalculatorTask(m_filePath);
    // Taken before the start, since the pool may run and delete the task at once afterwards.
    m_taskToken = task->token();
    // The calculator is the context: the relays run on its thread and die with it.
    connect(task, &FileHashCalculatorTask::progress, this,
            [this](qint64 bytesProcessed, qint64 bytesTotal) { emit progress(bytesProcessed, bytesTotal); });
    connect(task, &FileHashCalculatorTask::finished, this, [this](const QByteArray &result, const QString &errorString) {
        emit finished(result, errorString);
        // Deferred, because this lambda still runs on behalf of the object it deletes.
        deleteLater();
    });
    SmartRunnable::start(m_pool, task);
}
