/*
 * Supplies the fixed table names and SQL creation statements of the version 9 database, and the
 * ordered list of tables that take part in a conversion. The same enum value selects a table's
 * name and its statement, so a caller can walk a list of tables and ask for both. The name is
 * spelled out separately in each of the two switches and again in the foreign keys that refer to
 * it, so a rename has to reach all of them. Nothing here touches a database or keeps state: the
 * functions only return values.
 */
#include "database_schema_v9.h"

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// table added without a name.
QString DatabaseSchemaV9::tableName(Table table)
{
    switch (table) {
    case Table::IdCounter: return QStringLiteral("ID_COUNTER");
    case Table::Room: return QStringLiteral("ROOM");
    case Table::User: return QStringLiteral("USER");
    case Table::UserToRoomRelation: return QStringLiteral("USER_TO_ROOM_RELATION");
    case Table::UserPicture: return QStringLiteral("USER_PICTURE");
    case Table::TextMessage: return QStringLiteral("TEXT_MESSAGE");
    case Table::Attachment: return QStringLiteral("ATTACHMENT");
    case Table::AttachmentDownloadTask: return QStringLiteral("ATTACHMENT_DOWNLOAD_TASK");
    case Table::AttachmentUploadTask: return QStringLiteral("ATTACHMENT_UPLOAD_TASK");
    case Table::LocalDataItem: return QStringLiteral("LOCAL_DATA_ITEM");
    case Table::ServerProperty: return QStringLiteral("SERVER_PROPERTY");
    case Table::RoomPicture: return QStringLiteral("ROOM_PICTURE");
    case Table::UserSessionSnapshot: return QStringLiteral("USER_SESSION_SNAPSHOT");
    }
    // Reached only by a value that matches no case; the caller gets a null string, not an error.
    return QString();
}

