#pragma once

#include "dao_operations.h"
#include "room_picture.h"
#include "storage_schema.h"
#include "user_picture.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cstddef>

class SQLiteDatabase;
class SQLiteStatementCursor;

namespace storage_impl {

class DaoContext;

// The parts joined into one text at compile time: a statement made from a table's names is still a string
// constant of the program, as the statement cache (keyed by its address) requires.
template <std::size_t... N>
constexpr auto joinSql(const char (&...parts)[N])
{
    std::array<char, (N + ...) - sizeof...(N) + 1> joined{};
    auto at = joined.begin();
    ((at = std::copy_n(parts, N - 1, at)), ...);
    return joined;
}

// The names of a picture table: the table, its key column (the owner's id) and the statement that creates it,
// with the owner of a picture.
struct UserPictureTable {
    using Picture = UserPicture;
    static constexpr char kTable[] = "USER_PICTURE";
    static constexpr char kKeyColumn[] = "USER_ID";
    static constexpr const char *kCreateTable = StorageSchema::kCreateUserPictureTable;
    static qint64 ownerId(const UserPicture &picture) { return picture.userId(); }
};

struct RoomPictureTable {
    using Picture = RoomPicture;
    static constexpr char kTable[] = "ROOM_PICTURE";
    static constexpr char kKeyColumn[] = "ROOM_ID";
    static constexpr const char *kCreateTable = StorageSchema::kCreateRoomPictureTable;
    static qint64 ownerId(const RoomPicture &picture) { return picture.roomId(); }
};

// The body shared by the picture tables: one picture per owner, keyed by the owner's id, with the columns
// (owner id, image data, properties, created, last modified). Defined for UserPictureTable and RoomPictureTable.
template <typename Table>
class PictureTable
{
public:
    using Picture = typename Table::Picture;

    // Creates the table when it is missing.
    explicit PictureTable(DaoContext *context);

    void insertOrReplace(const Picture &picture);
    void deleteByOwnerId(qint64 ownerId);
    // The null picture when the owner has none.
    Picture selectByOwnerId(qint64 ownerId);
    // The same on a connection of the caller's, which this does not keep.
    static Picture selectByOwnerIdOn(SQLiteDatabase *connection, qint64 ownerId);
    QByteArray selectChecksumByOwnerIds(const QList<qint64> &ownerIds);
    // The (owner id, last modified) pairs that the checksum covers.
    LastModifiedById selectLastModifiedByOwnerIds(const QList<qint64> &ownerIds);
    // -1 when the owner has no picture.
    qint64 selectLastModifiedByOwnerId(qint64 ownerId);
    qint64 selectCount();

private:
    static constexpr auto kInsertOrReplace =
        joinSql("INSERT OR REPLACE INTO ", Table::kTable, " (", Table::kKeyColumn,
                ", IMAGE_DATA, PROPERTIES, CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS) VALUES (?, ?, ?, ?, ?)");
    static constexpr auto kDeleteById = joinSql("DELETE FROM ", Table::kTable, " WHERE ", Table::kKeyColumn, " = ?");
    static constexpr auto kSelectById = joinSql("SELECT * FROM ", Table::kTable, " WHERE ", Table::kKeyColumn, " = ?");
    // The last-modified column follows the image in a row: read from the table, it is reached only through every
    // page of the image, which then fills the connection's page cache (a megabyte a picture, the whole table for a
    // checksum of all users). The index holds the owner and the time alone, and the times are read from it.
    static constexpr auto kCreateLastModifiedIndex =
        joinSql("CREATE INDEX IF NOT EXISTS IDX_", Table::kTable, "_", Table::kKeyColumn, "_LAST_MODIFIED_UTC_MILLIS ON ",
                Table::kTable, " (", Table::kKeyColumn, ", LAST_MODIFIED_UTC_MILLIS)");
    static constexpr auto kSelectLastModified =
        joinSql("SELECT LAST_MODIFIED_UTC_MILLIS FROM ", Table::kTable, " INDEXED BY IDX_", Table::kTable, "_",
                Table::kKeyColumn, "_LAST_MODIFIED_UTC_MILLIS WHERE ", Table::kKeyColumn, " = ?");
    static constexpr auto kSelectCount = joinSql("SELECT COUNT (*) FROM ", Table::kTable);
    // The checksum and last-modified queries: this head, the joined ids, then ") ORDER BY <key> ASC".
    static constexpr auto kChecksumHead =
        joinSql("SELECT ", Table::kKeyColumn, ", LAST_MODIFIED_UTC_MILLIS FROM ", Table::kTable, " INDEXED BY IDX_",
                Table::kTable, "_", Table::kKeyColumn, "_LAST_MODIFIED_UTC_MILLIS WHERE ", Table::kKeyColumn, " IN (");
    static constexpr auto kChecksumTail = joinSql(") ORDER BY ", Table::kKeyColumn, " ASC");

    static QString idsQuery(const QList<qint64> &ownerIds);
    static Picture readPicture(SQLiteStatementCursor &cursor);

    DaoContext *m_context;
};

// Implements a picture interface's operation (an entry of its operation list) with the table's operation named
// in the entry's last column.
#define TESMAR_PICTURE_TABLE_OPERATION(Result, name, parameters, arguments, tableOperation)                            \
    Result name parameters override                                                                                    \
    {                                                                                                                  \
        return m_table.tableOperation arguments;                                                                       \
    }

} // namespace storage_impl
