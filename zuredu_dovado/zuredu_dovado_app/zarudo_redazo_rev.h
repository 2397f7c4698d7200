#pragma once

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class Engine;
class QLockFile;
class ZureduDovado;

// The server's application object. Its constructor is the server's start-up: it reads the command line,
// configures the logger, carries out a service command when one is given, prepares the storage directory, takes
// the database lock, converts a version 8 database, runs SQLite's quick check of an existing database and then
// builds the storage, the engine and the server and starts listening. Every start-up failure is logged and ends the
// event loop with exit code 1 as soon as it runs. Its destructor is the shut-down: the server goes first, then the
// engine (its storage cache commits the last writes and saves its snapshot), then the lock. A database found
// damaged while the server runs ends the process at once with exit code 1, without that shut-down, so that
// nothing more is written to the file.
//
// SIGTERM and SIGINT ask it to close: the event loop ends, with exit code 0 after a successful start-up, and the
// shut-down above follows. Run under the service manager, SIGTERM belongs to the service layer, which reports the
// stop before it hands it on.
class ZarudoRedazoRev : public QCoreApplication
{
public:
    ZarudoRedazoRev(int &argc, char **argv);
    ~ZarudoRedazoRev() override;
    ZarudoRedazoRev(const ZarudoRedazoRev &) = delete;
    ZarudoRedazoRev &operator=(const ZarudoRedazoRev &) = delete;

    // A DataLayerException thrown while an event is delivered is logged; the event counts as not handled and
    // the server goes on.
    bool notify(QObject *receiver, QEvent *event) override;

    // Creates the directory that holds the storage directory; on failure logs, schedules the end of the event
    // loop with exit code 1 and returns false.
    static bool ensureStorageDir(const QString &storageDir);

    // 0 while the start-up has not failed, 1 after a failure.
    int exitCode() const { return m_exitCode; }

private:
    void startUp(int &argc, char **argv);
    // Ends the start-up with exit code 1: closes what was built, then logs the reason lines, so that they are the
    // last lines of the log (a reason logged before needs none here). accountCommandAdvice: what to do before the
    // account command is given again, when one was given.
    void fail(const QStringList &reason = {}, const QString &accountCommandAdvice = QString());
    // The stop's one order: the pools' work not begun dropped, the work under way delivered, the commit, the
    // waiting handlers deleted, then what was made deleted in the reverse order of its making (what was made on
    // the server, the server, the engine with its storage).
    void closeServerAndStorage();

    std::unique_ptr<QLockFile> m_lockFile;
    Engine *m_engine = nullptr;
    ZureduDovado *m_server = nullptr;
    // What the start-up made after the server and on it, in the order of its making.
    QList<QPointer<QObject>> m_madeAfterServer;
    int m_exitCode = 0;
    // The account command of the command line until it has run ("--create-admin", "--change-password").
    QString m_pendingAccountCommand;
};