// IF NOT EXISTS makes a statement harmless to repeat, but it also leaves an existing table as it
// is: a column changed here reaches new databases only. Adjacent literals are joined with nothing
// between them, so the space that ends a piece keeps two SQL words apart.
QString DatabaseSchemaV9::createTableStatement(Table table)
{
    switch (table) {
    case Table::IdCounter:
        return QStringLiteral("CREATE TABLE IF NOT EXISTS ID_COUNTER (ENTITY_TYPE INTEGER PRIMARY KEY, "
                              "NEXT_ENTITY_ID INTEGER)");
    case Table::Room:
        return QStringLiteral("CREATE TABLE IF NOT EXISTS ROOM (ROOM_ID INTEGER PRIMARY KEY, ROOM_TYPE INTEGER NOT NULL, "
                              "ROOM_NAME TEXT, PROPERTIES BLOB, CREATED_UTC_MILLIS INTEGER NOT NULL, "
                              "LAST_MODIFIED_UTC_MILLIS INTEGER NOT NULL)");
    // UNIQUE makes the database itself refuse a second account with the same USER_NAME, whatever
    // was checked before the insert.
    case Table::User:
        return QStringLiteral("CREATE TABLE IF NOT EXISTS USER (USER_ID INTEGER PRIMARY KEY, USER_NAME TEXT UNIQUE NOT NULL, "
                              "PASSWORD_HASH TEXT NOT NULL, ACCOUNT_STATUS INTEGER NOT NULL, IS_ADMIN INTEGER NOT NULL, "
                              "PROPERTIES BLOB, CREATED_UTC_MILLIS INTEGER NOT NULL, "
                              "LAST_MODIFIED_UTC_MILLIS INTEGER NOT NULL)");
    // The pair is the key: user 7 can be in rooms 3 and 4, but a second row for (7, 3) is refused.
    case Table::UserToRoomRelation:
        return QStringLiteral("CREATE TABLE IF NOT EXISTS USER_TO_ROOM_RELATION (USER_ID INTEGER NOT NULL, "
                              "ROOM_ID INTEGER NOT NULL, PROPERTIES BLOB, PRIMARY KEY (USER_ID, ROOM_ID), "
                              "FOREIGN KEY (USER_ID) REFERENCES USER (USER_ID), "
                              "FOREIGN KEY (ROOM_ID) REFERENCES ROOM (ROOM_ID))");
    case Table::UserPicture:
        return QStringLiteral("CREATE TABLE IF NOT EXISTS USER_PICTURE (USER_ID INTEGER PRIMARY KEY, IMAGE_DATA BLOB, "
                              "PROPERTIES BLOB, CREATED_UTC_MILLIS INTEGER NOT NULL, "
                              "LAST_MODIFIED_UTC_MILLIS INTEGER NOT NULL, "
                              "FOREIGN KEY (USER_ID) REFERENCES USER (USER_ID))");
    // PARENT_TEXT_MESSAGE_ID must have a value but carries no foreign key, so the schema accepts a
    // number that matches no message.
    case Table::TextMessage:
        return QStringLiteral("CREATE TABLE IF NOT EXISTS TEXT_MESSAGE (TEXT_MESSAGE_ID INTEGER PRIMARY KEY, "
                              "USER_ID INTEGER NOT NULL, ROOM_ID INTEGER NOT NULL, "
                              "PARENT_TEXT_MESSAGE_ID INTEGER NOT NULL, TEXT_MESSAGE_TYPE INTEGER NOT NULL, "
                              "TEXT_MARKUP_TYPE INTEGER NOT NULL, TEXT_MESSAGE_TEXT TEXT, PROPERTIES BLOB, "
                              "CREATED_UTC_MILLIS INTEGER NOT NULL, LAST_MODIFIED_UTC_MILLIS INTEGER NOT NULL, "
                              "FOREIGN KEY (USER_ID) REFERENCES USER (USER_ID), "
                              "FOREIGN KEY (ROOM_ID) REFERENCES ROOM (ROOM_ID))");
    // ROOM_ID is stored beside TEXT_MESSAGE_ID, and the two keys are checked independently: the
    // schema does not ensure that the message belongs to that room.
    case Table::Attachment:
        return QStringLiteral("CREATE TABLE IF NOT EXISTS ATTACHMENT (ATTACHMENT_ID INTEGER PRIMARY KEY, "
                              "TEXT_MESSAGE_ID INTEGER NOT NULL, ROOM_ID INTEGER NOT NULL, "
                              "ATTACHMENT_STATE INTEGER NOT NULL, FILE_NAME TEXT, FILE_SIZE INTEGER NOT NULL, "
                              "FILE_CHECKSUM BLOB, PROPERTIES BLOB, CREATED_UTC_MILLIS INTEGER NOT NULL, "
                              "LAST_MODIFIED_UTC_MILLIS INTEGER NOT NULL, "
                              "FOREIGN KEY (TEXT_MESSAGE_ID) REFERENCES TEXT_MESSAGE (TEXT_MESSAGE_ID), "
                              "FOREIGN KEY (ROOM_ID) REFERENCES ROOM (ROOM_ID))");
    // With the attachment's id as primary key, an attachment has at most one download task; the
    // upload tasks are a separate table, so it can have one of each.
    case Table::AttachmentDownloadTask:
        return QStringLiteral("CREATE TABLE IF NOT EXISTS ATTACHMENT_DOWNLOAD_TASK (ATTACHMENT_ID INTEGER PRIMARY KEY, "
                              "FILE_PATH_NAME TEXT, STATE INTEGER NOT NULL, "
                              "FOREIGN KEY (ATTACHMENT_ID) REFERENCES ATTACHMENT (ATTACHMENT_ID))");
    case Table::AttachmentUploadTask:
        return QStringLiteral("CREATE TABLE IF NOT EXISTS ATTACHMENT_UPLOAD_TASK (ATTACHMENT_ID INTEGER PRIMARY KEY, "
                              "FILE_PATH_NAME TEXT, STATE INTEGER NOT NULL, "
                              "FOREIGN KEY (ATTACHMENT_ID) REFERENCES ATTACHMENT (ATTACHMENT_ID))");
    case Table::LocalDataItem:
        return QStringLiteral("CREATE TABLE IF NOT EXISTS LOCAL_DATA_ITEM (LOCAL_DATA_ITEM_ID INTEGER PRIMARY KEY, "
                              "DATA_TYPE INTEGER NOT NULL, DATA BLOB)");
    // Keyed by TYPE itself, so there is one row per type, whereas LOCAL_DATA_ITEM has its own id
    // and may hold several rows of one DATA_TYPE.
    case Table::ServerProperty:
        return QStringLiteral("CREATE TABLE IF NOT EXISTS SERVER_PROPERTY (TYPE INTEGER PRIMARY KEY, DATA BLOB)");
    case Table::RoomPicture:
        return QStringLiteral("CREATE TABLE IF NOT EXISTS ROOM_PICTURE (ROOM_ID INTEGER PRIMARY KEY, IMAGE_DATA BLOB, "
                              "PROPERTIES BLOB, CREATED_UTC_MILLIS INTEGER NOT NULL, "
                              "LAST_MODIFIED_UTC_MILLIS INTEGER NOT NULL, "
                              "FOREIGN KEY (ROOM_ID) REFERENCES ROOM (ROOM_ID))");
    // The foreign key has no ON DELETE action, so where foreign keys are enforced a user's
    // snapshots must go before the user's row can.
    case Table::UserSessionSnapshot:
        return QStringLiteral("CREATE TABLE IF NOT EXISTS USER_SESSION_SNAPSHOT (USER_SESSION_ID TEXT PRIMARY KEY, "
                              "USER_ID INTEGER NOT NULL, PROPERTIES BLOB NOT NULL, "
                              "LAST_ACCESSED_BY_CLIENT_UTC_MILLIS INTEGER NOT NULL, "
                              "FOREIGN KEY (USER_ID) REFERENCES USER (USER_ID))");
    }
    return QString();
}

// Referenced tables come before those that refer to them: Room and User precede TextMessage, which
// precedes Attachment, which precedes its two task tables. Rows copied in this order find their
// parents already present; keep that when adding a table. RoomPicture and UserSessionSnapshot have
// a name and a statement above but are not in this list, so code that needs the whole schema
// cannot rely on it.
QList<DatabaseSchemaV9::Table> DatabaseSchemaV9::conversionTables()
{
    return {Table::IdCounter,
            Table::Room,
            Table::User,
            Table::UserToRoomRelation,
            Table::UserPicture,
            Table::TextMessage,
            Table::Attachment,
            Table::AttachmentDownloadTask,
            Table::AttachmentUploadTask,
            Table::LocalDataItem,
            Table::ServerProperty};
}
