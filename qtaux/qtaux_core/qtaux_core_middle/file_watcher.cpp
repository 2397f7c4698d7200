/*
 * Detects changes by comparing a fresh look at the path on each timer tick with the existence and
 * modification time remembered from the previous one. The constructor records the first state
 * before starting the timer, and service then emits the specific signal followed by the general
 * one.
 */
#include "file_watcher.h"

#include "green_timer.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

// A fresh look at the file system each time: no cached file information.
struct FileState
{
    bool exists = false;
    qint64 lastModified = -1;
};

FileState currentState(const QString &filePath)
{
    QFileInfo info(filePath);
    info.setCaching(false);
    if (!info.exists())
        return {};
    return {true, info.lastModified().toMSecsSinceEpoch()};
}

} // namespace

FileWatcher::FileWatcher(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_timer(new GreenTimer(this))
    , m_filePath(filePath)
{
    const FileState state = currentState(m_filePath);
    m_exists = state.exists;
    m_lastModified = state.lastModified;
    connect(m_timer, &GreenTimer::timeout, this, &FileWatcher::service);
    m_timer->setInterval(kDefaultInterval);
    m_timer->start();
}

void FileWatcher::setInterval(int msec)
{
    m_timer->start(msec);
}

void FileWatcher::service()
{
    // Only the two snapshots are compared, so a file deleted and recreated between polls shows up
    // as touched, or not at all if its time is the same.
    const FileState now = currentState(m_filePath);
    if (m_exists) {
        if (!now.exists) {
            // The new state is stored before the signals go out, so a slot that leads back into
            // service does not report the same change twice.
            m_exists = false;
            m_lastModified = -1;
            emit fileDeleted();
            emit fileEitherCreatedOrDeletedOrTouched();
        } else if (now.lastModified != m_lastModified) {
            m_lastModified = now.lastModified;
            emit fileTouched();
            emit fileEitherCreatedOrDeletedOrTouched();
        }
    } else if (now.exists) {
        m_exists = true;
        m_lastModified = now.lastModified;
        emit fileCreated();
        emit fileEitherCreatedOrDeletedOrTouched();
    }
}
