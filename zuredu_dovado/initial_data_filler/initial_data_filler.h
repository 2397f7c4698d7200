#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class Engine;
class ZureduDovado;

// Gives an empty database its first data: the administrator "admin", the test users "bob" and "alice" with their
// pictures, a private room between the administrator and each test user with a greeting from that user, and the
// public room "Welcome!" with a welcome message. All of it goes through the engine, like a client's changes.
//
// Nobody shares a built-in password: each account gets a random one. The administrator's is written to the file
// kAdminPasswordFileName in the storage folder (beside the database), readable by its owner only, and the log
// says where it is; the greetings in the administrator's private rooms give the test users' passwords, so only
// the administrator learns them.
class InitialDataFiller
{
public:
    static constexpr const char *kAdminPasswordFileName = "initial-admin-password";
    // Characters in each generated password.
    static constexpr int kGeneratedPasswordLength = 20;

    // Run once at the end of start-up. Changes nothing when the database holds any user. Without a test-data
    // configuration it fills the default data; with one it starts a test-data run, which goes on over the event
    // loop after this returns (a configuration that cannot be read ends the process).
    static void fillIfEmpty(const QString &testDataConfigPath, bool isCloud, ZureduDovado *server);

    // Whether fillIfEmpty started a test-data run for this server, and whether that run has come to its end (the
    // benchmark of a run waits for it).
    static bool hasTestDataRun(const ZureduDovado *server);
    static bool isTestDataRunFinished(const ZureduDovado *server);

    // In cloud mode the administrator's creation and modification times are 0. The passwords are hashed here, on
    // the calling thread: start-up runs before the event loop, so nobody waits.
    static void fillDefaultData(Engine *engine, bool isCloud);

    // The pictures of the administrator, Bob and Alice, in that order; read once from the resources.
    static const QList<QByteArray> &defaultUserPictures();

    // The path of the administrator's password file for a database file.
    static QString adminPasswordFilePath(const QString &databaseFilePathName);
};
