// Entry point of the Tesmar Server. The application object that builds the server comes with the server core;
// until then the program checks its arguments, prepares the storage directory and says what it cannot do yet.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tesmar"));
    QCoreApplication::setApplicationName(QStringLiteral("Tesmar Server"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.8.1.26070316"));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption listen(QStringLiteral("listen"),
        QStringLiteral("Causes the Tesmar Server to listen on the interface specified by HOST:PORT."),
        QStringLiteral("HOST:PORT"));
    const QCommandLineOption storageDir(QStringLiteral("storage-dir"),
        QStringLiteral("The directory where Tesmar Server will keep database and attachments."),
        QStringLiteral("STORAGE_DIR"), QStringLiteral("./storage"));
    parser.addOption(listen);
    parser.addOption(storageDir);
    parser.process(app);

    const QString storage = parser.value(storageDir);
    if (!QDir().mkpath(storage)) {
        QTextStream(stderr) << "Cannot create the storage directory " << storage << "\n";
        return 1;
    }
    QTextStream(stdout) << "Tesmar Server " << QCoreApplication::applicationVersion()
                        << ": storage " << QDir(storage).absolutePath()
                        << ". This build does not serve clients yet.\n";
    return 0;
}
