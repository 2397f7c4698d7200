/*
 * Feeds a file to SHA-1 chunk by chunk on a pool thread, checking for cancellation before each
 * read. A cancelled run returns without a signal; otherwise the run ends in one finished, with
 * either the digest or an error.
 */
#include "file_hash_calculator_task.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>

FileHashCalculatorTask::FileHashCalculatorTask(const QString &filePath)
    : m_filePath(filePath)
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
        emit finished(QByteArray(), QStringLiteral("Cannot open file: ") + m_filePath + QStringLiteral("; ") + file.errorString());
        return;
    }

    // Read once: bytes appended later are not hashed, and a size of 0 skips the loop and yields
    // the digest of empty input.
    const qint64 size = file.size();
    QByteArray buffer;
    qint64 position = 0;
    while (position < size) {
        if (isCancelled())
            return;
        // A 25 MiB file is asked for as 10, 10 and 5 MiB.
        const qint64 wanted = qMin(kChunkSize, size - position);
        if (buffer.size() < wanted)
            buffer.resize(wanted);
        const qint64 read = file.read(buffer.data(), wanted);
        // Zero counts as failure too: a file that shrank meanwhile must not pass off a partial
        // digest as complete.
        if (read <= 0) {
            emit finished(QByteArray(), QStringLiteral("Cannot read file: ") + m_filePath + QStringLiteral("; ") + file.errorString());
            return;
        }
        hash.addData(QByteArrayView(buffer.constData(), read));
        position += read;
        if (clock.elapsed() > kProgressInterval) {
            clock.restart();
            emit progress(position, size);
        }
    }

    emit finished(hash.result(), QString());
}
