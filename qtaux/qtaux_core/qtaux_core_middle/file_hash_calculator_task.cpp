#include "file_hash_calculator_task.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QObject>

FileHashCalculatorTask::Link::Link(QObject *receiver)
    : m_receiver(receiver)
{
}

void FileHashCalculatorTask::Link::cut()
{
    std::lock_guard lock(m_mutex);
    m_receiver = nullptr;
}

// Invoked by name: Qt copies the arguments itself. A posted closure would hand its captures over through
// the event queue's lock, which the thread sanitizer cannot see.
void FileHashCalculatorTask::Link::progress(qint64 bytesProcessed, qint64 bytesTotal)
{
    std::lock_guard lock(m_mutex);
    if (m_receiver != nullptr)
        QMetaObject::invokeMethod(m_receiver, "onTaskProgress", Qt::QueuedConnection, Q_ARG(qint64, bytesProcessed),
                                  Q_ARG(qint64, bytesTotal));
}

void FileHashCalculatorTask::Link::finished(const QByteArray &result, const QString &errorString)
{
    std::lock_guard lock(m_mutex);
    if (m_receiver != nullptr)
        QMetaObject::invokeMethod(m_receiver, "onTaskFinished", Qt::QueuedConnection, Q_ARG(QByteArray, result),
                                  Q_ARG(QString, errorString));
}

FileHashCalculatorTask::FileHashCalculatorTask(const QString &filePath, std::shared_ptr<Link> link)
    : m_filePath(filePath)
    , m_link(std::move(link))
{
}

void FileHashCalculatorTask::execute()
{
    if (isCancelled())
        return;

    QElapsedTimer clock;
    clock.start();
    QCryptographicHash hash(QCryptographicHash::Sha1);

    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_link->finished(QByteArray(),
                         QStringLiteral("Cannot open file: ") + m_filePath + QStringLiteral("; ") + file.errorString());
        return;
    }

    const qint64 size = file.size();
    QByteArray buffer;
    qint64 position = 0;
    while (position < size) {
        if (isCancelled())
            return;
        const qint64 wanted = qMin(kChunkSize, size - position);
        if (buffer.size() < wanted)
            buffer.resize(wanted);
        const qint64 read = file.read(buffer.data(), wanted);
        if (read <= 0) {
            m_link->finished(QByteArray(),
                             QStringLiteral("Cannot read file: ") + m_filePath + QStringLiteral("; ")
                                 + file.errorString());
            return;
        }
        hash.addData(QByteArrayView(buffer.constData(), read));
        position += read;
        if (clock.elapsed() > kProgressInterval) {
            clock.restart();
            m_link->progress(position, size);
        }
    }

    m_link->finished(hash.result(), QString());
}
