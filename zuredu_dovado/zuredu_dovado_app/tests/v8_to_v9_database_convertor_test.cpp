// Conversion of real version 8 files (built by the sqlite3 shell from tests/v8_fixture.py), checked with the
// sqlite3 shell: schema, foreign keys, rows and the decoded property records.
#include "attachment_properties.h"
#include "log_capture.h"
#include "process_helpers.h"
#include "storage_schema.h"
#include "test_timing.h"
#include "text_message_properties.h"
#include "user_properties.h"
#include "user_to_room_relation_properties.h"
#include "v8_to_v9_database_convertor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// A file that cannot be opened gives an empty array, which differs from the 32 bytes that even an
// empty file hashes to. A file that vanished therefore counts as changed when compared with a hash
// taken earlier.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The statement has to select hex(...) of a single row, because the shell prints text and several
// rows would run together into one value. QByteArray::fromHex skips characters that are no hex
// digits, such as a line end, and a NULL column comes back as an empty array.
QByteArray blobColumn(const QString &database, const QString &sql)
{
    return QByteArray::fromHex(sqlite3(database, sql).toLatin1());
}

// Googletest creates a new fixture object for each test, so every test starts with an empty
// directory of its own, which QTemporaryDir removes at the end. The paths are built from the
// convertor's own file names, so the tests look where it reads and writes.
class V8ConversionTest : public ::testing::Test
{
protected:
    QString v8Path() const { return m_dir.filePath(V8ToV9DatabaseConvertor::v8FileName()); }
    QString v9Path() const { return m_dir.filePath(V8ToV9DatabaseConvertor::v9FileName()); }
    QString temporaryPath() const { return V8ToV9DatabaseConvertor::temporaryFilePath(v9Path()); }

    // True means that nothing failed, not that a file was converted: it is also the result when
    // there is no old file or the new one exists already. Each call uses a new convertor, so
    // nothing is carried over in the object between two attempts.
    bool convert() { return V8ToV9DatabaseConvertor().tryToConvertIfNotExists(m_dir.path()); }

    QTemporaryDir m_dir;
};

