#include "zarudo_redazo_rev.h"

#include "application_logger_impl.h"
#include "attachment_file_storage.h"
#include "close_request_signals_posix.h"
#include "command_line_args.h"
#include "command_line_args_handler.h"
#include "commit_gate.h"
#include "data_layer_exception.h"
#include "failure_answerer.h"
#include "database_lock.h"
#include "descriptor_table.h"
#include "engine.h"
#include "event_loop_freeze_logger.h"
#include "listen_address.h"
#include "password_store.h"
#include "pool_call.h"
#include "pool_threads.h"
#include "self_owned_objects.h"
#include "secret_arguments.h"
#include "service_control_systemd.h"
#include "sqlite_damage_hook.h"
#include "sqlite_database.h"
#include "ssl_certificate_manager.h"
#include "storage_cache.h"
#include "storage_access.h"
#include "storage_diagnostics.h"
#include "storage_impl.h"
#include "tesmar_version.h"
#include "v8_to_v9_database_convertor.h"
#include "version.h"
#include "windows_service.h"
#include "http_request_processor.h"
#include "initial_admin_password_watcher.h"
#include "initial_data_filler.h"
#include "network_message_processor.h"
#include "tcp_connection.h"
#include "user_thumbnail_maker.h"
#include "zuredu_dovado.h"
#include "zuredu_dovado_config.h"
#include "zuredu_dovado_control_executor.h"
#include "zuredu_dovado_idle_detector.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSslCertificate>
#include <QTcpSocket>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVariant>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr qint64 maxLogFileSizeInBytes = 104857600;
constexpr qint32 maxLogFileCount = 50;

// The event loop ends with the code as soon as it runs.
void scheduleExit(int exitCode)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [exitCode] { QCoreApplication::exit(exitCode); });
}

// A line for the person at the console, apart from the log lines: plain text on standard error.
void tellOnStandardError(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// The account command that the command line names, as it was spelt there; empty when there is none.
QString accountCommandOf(const CommandLineArgs &args)
{
    if (args.createAdmin())
        return QStringLiteral("--create-admin");
    if (args.changePassword())
        return QStringLiteral("--change-password");
    return QString();
}

// The self-signed certificate the server serves, for the people who accept it in a browser: written to a file
// beside the database at every start (its public part only, rewritten only when it differs), and logged with that
// file and its SHA-256 fingerprint, to compare with what the browser shows.
void announceSelfSignedCertificate(const QSslCertificate &certificate, const QString &filePath)
{
    const QByteArray pem = certificate.toPem();
    QFile existing(filePath);
    const bool alreadyWritten = existing.open(QIODevice::ReadOnly) && existing.readAll() == pem;
    existing.close();
    if (!alreadyWritten) {
        QSaveFile file(filePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(pem) != pem.size() || !file.commit()) {
            qWarning().noquote() << QStringLiteral("The self-signed certificate could not be written to %1: %2.")
                                        .arg(filePath, file.errorString());
        }
    }
    qInfo().noquote() << QStringLiteral("The server uses its self-signed certificate, kept in %1; its SHA-256 "
                                        "fingerprint is %2.")
                             .arg(filePath,
                                  QString::fromLatin1(
                                      certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper()));
}

// The service command the command line names: 0 or 1 when there was one, -1 when there was none.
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
        // Nothing installed is nothing removed, and the person is told so, with the unit file looked for.
        const ServiceControlSystemd control(WindowsService::serviceName());
        if (!control.unitFileExists()) {
            qInfo().noquote() << QStringLiteral("No systemd service was installed (there is no unit file %1): "
                                                "nothing was removed.")
                                     .arg(control.unitFilePath());
            return 0;
        }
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
    if (args.installService()) {
        // Installing only enables the service: the person is told where the unit is and how to go on.
        const ServiceControlSystemd control(WindowsService::serviceName());
        qInfo().noquote() << QStringLiteral("Unit file: ") + control.unitFilePath();
        qInfo().noquote() << QStringLiteral("Start the service with: systemctl start ") + control.unitName()
                                 + QStringLiteral("; its log: journalctl -u ") + control.unitName();
    }
    return 0;
}

