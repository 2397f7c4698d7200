#pragma once

#include "smart_runnable.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QThreadPool;

// Computes the SHA-1 digest of a file on a thread pool (the process's, unless given one) and reports progress and
// the result on its own thread. One-shot: after `finished` it deletes itself. Destroying it earlier cancels the
// work, and then no signal reaches anyone.
class FileHashCalculator : public QObject
{
    Q_OBJECT

public:
    explicit FileHashCalculator(const QString &filePath, QObject *parent = nullptr, QThreadPool *pool = nullptr);
    ~FileHashCalculator() override;

    // Allowed once per object.
    void startAndDeleteWhenFinished();

signals:
    void progress(qint64 bytesProcessed, qint64 bytesTotal);
    // The raw 20-byte SHA-1 digest and an empty text, or an empty array and the error.
    void finished(QByteArray result, QString errorString);

private:
    QString m_filePath;
    QThreadPool *m_pool;
    quint64 m_taskToken = SmartRunnable::kNoToken;
};
