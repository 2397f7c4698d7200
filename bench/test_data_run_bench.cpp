// A whole test-data run as an operator starts it, on a server without listeners: the fixture folders (character
// pictures, room names, texts, attachment files) and the configuration are generated first, then
// InitialDataFiller::fillIfEmpty runs the stages over the event loop until the last one is done.
//
// Prints the duration of the run and of each stage, the peak resident set (VmHWM) and the size of the database
// file with its write-ahead log. Options (defaults in brackets): --users [10000] --public-rooms [1000]
// --private-rooms-per-user [0] --messages [1000000] --attachments [1000] --min-members [2] --max-members [50]
// --characters [100] --keep-database PATH (the database is written there, with its attachments in
// PATH.attachments, and left behind; without it a temporary folder is used and removed).

#include "initial_data_filler.h"

#include "engine.h"
#include "storage_cache.h"
#include "storage_impl.h"
#include "zuredu_dovado.h"

#include "bench_support.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QElapsedTimer g_clock;

// Keeps the stage lines and the warnings; the progress lines of every batch would drown the figures, and so would
// the expected line for each turn of the attachment folder itself, which is no file.
void messageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg && !message.startsWith(QLatin1String("###")) && message != QLatin1String("*** DONE ***"))
        return;
    if (type == QtInfoMsg || message.startsWith(QLatin1String("Cannot open file:"))
        || message.startsWith(QLatin1String("Cannot read file:")))
        return;
    std::fprintf(stderr, "[%8.1f s] %s\n", double(g_clock.elapsed()) / 1000.0, qPrintable(message));
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

const char *const kFirstNames[] = {"Anna", "Ben", "Clara", "David", "Eva", "Felix", "Greta", "Hugo", "Ida", "Jonas"};
const char *const kLastNames[] = {"Lopez", "Berg", "Novak", "Olsen", "Rossi", "Kim", "Weber", "Silva", "Moreau", "Ito"};
const char *const kWords[] = {"meeting", "release", "build", "review",   "customer", "draft",  "budget",   "server",
                              "design",  "test",    "lunch", "tomorrow", "report",   "update", "question", "plan"};

// Character pictures of 128 x 128 pixels, each of its own colour, named First_Last[_n].jpg.
void writeCharacters(const QString &dir, int count)
{
    for (int i = 0; i < count; ++i) {
        QImage image(128, 128, QImage::Format_RGB32);
        image.fill(qRgb((i * 37) % 256, (i * 91) % 256, (i * 53) % 256));
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        QString name = QLatin1String(kFirstNames[i % 10]) + QLatin1Char('_') + QLatin1String(kLastNames[(i / 10) % 10]);
        if (i >= 100)
            name += QLatin1Char('_') + QString::number(i / 100);
        writeFile(dir + QLatin1Char('/') + name + QStringLiteral(".jpg"), data);
    }
}

