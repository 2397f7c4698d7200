// Converting a version 8 database: by default 1,000 users, 100 rooms and 100,000 messages; with
// TESMAR_BENCH_FULL_CONVERSION=1 set, 10,000 users, 1,000 rooms and 1,000,000 messages. Reports the wall time
// of the conversion and the peak resident memory of the process.
#include "arg_list.h"
#include "v8_to_v9_database_convertor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <stdexcept>

namespace {

// Builds a synthetic version 8 database through SQLite's C interface and times one conversion of
// it. The chosen row counts steer the writer and are reported as counters beside the result. The
// writer fills rooms, users, room relations and messages inside one transaction, binding blobs
// packed with ArgList into user and message rows, and closes the file before the convertor runs on
// its directory. The writing happens with the clock paused.
struct Size {
    int users;
    int rooms;
    int messages;
};

Size benchmarkSize()
{
    // An unset or non-numeric variable reads as 0, so only the number 1 picks the large size; 2 or
    // "true" gives the small one.
    if (qEnvironmentVariableIntValue("TESMAR_BENCH_FULL_CONVERSION") == 1)
        return {10000, 1000, 1000000};
    return {1000, 100, 100000};
}

// Takes several statements separated by semicolons; SQLite stops at the first that fails, and its
// message becomes the exception text.
void exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// Packs lists inside a list: each field is serialised on its own, key before value, and enters the
// outer list as a byte array. Keys 1 to 5 carry one string each, key 11 a string list with a
// single entry.
QByteArray profileFields(int user)
{
    ArgList fields;
    for (qint16 key = 1; key <= 5; ++key) {
        ArgList field;
        field.appendInt16(key);
        field.appendString(QStringLiteral("field %1 of user %2").arg(key).arg(user));
        fields.appendByteArray(field.toByteArray());
    }
    ArgList emails;
    emails.appendInt16(11);
    emails.appendStringList({QStringLiteral("user%1@example.com").arg(user)});
    fields.appendByteArray(emails.toByteArray());
    return fields.toByteArray();
}

// The values carry no keys, so the order and width of the appends make the layout. Only the
// assignee differs between messages.
QByteArray issueMetadata(qint64 assignee)
{
    ArgList metadata;
    metadata.appendInt8(1);
    metadata.appendInt16(256);
    metadata.appendInt8(4);
    metadata.appendInt8(3);
    metadata.appendInt8(5);
    metadata.appendInt64(assignee);
    return metadata.toByteArray();
}

// Needs at least one user and one room, because references are spread with a modulo by those
// counts.
void writeV8Database(const QString &path, const Size &size)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create the version 8 database");
    // SQLite does not let these two settings change inside a transaction, so they come before
    // BEGIN. The transaction stays open until the final COMMIT, which spares a commit per row.
    // Only rooms, users, their relations and messages get rows; the other tables stay empty.
    exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;"
             "CREATE TABLE ID_COUNTER (ENTITY_TYPE INTEGER PRIMARY KEY, NEXT_ENTITY_ID INTEGER);"
             "CREATE TABLE ROOM (ROOM_ID INTEGER PRIMARY KEY, ROOM_TYPE INTEGER, ROOM_NAME TEXT,"
             " LAST_MODIFIED_UTC_MILLIS INTEGER);"
             "CREATE TABLE USER (USER_ID INTEGER PRIMARY KEY, USER_NAME TEXT, PASSWORD_HASH TEXT,"
             " ACCOUNT_STATUS INTEGER, USER_ROLES INTEGER, PROFILE_FIELDS BLOB, LAST_MODIFIED_UTC_MILLIS INTEGER);"
             "CREATE TABLE USER_TO_ROOM_RELATION (USER_ID INTEGER, ROOM_ID INTEGER, STATE INTEGER);"
             "CREATE TABLE USER_PICTURE (USER_ID INTEGER PRIMARY KEY, USER_PICTURE_DATA BLOB,"
             " LAST_MODIFIED_UTC_MILLIS INTEGER);"
             "CREATE TABLE TEXT_MESSAGE (TEXT_MESSAGE_ID INTEGER PRIMARY KEY, USER_ID INTEGER, ROOM_ID INTEGER,"
             " PARENT_TEXT_MESSAGE_ID INTEGER, CONTENT_TYPE INTEGER, CONTENT BLOB, PRIORITY INTEGER, METADATA BLOB,"
             " CREATED_UTC_MILLIS INTEGER, LAST_MODIFIED_UTC_MILLIS INTEGER);"
             "CREATE TABLE ATTACHMENT (ATTACHMENT_ID INTEGER PRIMARY KEY, TEXT_MESSAGE_ID INTEGER, ROOM_ID INTEGER,"
             " ATTACHMENT_STATE INTEGER, FILE_NAME TEXT, FILE_SIZE INTEGER, FILE_CHECKSUM BLOB, FILE_METADATA BLOB,"
             " HAS_THUMBNAIL INTEGER, LAST_MODIFIED_UTC_MILLIS INTEGER);"
             "CREATE TABLE ATTACHMENT_DOWNLOAD_TASK (ATTACHMENT_ID INTEGER PRIMARY KEY, FILE_PATH_NAME TEXT, STATE INTEGER);"
             "CREATE TABLE ATTACHMENT_UPLOAD_TASK (ATTACHMENT_ID INTEGER PRIMARY KEY, FILE_PATH_NAME TEXT, STATE INTEGER);"
             "CREATE TABLE LOCAL_DATA_ITEM (LOCAL_DATA_ITEM_ID INTEGER PRIMARY KEY, DATA_TYPE INTEGER, DATA BLOB);"
             "CREATE TABLE SERVER_PROPERTY (TYPE INTEGER PRIMARY KEY, DATA BLOB);");

    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO ROOM VALUES (?, 1, ?, 1000)", -1, &statement, nullptr);
    for (int room = 1; room <= size.rooms; ++room) {
        const QByteArray name = "room " + QByteArray::number(room);
        sqlite3_bind_int64(statement, 1, room);
        // SQLITE_TRANSIENT makes SQLite copy the bytes: the array dies at the end of this pass,
        // while the binding stays in the statement.
        sqlite3_bind_text(statement, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_step(statement);
        // A stepped statement must be reset before it takes new bindings. The reset keeps the old
        // values.
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);

    // Parameters count the question marks, not the columns: 3 is USER_ROLES and 4 is
    // PROFILE_FIELDS, since the hash and the status are literals.
    sqlite3_prepare_v2(db, "INSERT INTO USER VALUES (?, ?, 'hash', 0, ?, ?, 2000)", -1, &statement, nullptr);
    for (int user = 1; user <= size.users; ++user) {
        const QByteArray name = "user" + QByteArray::number(user);
        const QByteArray profile = profileFields(user);
        sqlite3_bind_int64(statement, 1, user);
        sqlite3_bind_text(statement, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(statement, 3, user == 1 ? 1 : 0);
        sqlite3_bind_blob(statement, 4, profile.constData(), int(profile.size()), SQLITE_TRANSIENT);
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);

    sqlite3_prepare_v2(db, "INSERT INTO USER_TO_ROOM_RELATION VALUES (?, ?, 5)", -1, &statement, nullptr);
    for (int user = 1; user <= size.users; ++user) {
        sqlite3_bind_int64(statement, 1, user);
        // The result stays within 1 to the room count: with 100 rooms, user 99 lands in room 100
        // and user 100 in room 1.
        sqlite3_bind_int64(statement, 2, 1 + user % size.rooms);
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);

    sqlite3_prepare_v2(db, "INSERT INTO TEXT_MESSAGE VALUES (?, ?, ?, 0, 1, ?, 3, ?, ?, ?)", -1, &statement, nullptr);
    for (int message = 1; message <= size.messages; ++message) {
        const QByteArray content = "message number " + QByteArray::number(message) + " with some ordinary text";
        // Every tenth message carries metadata; with 1,000 users, message 30 gets assignee 30 and
        // message 1010 gets 10.
        const QByteArray metadata = message % 10 == 0 ? issueMetadata(message % size.users) : QByteArray();
        sqlite3_bind_int64(statement, 1, message);
        sqlite3_bind_int64(statement, 2, 1 + message % size.users);
        sqlite3_bind_int64(statement, 3, 1 + message % size.rooms);
        sqlite3_bind_blob(statement, 4, content.constData(), int(content.size()), SQLITE_TRANSIENT);
        // The null must be bound explicitly: bindings survive the reset, so message 11 would
        // otherwise repeat the metadata of message 10.
        if (metadata.isEmpty())
            sqlite3_bind_null(statement, 5);
        else
            sqlite3_bind_blob(statement, 5, metadata.constData(), int(metadata.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 6, 1700000000000 + message);
        sqlite3_bind_int64(statement, 7, 1700000000000 + message);
        sqlite3_step(statement);
        sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    // The rows count only once committed, and sqlite3_close refuses a connection with open
    // statements, hence the finalize after each loop.
    exec(db, "COMMIT;");
    sqlite3_close(db);
}

void BM_ConvertV8Database(benchmark::State &state)
{
    const Size size = benchmarkSize();
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        // The convertor names the file itself, so writer and reader agree on it. The directory is
        // new in each iteration, so no earlier result lies there.
        writeV8Database(dir.filePath(V8ToV9DatabaseConvertor::v8FileName()), size);
        state.ResumeTiming();
        if (!V8ToV9DatabaseConvertor().tryToConvertIfNotExists(dir.path()))
            state.SkipWithError("conversion failed");
    }
    // This is the high-water mark of the whole process, so writing the source database counts too.
    // Linux gives it in kilobytes, which the division turns into megabytes.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["users"] = size.users;
    state.counters["rooms"] = size.rooms;
    state.counters["messages"] = size.messages;
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_ConvertV8Database)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
