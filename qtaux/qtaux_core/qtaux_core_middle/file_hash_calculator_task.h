#pragma once

#include "smart_runnable.h"

#include <QByteArray>
#include <QObject>
#include <QString>

// Computes the SHA-1 digest of one file on a pool thread, reading it in 10 MiB chunks so memory stays
// bounded whatever the size. Created without a parent; the pool deletes it after it has run. Its
// signals are emitted on the pool thread.
class FileHashCalculatorTask : public QObject, public SmartRunnable
{
    Q_OBJECT

public:
    static constexpr qint64 kChunkSize = 10 * 1024 * 1024;
    static constexpr qint64 kProgressInterval = 500;

    explicit FileHashCalculatorTask(const QString &filePath);

    void execute() override;

signals:
    // At most one per 500 ms, never for a file read within the first 500 ms, and never as a final
    // 100 % report: `finished` stands for completion.
    void progress(qint64 bytesProcessed, qint64 bytesTotal);
    // The raw 20-byte digest and an empty text, or an empty array and the error. At most once; not at
    // all when the task was cancelled.
    void finished(QByteArray result, QString errorString);

private:
    QString m_filePath;
};