// Every connection takes a descriptor, and the usual soft limit of 1,024 would cap the server at about a thousand
// clients: it takes all the hard limit allows. The threads that would otherwise start later, each needing a
// descriptor of its own, start now, while descriptors are free.
void prepareDescriptorsAndThreads()
{
    const int before = DescriptorTable::softLimit();
    QString error;
    const int limit = DescriptorTable::raiseSoftLimitToHard(&error);
    if (!error.isEmpty()) {
        qWarning().noquote() << QStringLiteral("The limit of open files stays at %1: raising it to the hard limit "
                                               "(%2) failed: %3")
                                    .arg(before)
                                    .arg(DescriptorTable::hardLimit())
                                    .arg(error);
    } else if (limit != before) {
        qInfo().noquote() << QStringLiteral("The limit of open files is raised from %1 to %2.").arg(before).arg(limit);
    } else {
        qInfo().noquote() << QStringLiteral("The limit of open files is %1.").arg(limit);
    }
    // The global pool does the long work of requests (answers of many entries, thumbnails, pages to compress): at
    // a lower weight than the main thread and the connections' threads, so that one user who keeps it busy does
    // not slow everyone else's round trips on a machine short of processors.
    if (!PoolThreads::startAllAndKeep(QThreadPool::globalInstance(), PoolThreads::Priority::LongWork))
        qWarning() << "Not every thread of the global thread pool has started.";
    if (!PoolThreads::startAllAndKeep(TcpConnection::frameDecodingPool(),
                                      PoolThreads::Priority::LongWork))
        qWarning() << "Not every thread of the frame decoding pool has started.";
    PasswordStore::startThreads();
    AttachmentFileStorage::startThreads();
}

// SQLite's quick check of an existing database file, before the server serves from it: a damaged page is met
// here, while nothing has been written, and not by a request or a commit later. Logs what it found; false for a
// damaged file.
bool passesQuickCheck(const QString &databaseFilePath)
{
    QElapsedTimer elapsed;
    elapsed.start();
    SQLiteDatabase database(databaseFilePath);
    // A log left by a kill is read with the file; it is copied into the file only by a start that goes on.
    database.keepLogOnClose();
    const QStringList problems = database.quickCheck();
    if (problems.isEmpty()) {
        qInfo().noquote() << QStringLiteral("Database quick check passed in %1 ms.").arg(elapsed.elapsed());
        return true;
    }
    qCritical().noquote() << QStringLiteral("The quick check of the database found: ")
                                 + problems.mid(0, 10).join(QStringLiteral("; "));
    qCritical().noquote() << StorageDiagnostics::damagedDatabaseText(databaseFilePath);
    return false;
}

// SQLite met a damaged database file while the server runs. Nothing more may reach the file: neither the commit of
// the open transaction nor the storage cache's snapshot at shut-down, whoever catches the failure further up. So
// the process ends here and now, once the lines are out.
void stopOnDamagedDatabase(const QString &databaseFilePath, const DataLayerException &failure)
{
    qCritical().noquote() << failure.toString();
    qCritical().noquote() << StorageDiagnostics::damagedDatabaseText(databaseFilePath);
    // SQLite would play an unfinished transaction's journal back into whatever file has the name at the next
    // open, a restored copy included.
    const QString journal = databaseFilePath + QLatin1String("-journal");
    if (QFileInfo::exists(journal)) {
        qCritical().noquote() << QStringLiteral("The journal \"%1\" beside it belongs to the damaged file: remove it "
                                                "before the copy is put back.")
                                     .arg(journal);
    }
    std::fflush(nullptr);
    std::_Exit(1);
}

