/*
 * Looks at the server from outside its protocol, in two ways. The first parses the kernel's table
 * of IPv4 TCP sockets into a state per client port; the second queries the server's SQLite file,
 * opened read-only, for the load messages and attachments of the given rooms. The two share no
 * state, and each call reads afresh. A table that cannot be opened gives an empty answer, while a
 * database failure leaves readable false and an SQLite message in error.
 */
#include "misbehaving_checks.h"

#include <QFile>
#include <QStringList>

#include <sqlite3.h>

namespace misbehaving_checks {

QHash<quint16, int> serverSocketStates(quint16 serverPort)
{
    QHash<quint16, int> states;
    QFile file(QStringLiteral("/proc/net/tcp"));
    if (!file.open(QIODevice::ReadOnly))
        return states;
    // The file reports no size: it is read to its end, not by lines until atEnd().
    const QList<QByteArray> lines = file.readAll().split('\n');
    // "  sl  local_address rem_address   st ...", addresses as HEXIP:HEXPORT; the first line is the header.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() < 4)
            continue;
        const QByteArray &local = fields.at(1);
        const QByteArray &remote = fields.at(2);
        bool ok = false;
        // Selects the server's own end of each connection: a row with the server's port as the
        // remote one belongs to the client's end and is skipped. Ports are hexadecimal, so
        // "0100007F:1F90" is port 8080.
        if (local.mid(local.indexOf(':') + 1).toUShort(&ok, 16) != serverPort || !ok)
            continue;
        const quint16 clientPort = remote.mid(remote.indexOf(':') + 1).toUShort(&ok, 16);
        if (!ok || clientPort == 0)
            continue; // the listening socket
        states.insert(clientPort, fields.at(3).toInt(&ok, 16));
    }
    return states;
}

StoredMessages readStoredMessages(const QString &databasePath, const QList<qint64> &roomIds)
{
    StoredMessages stored;
    sqlite3 *database = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &database, SQLITE_OPEN_READONLY, nullptr)
        != SQLITE_OK) {
        // SQLite hands out a handle even when opening fails: it carries the message and still has
        // to be closed.
        stored.error = QString::fromUtf8(sqlite3_errmsg(database));
        sqlite3_close(database);
        return stored;
    }
    QStringList ids;
    for (const qint64 id : roomIds)
        ids.append(QString::number(id));
    const QString rooms = ids.join(QLatin1Char(','));
    const auto query = [&](const QString &sql, const auto &row) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(database, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
            stored.error = QString::fromUtf8(sqlite3_errmsg(database));
            return false;
        }
        int result = SQLITE_ROW;
        while ((result = sqlite3_step(statement)) == SQLITE_ROW)
            row(statement);
        sqlite3_finalize(statement);
        // Rows read before a failure stay in stored, so readable has to be looked at before the
        // figures.
        if (result != SQLITE_DONE) {
            stored.error = QString::fromUtf8(sqlite3_errmsg(database));
            return false;
        }
        return true;
    };
    const bool messages = query(
        // The text is kept as a blob of UTF-8.
        QStringLiteral("SELECT ROOM_ID, CAST(TEXT_MESSAGE_TEXT AS TEXT) FROM TEXT_MESSAGE "
                       "WHERE CAST(TEXT_MESSAGE_TEXT AS TEXT) LIKE 'load %' AND ROOM_ID IN (%1)")
            .arg(rooms),
        [&stored](sqlite3_stmt *statement) {
            const QByteArray text(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1)),
                                  sqlite3_column_bytes(statement, 1));
            bool ok = false;
            // "load 42 1700" gives key 42; with no second word value(1) is empty, the conversion
            // fails and the row is skipped.
            const qint64 key = text.split(' ').value(1).toLongLong(&ok);
            if (!ok)
                return;
            stored.roomByKey.insert(key, sqlite3_column_int64(statement, 0));
            // A new key starts from 0, so a message stored twice ends at 2.
            ++stored.countByKey[key];
        });
    const bool attachments = messages
        && query(QStringLiteral("SELECT ATTACHMENT_STATE, COUNT(*) FROM ATTACHMENT WHERE ROOM_ID IN (%1) GROUP BY 1")
                     .arg(rooms),
                 [&stored](sqlite3_stmt *statement) {
                     stored.attachmentsByState.insert(sqlite3_column_int(statement, 0),
                                                      sqlite3_column_int64(statement, 1));
                 });
    stored.readable = messages && attachments;
    sqlite3_close(database);
    return stored;
}

} // namespace misbehaving_checks
