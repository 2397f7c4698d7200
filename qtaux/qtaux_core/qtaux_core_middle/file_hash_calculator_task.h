#pragma once

#include "smart_runnable.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>

class QObject;

// Computes the SHA-1 digest of one file on a pool thread, reading it in 10 MiB chunks so memory stays
// bounded whatever the size. The pool deletes it after it has run.
//
// It is no QObject and has no connections: it reports to its calculator by queued calls through a link
// the calculator cuts when it is destroyed. The two end on different threads at their own times, and a
// connection between them would have each one's QObject destructor reach into the other while that one
// may be half destroyed.
class FileHashCalculatorTask : public SmartRunnable
{
public:
    static constexpr qint64 kChunkSize = 10 * 1024 * 1024;
    static constexpr qint64 kProgressInterval = 500;

    // The way to the receiver of the reports, shared by the task and the receiver; the receiver cuts it
    // when it is destroyed, and the reports that come later go nowhere.
    class Link
    {
    public:
        explicit Link(QObject *receiver);

        void cut();

        // Queued calls of the receiver's onTaskProgress and onTaskFinished, on the receiver's thread.
        // Progress: at most one per 500 ms, never for a file read within the first 500 ms, and never as
        // a final 100 % report: finished stands for completion.
        void progress(qint64 bytesProcessed, qint64 bytesTotal);
        // The raw 20-byte digest and an empty text, or an empty array and the error. At most once; not
        // at all when the task was cancelled.
        void finished(const QByteArray &result, const QString &errorString);

    private:
        std::mutex m_mutex;
        QObject *m_receiver;
    };

    FileHashCalculatorTask(const QString &filePath, std::shared_ptr<Link> link);

    void execute() override;

private:
    QString m_filePath;
    std::shared_ptr<Link> m_link;
};
