#pragma once

#include <QList>
#include <QString>

// The tables of the version 9 database, one CREATE TABLE IF NOT EXISTS statement each. The one definition
// of the schema: the conversion of a version 8 database creates its eleven tables from here, and the
// storage creates all of them from here, so the two can never drift apart.
class DatabaseSchemaV9
{
public:
    enum class Table {
        IdCounter,
        Room,
        User,
        UserToRoomRelation,
        UserPicture,
        TextMessage,
        Attachment,
        AttachmentDownloadTask,
        AttachmentUploadTask,
        LocalDataItem,
        ServerProperty,
        RoomPicture,
        UserSessionSnapshot,
    };

    static QString tableName(Table table);
    static QString createTableStatement(Table table);

    // The tables a converted database starts with, each after the tables its foreign keys refer to.
    static QList<Table> conversionTables();
};