TEST_F(V8ConversionTest, FullDatabaseConvertsRowByRow)
{
    makeV8Database(v8Path(), QStringLiteral("full"));
    // Has to be taken before the conversion, as it is the reference for the check that the old
    // file keeps its bytes.
    const QByteArray v8Before = fileHash(v8Path());
    LogCapture capture;
    ASSERT_TRUE(convert());

    // Files: the old one untouched, the new one in place, nothing temporary left, no connection registered.
    EXPECT_EQ(fileHash(v8Path()), v8Before);
    EXPECT_TRUE(QFileInfo::exists(v9Path()));
    EXPECT_FALSE(QFileInfo::exists(temporaryPath()));
    // Qt keeps named connections in a list for the whole process, so one left behind by the
    // conversion would still be listed here after the convertor object is gone.
    EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty());

    // The schema is the shared one, table by table.
    QStringList expectedSchema;
    // The loop variable is a copy because replace() changes the string in place. SQLite stores a
    // CREATE TABLE statement without IF NOT EXISTS and the shell ends each one with a semicolon,
    // so the expected text is brought into that form. The statements are compared as one string,
    // so their order counts as well.
    for (QString statement : StorageSchema::conversionCreateTableStatements())
        expectedSchema << statement.replace(QStringLiteral(" IF NOT EXISTS"), QString()) + QLatin1Char(';');
    EXPECT_EQ(sqlite3(v9Path(), QStringLiteral(".schema")), expectedSchema.join(QLatin1Char('\n')));
    EXPECT_EQ(sqlite3(v9Path(), QStringLiteral("PRAGMA foreign_key_check")), QString());

    const QList<QPair<QString, int>> counts = {
        {QStringLiteral("ID_COUNTER"), 2}, {QStringLiteral("ROOM"), 2}, {QStringLiteral("USER"), 3},
        {QStringLiteral("USER_TO_ROOM_RELATION"), 3}, {QStringLiteral("USER_PICTURE"), 1},
        {QStringLiteral("TEXT_MESSAGE"), 5}, {QStringLiteral("ATTACHMENT"), 2},
        {QStringLiteral("ATTACHMENT_DOWNLOAD_TASK"), 1}, {QStringLiteral("ATTACHMENT_UPLOAD_TASK"), 1},
        {QStringLiteral("LOCAL_DATA_ITEM"), 1}, {QStringLiteral("SERVER_PROPERTY"), 1}};
    for (const auto &[table, count] : counts)
        EXPECT_EQ(sqlite3(v9Path(), QStringLiteral("SELECT count(*) FROM ") + table), QString::number(count)) << table.toStdString();

    // Copied tables keep their bytes; rooms and pictures get their last change as creation time and no properties.
    EXPECT_EQ(sqlite3(v9Path(), QStringLiteral("SELECT ENTITY_TYPE, NEXT_ENTITY_ID FROM ID_COUNTER")),
              QStringLiteral("1|100\n2|200"));
    // Comparing in hex makes every byte count: the value starts with a zero byte and ends with FF,
    // neither of which would come through reliably as printed text.
    EXPECT_EQ(sqlite3(v9Path(), QStringLiteral("SELECT hex(DATA), DATA_TYPE FROM LOCAL_DATA_ITEM")),
              QStringLiteral("006C6F63616CFF|7"));
    EXPECT_EQ(sqlite3(v9Path(), QStringLiteral("SELECT TYPE, hex(DATA) FROM SERVER_PROPERTY")),
              QStringLiteral("3|0170726F7065727479"));
    EXPECT_EQ(sqlite3(v9Path(), QStringLiteral("SELECT ATTACHMENT_ID, FILE_PATH_NAME, STATE FROM ATTACHMENT_DOWNLOAD_TASK "
                                               "UNION ALL SELECT ATTACHMENT_ID, FILE_PATH_NAME, STATE FROM ATTACHMENT_UPLOAD_TASK")),
              QStringLiteral("500|/tmp/a.txt|1\n501|/tmp/b.png|2"));
    // quote() prints NULL for a missing name and quotes around a present one; without it the shell
    // would print a missing and an empty name alike. The two time columns are equal because both
    // are filled from the single time of the old row.
    EXPECT_EQ(sqlite3(v9Path(), QStringLiteral("SELECT ROOM_ID, ROOM_TYPE, quote(ROOM_NAME), PROPERTIES IS NULL, "
                                               "CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS FROM ROOM")),
              QStringLiteral("10|1|'General'|1|1000|1000\n11|0|NULL|1|1100|1100"));
    EXPECT_EQ(sqlite3(v9Path(), QStringLiteral("SELECT USER_ID, hex(IMAGE_DATA), PROPERTIES IS NULL, CREATED_UTC_MILLIS, "
                                               "LAST_MODIFIED_UTC_MILLIS FROM USER_PICTURE")),
              QStringLiteral("1|89504E472D6279746573|1|3000|3000"));

    // Users: the administrator bit, times, and the decoded profile.
    EXPECT_EQ(sqlite3(v9Path(), QStringLiteral("SELECT USER_ID, USER_NAME, PASSWORD_HASH, ACCOUNT_STATUS, IS_ADMIN, "
                                               "CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS FROM USER")),
              QStringLiteral("1|ada|hash-ada|0|1|2000|2000\n2|bob|hash-bob|1|0|2100|2100\n3|cyd|hash-cyd|0|0|2200|2200"));
    // The properties are read back through the same class that defines the record, so this checks
    // the stored form and the decoding of the old profile together.
    const UserProperties ada = UserProperties::fromByteArray(
        blobColumn(v9Path(), QStringLiteral("SELECT hex(PROPERTIES) FROM USER WHERE USER_ID = 1")));
    EXPECT_EQ(ada.firstName(), QStringLiteral("Ada"));
    EXPECT_EQ(ada.jobDepartment(), QStringLiteral("R&D"));
    EXPECT_EQ(ada.dateOfBirth(), QDate(2000, 1, 1));
    EXPECT_EQ(ada.emailAddresses(), QStringList{QStringLiteral("ada@example.com")});
    EXPECT_EQ(ada.phoneNumbers(), (QStringList{QStringLiteral("+1 555"), QStringLiteral("+1 556")}));
    const UserProperties bob = UserProperties::fromByteArray(
        blobColumn(v9Path(), QStringLiteral("SELECT hex(PROPERTIES) FROM USER WHERE USER_ID = 2")));
    EXPECT_EQ(bob.firstName(), QStringLiteral("Bob")); // the damaged fields around it are skipped
    EXPECT_TRUE(bob.lastName().isEmpty());
    const UserProperties cyd = UserProperties::fromByteArray(
        blobColumn(v9Path(), QStringLiteral("SELECT hex(PROPERTIES) FROM USER WHERE USER_ID = 3")));
    // The single empty address that the profile decoder yields when there is no email survives
    // being stored and read back; it does not turn into an empty list.
    EXPECT_EQ(cyd.emailAddresses(), QStringList{QString()});

    // Memberships: bit 0 moderator, 1 archived, 2 pinned, 3 muted.
    struct Flags {
        int userId;
        bool moderator, archived, pinned, muted;
    };
    // The flags stand in bit order, lowest first. The expectation for user 1, moderator and
    // pinned, matches bits 0 and 2, or the value 5; user 3 with all four matches 15. Mixed and
    // uniform rows together would reveal two swapped bits.
    for (const Flags &expected : {Flags{1, true, false, true, false}, Flags{2, false, false, false, false},
                                  Flags{3, true, true, true, true}}) {
        const UserToRoomRelationProperties relation = UserToRoomRelationProperties::fromByteArray(blobColumn(
            v9Path(), QStringLiteral("SELECT hex(PROPERTIES) FROM USER_TO_ROOM_RELATION WHERE USER_ID = %1").arg(expected.userId)));
        EXPECT_EQ(relation.isModerator(), expected.moderator) << expected.userId;
        EXPECT_EQ(relation.isArchived(), expected.archived) << expected.userId;
        EXPECT_EQ(relation.isPinned(), expected.pinned) << expected.userId;
        EXPECT_EQ(relation.isNotificationsMuted(), expected.muted) << expected.userId;
    }

    // Messages: markup 5 becomes plain, metadata becomes type and properties, damaged metadata only loses itself.
    EXPECT_EQ(sqlite3(v9Path(), QStringLiteral("SELECT TEXT_MESSAGE_ID, USER_ID, ROOM_ID, PARENT_TEXT_MESSAGE_ID, "
                                               "TEXT_MESSAGE_TYPE, TEXT_MARKUP_TYPE, quote(TEXT_MESSAGE_TEXT), "
                                               "CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS FROM TEXT_MESSAGE")),
              QStringLiteral("100|1|10|0|0|1|'hello'|4000|4001\n"
                             "101|2|10|100|256|3|'**issue**'|4100|4101\n"
                             "102|1|10|0|512|2|'<b>meet</b>'|4200|4201\n"
                             "103|3|11|0|0|1|'broken'|4300|4301\n"
                             "104|3|11|0|0|4|NULL|4400|4401"));
    // Reads the properties of one message by its id. The query matches a single row, as blobColumn
    // needs.
    const auto messageProperties = [&](int id) {
        return TextMessageProperties::fromByteArray(blobColumn(
            v9Path(), QStringLiteral("SELECT hex(PROPERTIES) FROM TEXT_MESSAGE WHERE TEXT_MESSAGE_ID = %1").arg(id)));
    };
    TextMessageProperties plain;
    plain.setPriority(TextMessagePriority(TextMessagePriority::High));
    // The whole object is compared, so the message must carry its priority and no other property
    // besides.
    EXPECT_EQ(messageProperties(100), plain);
    const TextMessageProperties issue = messageProperties(101);
    EXPECT_EQ(issue.issueType(), IssueType(IssueType::Bug));
    EXPECT_EQ(issue.issueAssignees(), FlatSet<qint64>({42}));
    const TextMessageProperties meeting = messageProperties(102);
    EXPECT_EQ(meeting.dateTimeDuration(), DateTimeDuration(1700000100000, 3600000));
    EXPECT_EQ(meeting.lastEditedUtcMillis(), 1700000000123);
    // The old value may hold several pairs of user id and time in a row; here both must arrive,
    // not just the first.
    EXPECT_EQ(meeting.textMessageReadTimestamps(), TextMessageReadTimestamps({{2, 1700000000500}, {3, 1700000000600}}));
    EXPECT_EQ(messageProperties(103).priority(), TextMessagePriority(TextMessagePriority::Critical));

    // Attachments: the thumbnail flag moves into the properties, FILE_METADATA is dropped.
    EXPECT_EQ(sqlite3(v9Path(), QStringLiteral("SELECT ATTACHMENT_ID, TEXT_MESSAGE_ID, ROOM_ID, ATTACHMENT_STATE, FILE_NAME, "
                                               "FILE_SIZE, quote(FILE_CHECKSUM), CREATED_UTC_MILLIS, "
                                               "LAST_MODIFIED_UTC_MILLIS FROM ATTACHMENT")),
              QStringLiteral("500|100|10|2|a.txt|12|X'0102'|5000|5000\n501|102|10|1|b.png|34|NULL|5100|5100"));
    // One attachment without and one with a thumbnail are checked, so a flag that is always
    // written with the same value would fail on one of them.
    EXPECT_FALSE(AttachmentProperties::fromByteArray(blobColumn(
        v9Path(), QStringLiteral("SELECT hex(PROPERTIES) FROM ATTACHMENT WHERE ATTACHMENT_ID = 500"))).hasThumbnail());
    EXPECT_TRUE(AttachmentProperties::fromByteArray(blobColumn(
        v9Path(), QStringLiteral("SELECT hex(PROPERTIES) FROM ATTACHMENT WHERE ATTACHMENT_ID = 501"))).hasThumbnail());

    // The debug lines frame the run and every table.
    const QStringList debug = capture.messages(QtDebugMsg);
    // Stops the test at this point if nothing was logged, because first() and last() must not be
    // called on an empty list.
    ASSERT_FALSE(debug.isEmpty());
    EXPECT_EQ(debug.first(), QStringLiteral("Start converting database from v8 to v9..."));
    EXPECT_TRUE(debug.contains(QStringLiteral("    Converting USER_TO_ROOM_RELATION table...")));
    EXPECT_TRUE(debug.last().startsWith(QStringLiteral("Done converting database. (")));
    // This looks for one warning among others instead of comparing the full list, since the
    // damaged profile fields of user 2 are reported as warnings too.
    EXPECT_TRUE(capture.contains(QtWarningMsg, QStringLiteral("Incorrect serialized message metadata data")));
}

