#include "file_hash_calculator.h"

#include <QDebug>
#include <QThreadPool>

FileHashCalculator::FileHashCalculator(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
{
}

FileHashCalculator::~FileHashCalculator()
{
    SmartRunnable::cancel(m_taskToken);
    if (m_taskLink)
        m_taskLink->cut();
}

void FileHashCalculator::startAndDeleteWhenFinished()
{
    if (m_taskToken != SmartRunnable::kNoToken) {
        qCritical() << "This method can only be called once for a single instance of FileHashCalculator.";
        return;
    }

    m_taskLink = std::make_shared<FileHashCalculatorTask::Link>(this);
    auto *task = new FileHashCalculatorTask(m_filePath, m_taskLink);
    m_taskToken = task->token();
    SmartRunnable::start(QThreadPool::globalInstance(), task);
}

void FileHashCalculator::onTaskProgress(qint64 bytesProcessed, qint64 bytesTotal)
{
    emit progress(bytesProcessed, bytesTotal);
}

void FileHashCalculator::onTaskFinished(const QByteArray &result, const QString &errorString)
{
    emit finished(result, errorString);
    deleteLater();
}