// Says which database file a start made, so that a database made by mistake (the storage folder left out, the
// program started from another folder) is seen at once. An account command on a new database is most likely such
// a mistake: then it is a warning, beside the command's own line.
void logNewDatabase(const QString &databaseFilePath, const QString &accountCommand)
{
    const QString text = QStringLiteral("Created a new, empty database: %1").arg(databaseFilePath);
    if (accountCommand.isEmpty()) {
        qInfo().noquote() << text;
        return;
    }
    qWarning().noquote() << text
                                + QStringLiteral(". The account command %1 works on it; an existing database is "
                                                 "reached by giving its folder with --storage-dir.")
                                      .arg(accountCommand);
}

} // namespace

ZarudoRedazoRev::ZarudoRedazoRev(int &argc, char **argv)
    : QCoreApplication(argc, argv)
{
    startUp(argc, argv);
}

ZarudoRedazoRev::~ZarudoRedazoRev()
{
    // The stop (closeServerAndStorage), and only then does the lock go.
    const bool served = m_server != nullptr;
    closeServerAndStorage();
    m_lockFile.reset();
    // A clean stop ends the log with one line that says so, after the storage's own last lines.
    bool ended = false;
    const int loopExitCode = property(WindowsService::kLoopExitCodeProperty).toInt(&ended);
    if (served && m_exitCode == 0 && ended && loopExitCode == 0) {
        qInfo("Tesmar Server stopped. The sessions that outlive a restart (browsers', and mobile ones that get push "
              "notifications) were kept for the next start.");
    }
}

bool ZarudoRedazoRev::notify(QObject *receiver, QEvent *event)
{
    try {
        return QCoreApplication::notify(receiver, event);
    } catch (const DataLayerException &exception) {
        // The writes made so far are rolled back; a request whose work was interrupted gets its failure answer
        // (its handler logs the failure with the request's type).
        if (!FailureAnswerer::answerFor(receiver, exception))
            qCritical() << exception.toString();
        return false;
    }
}

bool ZarudoRedazoRev::ensureStorageDir(const QString &storageDir)
{
    const QString parentPath = QFileInfo(storageDir).absolutePath();
    QString reason;
    if (!StorageDiagnostics::makePath(parentPath, &reason)) {
        qCritical() << "Cannot create storage folder:" << parentPath;
        qCritical().noquote() << reason;
        scheduleExit(1);
        return false;
    }
    return true;
}