// With no rows to convert, the log consists of the progress lines alone, which allows comparing it
// completely. The new file still has to contain all eleven tables.
TEST_F(V8ConversionTest, EmptyTablesGiveEmptyTables)
{
    makeV8Database(v8Path(), QStringLiteral("empty"));
    LogCapture capture;
    ASSERT_TRUE(convert());
    EXPECT_EQ(sqlite3(v9Path(), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'")),
              QStringLiteral("11"));
    EXPECT_EQ(sqlite3(v9Path(), QStringLiteral("SELECT count(*) FROM TEXT_MESSAGE")), QStringLiteral("0"));

    // Every step logs its start and its end with the time taken, and nothing else is said.
    QStringList expected = {QStringLiteral("Start converting database from v8 to v9..."),
                            QStringLiteral("  Creating tables..."), QStringLiteral("  Done creating tables. (# ms)"),
                            QStringLiteral("  Converting tables...")};
    // The order of the names is part of the check, because the log is compared line by line; a
    // change in the order in which the convertor handles the tables has to be repeated here.
    for (const char *table : {"ID_COUNTER", "ROOM", "USER", "USER_TO_ROOM_RELATION", "USER_PICTURE", "TEXT_MESSAGE",
                              "ATTACHMENT", "ATTACHMENT_DOWNLOAD_TASK", "ATTACHMENT_UPLOAD_TASK", "LOCAL_DATA_ITEM",
                              "SERVER_PROPERTY"}) {
        expected << QStringLiteral("    Converting %1 table...").arg(QLatin1String(table))
                 << QStringLiteral("    Done converting %1 table. (# ms)").arg(QLatin1String(table));
    }
    expected << QStringLiteral("  Done converting tables. (# ms)") << QStringLiteral("Done converting database. (# ms)");
    // Durations differ from run to run, so a trailing "(12 ms)" becomes "(# ms)" before the
    // comparison. The anchor at the end limits this to the time that closes a line.
    const QRegularExpression milliseconds(QStringLiteral("\\(\\d+ ms\\)$"));
    QStringList logged;
    // The captured lines are const and replace() works in place, so each text is copied first.
    for (const LogCapture::Line &line : capture.lines())
        logged << QString(line.text).replace(milliseconds, QStringLiteral("(# ms)"));
    EXPECT_EQ(logged, expected);
}

TEST_F(V8ConversionTest, NothingToConvert)
{
    // No storage directory, no version 8 file: nothing happens and nothing is logged.
    {
        LogCapture capture;
        EXPECT_TRUE(V8ToV9DatabaseConvertor().tryToConvertIfNotExists(m_dir.filePath(QStringLiteral("missing"))));
        // Here the directory exists but is empty. The check of its entries below shows that the
        // attempt creates no file, not even a temporary one.
        EXPECT_TRUE(convert());
        EXPECT_TRUE(capture.lines().isEmpty());
        EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
    }
    // Both files: neither is touched.
    makeV8Database(v8Path(), QStringLiteral("full"));
    {
        // The content is plain text and no database, so the convertor has to decide by the
        // existence of the file alone. The inner block closes the file, which writes its buffer
        // out before the hash is taken.
        QFile v9(v9Path());
        ASSERT_TRUE(v9.open(QIODevice::WriteOnly));
        v9.write("version 9");
    }
    const QByteArray v8Before = fileHash(v8Path());
    const QByteArray v9Before = fileHash(v9Path());
    EXPECT_TRUE(convert());
    EXPECT_EQ(fileHash(v8Path()), v8Before);
    EXPECT_EQ(fileHash(v9Path()), v9Before);
}

// Each of the first three databases breaks a different constraint of the new schema: a foreign
// key, a NOT NULL column and a unique name. A failure must be reported with the text of the
// database driver, and it must leave the directory without a new or a temporary file, whatever
// stage it was reached in.
TEST_F(V8ConversionTest, BrokenDatabasesFailWithoutLeavingAVersion9File)
{
    struct Case {
        QString scenario; // empty: a file that is not a database
        QString driverText;
    };
    const QList<Case> cases = {
        {QStringLiteral("orphan-message"), QStringLiteral("FOREIGN KEY constraint failed")},
        {QStringLiteral("null-password"), QStringLiteral("NOT NULL constraint failed: USER.PASSWORD_HASH")},
        {QStringLiteral("duplicate-name"), QStringLiteral("UNIQUE constraint failed: USER.USER_NAME")},
        {QString(), QStringLiteral("file is not a database")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario.toStdString());
        // The cases share one directory, so the old file of the previous case has to go before the
        // next one is built at the same path.
        QFile::remove(v8Path());
        if (c.scenario.isEmpty()) {
            QFile file(v8Path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // An SQLite file starts with a fixed header text, which a block of x characters lacks,
            // so the failure comes from reading the old file and not from a constraint.
            file.write(QByteArray(4096, 'x'));
        } else {
            makeV8Database(v8Path(), c.scenario);
        }
        // A leftover of a killed conversion does not stand in the way.
        {
            // Written once per case, ahead of both attempts: the first attempt meets this
            // leftover, the second the state that the first one left behind.
            QFile leftover(temporaryPath());
            ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
            leftover.write("partial");
        }
        for (int attempt = 0; attempt < 2; ++attempt) { // every start tries again
            LogCapture capture;
            EXPECT_FALSE(convert());
            EXPECT_TRUE(capture.contains(QtCriticalMsg, QStringLiteral("Database conversion failed:")));
            EXPECT_TRUE(capture.contains(QtCriticalMsg, c.driverText)) << capture.messages(QtCriticalMsg).join('\n').toStdString();
            // The absence of the new file is what makes the second attempt meaningful. If a failed
            // run left one, the next call would take the conversion for done and return true.
            EXPECT_FALSE(QFileInfo::exists(v9Path()));
            EXPECT_FALSE(QFileInfo::exists(temporaryPath()));
            EXPECT_TRUE(QSqlDatabase::connectionNames().isEmpty());
        }
    }
}

// Runs two real server processes on one storage directory. Port 0 lets the system pick a free port
// for each of them, so they cannot collide on the address and the lock on the database is what
// decides between them.
TEST_F(V8ConversionTest, TwoServersConvertOnceAndNeverTogether)
{
    makeV8Database(v8Path(), QStringLiteral("many"));
    const QStringList arguments = QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                              QStringLiteral("--storage-dir"), m_dir.path()}
        + testCertificateArguments();
    // Started together: one takes the lock, converts and serves until it is stopped; the other finds the lock taken
    // and ends without touching the database.
    ServerProcess first(arguments);
    ServerProcess second(arguments);
    // Waits until one of the two has ended, since it is not known in advance which one gets the
    // lock. The pointers below are set by who is still running: if that is the first server, the
    // second was refused, and otherwise the first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.isRunning() || !second.isRunning(); }, waitCeilingMs(120000)));
    ServerProcess *refused = first.isRunning() ? &second : &first;
    ServerProcess *serving = refused == &first ? &second : &first;
    const ProcessResult refusedResult = refused->waitForEnd();
    EXPECT_EQ(refusedResult.exitCode, 1);
    EXPECT_TRUE(refusedResult.standardError.contains(QStringLiteral("Database is locked by another process.")))
        << refusedResult.output().toStdString();
    // The refused server must not even have announced a conversion, so the lock has to be taken
    // before the convertor starts.
    EXPECT_FALSE(refusedResult.output().contains(QStringLiteral("Start converting database from v8 to v9...")));

    // The stop signal has to wait for this line, which tells that the server has opened its
    // database; sent earlier, it could arrive in the middle of the conversion.
    ASSERT_TRUE(serving->waitForOutput(QStringLiteral("Using existing database:"), 120000))
        << serving->output().toStdString();
    const ProcessResult servingResult = serving->stop(SIGTERM);
    // An exit code of 0 shows that the server handled SIGTERM and ended by itself, instead of
    // being killed by the signal.
    EXPECT_EQ(servingResult.exitCode, 0) << servingResult.output().toStdString();
    EXPECT_TRUE(servingResult.output().contains(QStringLiteral("Start converting database from v8 to v9...")));
    // All messages of the scenario must be there after the server has ended, so the count is taken
    // from the finished file and not while a process still uses it.
    EXPECT_EQ(sqlite3(v9Path(), QStringLiteral("SELECT count(*) FROM TEXT_MESSAGE")), QStringLiteral("20000"));
    EXPECT_EQ(sqlite3(v9Path(), QStringLiteral("PRAGMA foreign_key_check")), QString());
    EXPECT_FALSE(QFileInfo::exists(temporaryPath()));
}

} // namespace