// Lines of four to twenty words; word i of line l is chosen by a small linear congruence, so texts vary in
// length without a random source.
QByteArray textLines(int count)
{
    QByteArray text;
    quint32 state = 12345;
    for (int line = 0; line < count; ++line) {
        state = state * 1103515245 + 12345;
        const int words = 4 + int((state >> 16) % 17);
        for (int w = 0; w < words; ++w) {
            state = state * 1103515245 + 12345;
            if (w)
                text += ' ';
            text += kWords[(state >> 16) % 16];
        }
        text += '\n';
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const auto option = [&parser](const char *name, const char *value) {
        const QString optionName = QLatin1String(name);
        QCommandLineOption o(optionName, optionName, QStringLiteral("n"), QLatin1String(value));
        parser.addOption(o);
        return o;
    };
    const QCommandLineOption users = option("users", "10000");
    const QCommandLineOption publicRooms = option("public-rooms", "1000");
    const QCommandLineOption privateRoomsPerUser = option("private-rooms-per-user", "0");
    const QCommandLineOption messages = option("messages", "1000000");
    const QCommandLineOption attachments = option("attachments", "1000");
    const QCommandLineOption minMembers = option("min-members", "2");
    const QCommandLineOption maxMembers = option("max-members", "50");
    const QCommandLineOption characters = option("characters", "100");
    const QCommandLineOption keepDatabase(QStringLiteral("keep-database"), QStringLiteral("database path"),
                                          QStringLiteral("path"));
    parser.addOption(keepDatabase);
    parser.addHelpOption();
    parser.process(app);
    const auto number = [&parser](const QCommandLineOption &o) { return parser.value(o).toInt(); };

    QTemporaryDir work;
    const QString fixtures = work.filePath(QStringLiteral("fixtures"));
    writeCharacters(fixtures + QStringLiteral("/characters"), number(characters));
    QByteArray roomNames;
    for (int i = 0; i < 300; ++i)
        roomNames +=
            QByteArray(kWords[i % 16]) + ' ' + QByteArray(kWords[(i / 16) % 16]) + ' ' + QByteArray::number(i) + '\n';
    writeFile(fixtures + QStringLiteral("/names/rooms.txt"), roomNames);
    writeFile(fixtures + QStringLiteral("/texts/a.txt"), textLines(5000));
    writeFile(fixtures + QStringLiteral("/texts/b.txt"), textLines(3000));
    for (int i = 0; i < 8; ++i)
        writeFile(fixtures + QStringLiteral("/files/file%1.bin").arg(i), QByteArray(1024 << i, char('a' + i)));
    const QJsonObject configObject{
        {"characters_dirs", QJsonArray{"characters"}},
        {"public_room_names_dirs", QJsonArray{"names"}},
        {"texts_dirs", QJsonArray{"texts"}},
        {"attachments_dirs", QJsonArray{"files"}},
        {"total_number_of_users", number(users) - 2}, // the stage makes one more, and the administrator
        {"min_users_in_public_room", number(minMembers)},
        {"max_users_in_public_room", number(maxMembers)},
        {"number_of_private_rooms_per_user", number(privateRoomsPerUser)},
        {"total_number_of_public_rooms", number(publicRooms)},
        {"total_number_of_text_messages", number(messages) - 1}, // the stage makes one more
        {"total_number_of_attachments", number(attachments)},
    };
    const QString configPath = fixtures + QStringLiteral("/config.json");
    writeFile(configPath, QJsonDocument(configObject).toJson());

    const QString databasePath = parser.isSet(keepDatabase) ? QFileInfo(parser.value(keepDatabase)).absoluteFilePath()
                                                            : work.filePath(QStringLiteral("test_data.db"));
    if (QFileInfo::exists(databasePath)) {
        std::fprintf(stderr, "%s exists already; a test-data run needs an empty database\n", qPrintable(databasePath));
        return 1;
    }
    QDir().mkpath(QFileInfo(databasePath).absolutePath());

    qInstallMessageHandler(messageHandler);
    g_clock.start();
    auto *storage = new storage_impl::StorageImpl(databasePath, nullptr);
    Engine *engine = Engine::create(StorageCache::create(storage, nullptr), nullptr);
    ZureduDovadoConfig config;
    config.m_attachmentsDir = databasePath + QStringLiteral(".attachments");
    auto *server = new ZureduDovado(config, engine, nullptr);

    const qint64 started = g_clock.elapsed();
    InitialDataFiller::fillIfEmpty(configPath, false, server);
    if (!InitialDataFiller::hasTestDataRun(server))
        return 1;
    while (!InitialDataFiller::isTestDataRunFinished(server))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const qint64 runMsec = g_clock.elapsed() - started;

    delete server;
    delete engine;
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();

    qint64 databaseBytes = QFileInfo(databasePath).size();
    const QFileInfo wal(databasePath + QStringLiteral("-wal"));
    if (wal.exists())
        databaseBytes += wal.size();
    std::printf("test data run: %d users, %d public rooms, %d private rooms per user, %d messages, %d attachments\n",
                number(users), number(publicRooms), number(privateRoomsPerUser), number(messages), number(attachments));
    std::printf("  duration        %.1f s\n", double(runMsec) / 1000.0);
    std::printf("  messages/sec    %.0f\n", number(messages) * 1000.0 / double(runMsec));
    std::printf("  peak RSS        %.1f MiB (VmHWM)\n", double(bench_support::peakRssKb()) / 1024.0);
    std::printf("  database        %.1f MiB%s\n", double(databaseBytes) / 1048576.0,
                parser.isSet(keepDatabase) ? qPrintable(QStringLiteral(", kept at ") + databasePath) : "");
    return 0;
}