void ZarudoRedazoRev::closeServerAndStorage()
{
    // The event loop has ended: no request is taken any more. The pools' work that has not begun is dropped; the
    // work under way ends (a picture's at its next picture, an upload's copies at their next file) and its results
    // are delivered while every object they reach is still there, the server and the requests' handlers included.
    AttachmentFileStorage::beginStop();
    UserThumbnailMaker::stop();
    PoolCall::finishAtStop();
    // What the work and the deliveries wrote, and a turn the loop left open, are committed while the objects the
    // commit's held steps reach (the server's connections, the storage's files) are all still there.
    CommitGate::commitNow();
    // The handlers still waiting (for a result the stop dropped, a retry of a login, a place for a large answer)
    // go unanswered, as every request of a server that stops, and so do the objects that asked to be deleted.
    SelfOwnedObjects::deleteAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The rest in the reverse order of its making: what was made on the server, the server (it still uses the
    // engine while it closes its connections), then the engine, whose storage cache commits the last writes and
    // saves its snapshot.
    while (!m_madeAfterServer.isEmpty())
        delete m_madeAfterServer.takeLast().data();
    delete m_server;
    m_server = nullptr;
    delete m_engine;
    m_engine = nullptr;
    // Every pool is idle now; their threads end here, and whatever the deletions asked to delete goes. Nothing
    // else posted is delivered: what it would reach is gone.
    AttachmentFileStorage::stopThreads();
    QThreadPool::globalInstance()->waitForDone();
    TcpConnection::frameDecodingPool()->waitForDone();
    PasswordStore::waitForBackgroundWork();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ZarudoRedazoRev::fail(const QStringList &reason, const QString &accountCommandAdvice)
{
    m_exitCode = 1;
    scheduleExit(1);
    // What was built goes first, the storage with its last lines (what its checkpoint thread did): a failed start
    // ends on its reason.
    closeServerAndStorage();
    for (const QString &line : reason)
        qCritical().noquote() << line;
    // The log lines above say why the start-up failed; the person who asked for an account command is told
    // plainly that it was not carried out.
    if (!m_pendingAccountCommand.isEmpty()) {
        tellOnStandardError(QStringLiteral("The account command %1 was not carried out: the server could not start "
                                           "(see above). %2")
                                .arg(m_pendingAccountCommand,
                                     accountCommandAdvice.isEmpty()
                                         ? QStringLiteral("Mend the cause, then run the command again.")
                                         : accountCommandAdvice)
                                .trimmed());
    }
}

void ZarudoRedazoRev::startUp(int &argc, char **argv)
{
    QThread::currentThread()->setObjectName(QStringLiteral("MainThread"));

    // The polite requests to close. Under the service manager SIGTERM is the service layer's stop request.
    const bool serviceRun = WindowsService::instance().hasRunAsServiceArgument(argc, argv);
    QList<int> closeSignals {SIGINT};
    if (!serviceRun)
        closeSignals.prepend(SIGTERM);
    auto *closeRequestSignals = new CloseRequestSignals(closeSignals, this);
    // The loop ends with the start-up's result: a request to close never turns a failed start-up into success.
    QObject::connect(closeRequestSignals, &CloseRequestSignals::closeRequested, this, [this] {
        qDebug("Quitting...");
        QCoreApplication::exit(m_exitCode);
    });

    // The logger watches the running event loop from its first turn on: the start-up's own work before it (the
    // first certificate, the database's check) keeps no client waiting and is no freeze.
    QTimer::singleShot(0, this, [this] { new EventLoopFreezeLogger(this); });

    setOrganizationName(QStringLiteral("Tesmar"));
    setApplicationName(QStringLiteral("Tesmar Server"));
    setApplicationVersion(
        Version(TESMAR_VERSION_MAJOR, TESMAR_VERSION_MINOR, TESMAR_VERSION_PATCH, TESMAR_VERSION_BUILD).toString());

    // Invalid input ends the process here, before the logger exists: its lines go to standard error.
    const CommandLineArgs args(*this);

    // Log files in a folder that cannot be made or written would be announced and written nowhere: such a start is
    // refused, as one whose storage folder cannot be made is. Told on standard error, where the log goes so far.
    if (!args.logDir().isEmpty()) {
        const StorageDiagnostics::Folder logFolder{QStringLiteral("log folder"), QStringLiteral("--log-dir")};
        QString reason;
        if (!StorageDiagnostics::makePath(args.logDir(), &reason, logFolder))
            reason.prepend(QStringLiteral("Cannot create the log folder %1: ").arg(args.logDir()));
        else
            reason = StorageDiagnostics::explainWriteRefusal(args.logDir(), 0, logFolder);
        if (!reason.isEmpty()) {
            fail({reason});
            return;
        }
    }

    application_logger_impl::ApplicationLoggerImpl::instance()->setConfig(
        ApplicationLoggerConfig(true, !args.logDir().isEmpty(), LogSeverity::Debug, maxLogFileSizeInBytes,
                                maxLogFileCount, false, QString(), args.logDir()));

    const int serviceCommandResult = runServiceCommand(args);
    if (serviceCommandResult >= 0) {
        m_exitCode = serviceCommandResult;
        scheduleExit(serviceCommandResult);
        return;
    }
    // Installing the service reads the private key password from the arguments, so they are wiped only now.
    wipeSecretArguments(argc, argv);

    qInfo("Starting Tesmar Server...");
    qInfo().nospace().noquote() << "Version: " << applicationVersion();
    prepareDescriptorsAndThreads();

    CommandLineArgsHandler commandLineArgsHandler(args);
    m_pendingAccountCommand = accountCommandOf(args);

    // Before anything is made on disk: an address the server cannot listen on ends the start-up at once.
    QString listenError;
    const HostPort listenHostPort = ListenAddress::resolve(args.listen(), &listenError);
    if (listenHostPort.isNull()) {
        qCritical().noquote() << listenError;
        fail();
        return;
    }

    // A web client folder that is not there would have every browser answered 404.
    if (!args.webRootDir().isEmpty() && !QFileInfo(args.webRootDir()).isDir()) {
        qCritical().noquote() << QStringLiteral("The folder %1 given with --web-root-dir is not there (or is no "
                                                "folder): give the folder of the web client's files, or leave the "
                                                "option out to serve the copy built into the program.")
                                     .arg(args.webRootDir());
        fail();
        return;
    }

    if (!ensureStorageDir(args.storageDir())) {
        fail();
        return;
    }
    const QString storagePath = QFileInfo(args.storageDir()).absoluteFilePath();
    QString storageError;
    if (!StorageDiagnostics::makePath(storagePath, &storageError)) {
        qCritical() << "Cannot create directory:" << storagePath;
        qCritical().noquote() << storageError;
        fail();
        return;
    }
    const QString networkFileSystem = StorageDiagnostics::explainNetworkFileSystem(storagePath);
    if (!networkFileSystem.isEmpty()) {
        qCritical().noquote() << networkFileSystem;
        fail();
        return;
    }

    // The lock comes before the conversion, so two processes never convert the same database at once.
    const QString databaseFilePath = DatabaseLock::databaseFilePath(storagePath);
    QString lockFailure;
    bool lockHeldByAnother = false;
    m_lockFile = DatabaseLock::tryLock(databaseFilePath, &lockFailure, &lockHeldByAnother);
    if (!m_lockFile) {
        qCritical().noquote() << lockFailure;
        fail({}, lockHeldByAnother ? QStringLiteral("The account commands need the database to themselves: stop the "
                                                "running server, run the command, then start the server again.")
                               : QString());
        return;
    }
    // Only the process that holds the storage changes its files' access: another's start never races a running one.
    StorageAccess::takeOthersAccess(storagePath, {QStringLiteral("attachments")});

    bool openingDatabase = false;
    try {
        if (!V8ToV9DatabaseConvertor().tryToConvertIfNotExists(storagePath)) {
            fail();
            return;
        }

        const bool databaseExisted = QFileInfo::exists(databaseFilePath);
        // An empty file with no log beside it (touched, or a copy that never got going) names no row either: the
        // database is made by this start all the same.
        const bool isDatabaseNew = !databaseExisted
            || (QFileInfo(databaseFilePath).size() == 0
                && QFileInfo(databaseFilePath + QLatin1String("-wal")).size() == 0);
        if (databaseExisted)
            qInfo() << "Using existing database:" << databaseFilePath;

        openingDatabase = true;
        if (databaseExisted && !passesQuickCheck(databaseFilePath)) {
            fail();
            return;
        }
        SQLiteDamageHook::install(&stopOnDamagedDatabase);
        auto *storage = new storage_impl::StorageImpl(databaseFilePath, this);
        m_engine = Engine::create(StorageCache::create(storage, this), this);
        openingDatabase = false;
        if (!databaseExisted)
            logNewDatabase(databaseFilePath, m_pendingAccountCommand);

        ZureduDovadoConfig config;
        config.m_listenHostPort = listenHostPort;
        config.m_sslCertificateFileOptions = args.sslCertificateFileOptions();
        config.m_isCloudMode = args.cloud();
        config.m_attachmentsDir = QFileInfo(databaseFilePath).absolutePath() + QLatin1String("/attachments");
        config.m_isDatabaseNew = isDatabaseNew;
        config.m_webApiSessionTimeoutInSec = args.webApiSessionTimeout();
        config.m_mobileSessionTimeoutInSec = args.mobileSessionTimeout();
        config.m_pushServiceSettings.m_pushTokenServiceAddress = args.pushTokenService();
        m_server = new ZureduDovado(config, m_engine, this);
        // Takes the messages of the server's framed connections from here on.
        auto *networkMessageProcessor = new NetworkMessageProcessor(m_server, m_server);
        m_madeAfterServer.append(networkMessageProcessor);
        NetworkMessageProcessor::setCrashSimulationAllowed(args.allowCrashSimulation());
        HttpRequestProcessor *httpRequestProcessor =
            HttpRequestProcessor::create(m_server, networkMessageProcessor, args.webRootDir(), m_server);
        m_madeAfterServer.append(httpRequestProcessor);
        connect(m_server, &ZureduDovado::newHttpConnection, httpRequestProcessor,
                &HttpRequestProcessor::handleHttpConnection);
        connect(m_server, &ZureduDovado::newWebSocketConnection, httpRequestProcessor,
                &HttpRequestProcessor::handleWebSocketConnection);
        // A port that cannot be taken ends the event loop with exit code 1 from inside the server, and the start-up
        // stops here: an empty database gets its first accounts only from a server that runs.
        m_server->restartTcpUdpListeners();
        if (m_server->listeningHostPort().port() == 0) {
            fail({m_server->listenFailure()});
            return;
        }
        // Told once the server listens (a start that cannot ends on its reason), and again whenever a change of the
        // certificate files leaves the server with its own: whoever compares fingerprints finds the one served.
        SslCertificateManager *certificates = m_server->sslCertificateManager();
        const QString selfSignedFile =
            QFileInfo(databaseFilePath).absolutePath() + QStringLiteral("/self-signed-certificate.pem");
        const auto announceIfSelfSigned = [certificates, selfSignedFile] {
            if (certificates->servesSelfSigned())
                announceSelfSignedCertificate(certificates->sslCertificate().certificate(), selfSignedFile);
        };
        announceIfSelfSigned();
        connect(certificates, &SslCertificateManager::changed, this, announceIfSelfSigned);

        // The account command changes the database only for a server that starts; no client is served before the
        // event loop runs, after it.
        QString commandFailure;
        if (!commandLineArgsHandler.execute(m_engine, &commandFailure)) {
            tellOnStandardError(QStringLiteral("The account command %1 failed: %2 The server starts all the same, "
                                               "without the change.")
                                    .arg(m_pendingAccountCommand, commandFailure));
        } else if (!m_pendingAccountCommand.isEmpty()) {
            qInfo().noquote() << QStringLiteral("The account command %1 was carried out on the database %2.")
                                     .arg(m_pendingAccountCommand, databaseFilePath);
        }
        m_pendingAccountCommand.clear();
    } catch (const DataLayerException &exception) {
        // An unusable database: the start-up fails like any other.
        QString failure;
        QDebug(&failure) << exception.toString();
        QStringList reason{failure.trimmed()};
        const QString explanation =
            openingDatabase ? StorageDiagnostics::explainDatabaseFailure(exception, databaseFilePath) : QString();
        if (!explanation.isEmpty())
            reason.append(explanation);
        fail(reason);
        return;
    }

    if (args.cloud() && args.idleTimeoutInSec() != 0)
        m_madeAfterServer.append(
            new ZureduDovadoIdleDetector(args.idleTimeoutInSec(), m_server->tcpConnectionPool(), this));
    if (args.cloud() && !args.controlServer().isNull()) {
        QList<QSslCertificate> trusted;
        if (!args.controlServerCaFile().isEmpty()) {
            trusted = QSslCertificate::fromPath(args.controlServerCaFile(), QSsl::Pem,
                                                QSslCertificate::PatternSyntax::FixedString);
            if (trusted.isEmpty()) {
                fail({QStringLiteral("No certificate could be read from the control server CA file: \"%1\"")
                          .arg(args.controlServerCaFile())});
                return;
            }
        }
        ZureduDovadoControlExecutor *controlExecutor = ZureduDovadoControlExecutor::create(
            m_engine, args.controlServer(), m_server->listeningHostPort(), trusted, this);
        m_madeAfterServer.append(controlExecutor);
        controlExecutor->start();
    }

    // A database without users gets its first administrator, test users and rooms.
    InitialDataFiller::fillIfEmpty(args.testDataFillerConfig(), args.cloud(), m_server);
    InitialAdminPasswordWatcher::watch(m_server);
}
