/*
 * Gathers from the SQLite file what the load needs to know about its largest rooms. One grouped
 * query picks the rooms, then each gets three samples of ids and a list of member names, pushed in
 * step so that rooms and memberNames share their index. The samples are drawn one after another
 * from a single seeded generator, so their order is part of the result. A DataLayerException on
 * the way empties both lists and leaves its text in *error.
 */
#include "stored_rooms.h"

#include "data_layer_exception.h"
#include "sqlite_database.h"
#include "sqlite_statement_cursor.h"

#include <QFileInfo>

#include <algorithm>
#include <random>

namespace {

constexpr int kActiveUserStatus = 0;

// The statement must have the room id as its one parameter and an integer id as its first column.
std::vector<qint64> readIds(SQLiteDatabase *database, const QString &sql, qint64 roomId)
{
    std::vector<qint64> ids;
    SQLiteStatementCursor cursor(sql, database);
    cursor.bindNextInt64(roomId);
    while (cursor.nextRow())
        ids.push_back(cursor.readNextInt64());
    return ids;
}

// Up to `size` of the values, drawn evenly from all of them (the same draw on every run).
std::vector<qint64> sampleOf(std::vector<qint64> values, int size, std::mt19937_64 &random)
{
    // A list that fits is returned in the order of the query and uses no random numbers. Of 10000
    // ids with size 2000, all are shuffled and the first 2000 kept.
    if (values.size() > size_t(size)) {
        std::shuffle(values.begin(), values.end(), random);
        values.resize(size_t(size));
    }
    return values;
}

} // namespace

StoredRoomsChoice readStoredRooms(const QString &databasePath, int roomCount, int sampleSize, QString *error)
{
    StoredRoomsChoice choice;
    if (!QFileInfo::exists(databasePath)) {
        *error = QStringLiteral("no database at ") + databasePath;
        return choice;
    }
    try {
        SQLiteDatabase database(databasePath);
        {
            SQLiteStatementCursor total(QStringLiteral("SELECT COUNT(*) FROM TEXT_MESSAGE"), &database);
            if (total.nextRow())
                choice.totalMessages = total.readNextInt64();
        }
        // Column 2 is the message count. Rooms without messages do not occur, as the groups are
        // built from the messages.
        SQLiteStatementCursor rooms(QStringLiteral("SELECT ROOM_ID, COUNT(*), MIN(TEXT_MESSAGE_ID), "
                                                   "MAX(TEXT_MESSAGE_ID) FROM TEXT_MESSAGE GROUP BY ROOM_ID "
                                                   "ORDER BY 2 DESC LIMIT ?"),
                                    &database);
        rooms.bindNextInt(roomCount);
        while (rooms.nextRow()) {
            StoredRoom room;
            room.roomId = rooms.readNextInt64();
            room.messageCount = rooms.readNextInt64();
            room.firstTextMessageId = rooms.readNextInt64();
            room.lastTextMessageId = rooms.readNextInt64();
            choice.rooms.push_back(room);
        }
        std::mt19937_64 random(20261213);
        for (StoredRoom &room : choice.rooms) {
            room.topLevelSample = sampleOf(
                readIds(&database,
                        QStringLiteral("SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE WHERE ROOM_ID = ? AND "
                                       "PARENT_TEXT_MESSAGE_ID = 0"),
                        room.roomId),
                sampleSize, random);
            // DISTINCT gives each discussion one entry, so a long one is not picked more often
            // than a short one.
            room.discussionParents = sampleOf(
                readIds(&database,
                        QStringLiteral("SELECT DISTINCT PARENT_TEXT_MESSAGE_ID FROM TEXT_MESSAGE WHERE ROOM_ID = ? "
                                       "AND PARENT_TEXT_MESSAGE_ID > 0"),
                        room.roomId),
                sampleSize, random);
            room.messageSample = sampleOf(
                readIds(&database, QStringLiteral("SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE WHERE ROOM_ID = ?"),
                        room.roomId),
                sampleSize, random);

            QStringList names;
            // Administrators and users of another status are left out. The fixed order makes main
            // choose the same sessions on each run.
            SQLiteStatementCursor members(
                QStringLiteral("SELECT U.USER_NAME FROM USER_TO_ROOM_RELATION R JOIN USER U ON U.USER_ID = R.USER_ID "
                               "WHERE R.ROOM_ID = ? AND U.IS_ADMIN = 0 AND U.ACCOUNT_STATUS = ? ORDER BY U.USER_ID"),
                &database);
            members.bindNextInt64(room.roomId);
            members.bindNextInt(kActiveUserStatus);
            while (members.nextRow())
                names.append(members.readNextString());
            // Pushed even when empty, to keep the index in line with rooms.
            choice.memberNames.push_back(names);
        }
    } catch (const DataLayerException &e) {
        *error = e.toString();
        // Half-filled rooms must not be used; the caller recognises the failure by the empty list.
        choice.rooms.clear();
        choice.memberNames.clear();
    }
    return choice;
}
