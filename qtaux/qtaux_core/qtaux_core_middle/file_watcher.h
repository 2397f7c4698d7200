#pragma once

#include <QObject>
#include <QString>

class GreenTimer;

// Polls one file path (once a second by default) and reports when the file appears, disappears or gets
// a new modification time. Runs entirely on its own thread, driven by that thread's green timer tick.
// Nothing is reported for the state found at construction.
class FileWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultInterval = 1000;

    explicit FileWatcher(const QString &filePath, QObject *parent = nullptr);

    // Takes effect at once: the next poll comes one new interval from now.
    void setInterval(int msec);

signals:
    void fileCreated();
    void fileDeleted();
    void fileTouched();
    // After each of the three above.
    void fileEitherCreatedOrDeletedOrTouched();

private slots:
    void service();

private:
    GreenTimer *m_timer = nullptr;
    QString m_filePath;
    bool m_exists = false;
    qint64 m_lastModified = -1;
};
