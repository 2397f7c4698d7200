// Entry point of the Tesmar Server. The application object that builds the server comes with the server core;
// until then the program checks its arguments, carries out the service commands, prepares the storage
// directory, converts a version 8 database, opens the engine over it, carries out the account commands and
// says what it cannot do yet. Run as a service it stays up until the service manager stops it.
#include "command_line_args.h"
#include "command_line_args_handler.h"
#include "data_layer_exception.h"
#include "database_lock.h"
#include "engine.h"
#include "secret_arguments.h"
#include "storage_cache.h"
#include "storage_impl.h"
#include "v8_to_v9_database_convertor.h"
#include "tesmar_version.h"
#include "version.h"
#include "windows_service.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTextStream>

#include <memory>

namespace {

void setIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tesmar"));
    QCoreApplication::setApplicationName(QStringLiteral("Tesmar Server"));
    QCoreApplication::setApplicationVersion(Version(TESMAR_VERSION_MAJOR, TESMAR_VERSION_MINOR, TESMAR_VERSION_PATCH, TESMAR_VERSION_BUILD).toString());
}

// A service command, when the command line names one; -1 when it names none.
int runServiceCommand(const CommandLineArgs &args)
{
    WindowsService &service = WindowsService::instance();
    QString errorText;
    bool done = false;
    const char *successText = nullptr;
    if (args.installService()) {
        done = service.install(&errorText);
        successText = "Systemd service installed successfully.";
    } else if (args.uninstallService()) {
        done = service.uninstall(&errorText);
        successText = "Systemd service removed successfully.";
    } else if (args.startService()) {
        done = service.start(&errorText);
        successText = "Systemd service started successfully.";
    } else {
        return -1;
    }
    if (!done) {
        qCritical().noquote() << errorText;
        return 1;
    }
    qInfo("%s", successText);
    return 0;
}

// The start-up as far as this build goes; 0 when it succeeded. The lock stays with the caller.
int startUp(const CommandLineArgs &args, std::unique_ptr<QLockFile> *lock)
{
    const QString storagePath = QFileInfo(args.storageDir()).absoluteFilePath();
    if (!QDir().mkpath(storagePath)) {
        qCritical() << "Cannot create directory:" << storagePath;
        return 1;
    }
    // The lock comes before the conversion, so two processes never convert the same database at once.
    const QString databaseFilePath = DatabaseLock::databaseFilePath(storagePath);
    *lock = DatabaseLock::tryLock(databaseFilePath);
    if (!*lock) {
        qCritical("Database is locked by another process.");
        return 1;
    }
    if (!V8ToV9DatabaseConvertor().tryToConvertIfNotExists(storagePath))
        return 1;

    // The application object owns the engine, and the engine the storage cache and the storage: deleting the
    // application commits the last writes and closes the database before the caller lets go of the lock.
    QCoreApplication *application = QCoreApplication::instance();
    try {
        auto *storage = new storage_impl::StorageImpl(databaseFilePath, application);
        Engine *engine = Engine::create(StorageCache::create(storage, application), application);
        CommandLineArgsHandler(args).execute(engine);
    } catch (const DataLayerException &exception) {
        qCritical() << exception.toString();
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    std::unique_ptr<QLockFile> lock;
    WindowsService &service = WindowsService::instance();
    if (service.hasRunAsServiceArgument(argc, argv)) {
        return service.run(argc, argv, [&lock](int &serviceArgc, char **serviceArgv, int *startupExitCode) {
            auto application = std::make_unique<QCoreApplication>(serviceArgc, serviceArgv);
            setIdentity();
            const CommandLineArgs args(*application);
            wipeSecretArguments(serviceArgc, serviceArgv);
            *startupExitCode = startUp(args, &lock);
            return application;
        });
    }

    QCoreApplication app(argc, argv);
    setIdentity();
    const CommandLineArgs args(app);
    const int serviceResult = runServiceCommand(args);
    if (serviceResult >= 0)
        return serviceResult;
    // Installing the service reads the private key password from the arguments, so they are wiped only here.
    wipeSecretArguments(argc, argv);
    const int result = startUp(args, &lock);
    if (result != 0)
        return result;
    QTextStream(stdout) << "Tesmar Server " << QCoreApplication::applicationVersion() << ": storage "
                        << QFileInfo(args.storageDir()).absoluteFilePath()
                        << ". This build does not serve clients yet.\n";
    return 0;
}
