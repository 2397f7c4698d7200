/*
 * Decides from the files in the storage directory whether a conversion is due and, if so, runs it:
 * both databases are opened into members that the table steps share, schema and rows are written
 * in one transaction, and a rename publishes the result. A failing SQL call throws its QSqlError
 * up to tryToConvertIfNotExists, which logs it, closes the connections and then deletes the
 * half-built file.
 */
#include "v8_to_v9_database_convertor.h"

#include "storage_schema.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// SQLite names its rollback journal after the database plus "-journal". A journal left by a killed
// run must go too, or SQLite could play it back into a new file of the same name.
void removeFileWithJournal(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QLatin1String("-journal"));
}

} // namespace

V8ToV9DatabaseConvertor::~V8ToV9DatabaseConvertor()
{
    closeDatabases();
}

bool V8ToV9DatabaseConvertor::tryToConvertIfNotExists(const QString &storageDir)
{
    const QDir dir(storageDir);
    if (!dir.exists())
        return true;
    const QString v8Path = dir.absoluteFilePath(v8FileName());
    if (!QFileInfo::exists(v8Path))
        return true;
    const QString v9Path = dir.absoluteFilePath(v9FileName());
    if (QFileInfo::exists(v9Path))
        return true; // a version 9 database is never converted again or overwritten

    // Left behind by a conversion that was killed: the lock the caller holds says nobody else writes it.
    const QString temporaryPath = temporaryFilePath(v9Path);
    removeFileWithJournal(temporaryPath);

    qDebug("Start converting database from v8 to v9...");
    QElapsedTimer timer;
    timer.start();
    QString failure;
    try {
        openDatabase(&m_v8Database, v8Path, true);
        openDatabase(&m_v9Database, temporaryPath, false);
        execOnV9(QStringLiteral("PRAGMA foreign_keys = ON"));
        execOnV9(QStringLiteral("BEGIN TRANSACTION"));
        createTables();
        convertTables();
        execOnV9(QStringLiteral("COMMIT"));
        closeDatabases();
    } catch (const QSqlError &error) {
        qCritical() << "Database conversion failed:" << error.text();
        failure = error.text();
    } catch (...) {
        qCritical() << "Database conversion failed:" << "unspecified error";
        failure = QStringLiteral("unspecified error");
    }
    if (!failure.isEmpty()) {
        closeDatabases();
        removeFileWithJournal(temporaryPath);
        return false;
    }
    // QFile::rename refuses to replace an existing file, so a version 9 database that has appeared
    // meanwhile is kept.
    if (!QFile::rename(temporaryPath, v9Path)) {
        qCritical() << "Database conversion failed:"
                    << QStringLiteral("Cannot rename \"%1\" to \"%2\".").arg(temporaryPath, v9Path);
        removeFileWithJournal(temporaryPath);
        return false;
    }
    qDebug("Done converting database. (%lld ms)", static_cast<long long>(timer.elapsed()));
    return true;
}

// The path doubles as the connection name, which keeps the two connections apart. Connect options
// take effect at open(), so they are set before it.
void V8ToV9DatabaseConvertor::openDatabase(QSqlDatabase *database, const QString &path, bool readOnly)
{
    *database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), path);
    database->setDatabaseName(path);
    if (readOnly)
        database->setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!database->open())
        throw database->lastError();
}

void V8ToV9DatabaseConvertor::execOnV9(const QString &statement)
{
    QSqlQuery query(m_v9Database);
    if (!query.exec(statement))
        throw query.lastError();
}

void V8ToV9DatabaseConvertor::createTables()
{
    qDebug("  Creating tables...");
    QElapsedTimer timer;
    timer.start();
    for (const QString &statement : StorageSchema::conversionCreateTableStatements())
        execOnV9(statement);
    qDebug("  Done creating tables. (%lld ms)", static_cast<long long>(timer.elapsed()));
}

// Can run twice: after the first pass the members hold default objects whose connection name is
// empty, so the removal is skipped. The queries of a failed step are locals, destroyed by
// unwinding before the catch block gets here.
void V8ToV9DatabaseConvertor::closeDatabases()
{
    for (QSqlDatabase *database : {&m_v8Database, &m_v9Database}) {
        const QString connectionName = database->connectionName();
        database->close();
        *database = QSqlDatabase(); // no copy of the connection may stay in use when it is removed
        if (!connectionName.isEmpty())
            QSqlDatabase::removeDatabase(connectionName);
    }
}
