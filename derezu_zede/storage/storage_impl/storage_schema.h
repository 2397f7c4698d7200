#pragma once

#include <QStringList>

// The CREATE TABLE statements of the version 9 database, the one place that defines them. The storage runs
// them when it opens a database; the conversion of a version 8 database creates its tables with the same
// texts, so both produce the identical schema.
class StorageSchema
{
public:
    static const char kCreateIdCounterTable[];
    static const char kCreateUserTable[];
    static const char kCreateUserPictureTable[];
    static const char kCreateRoomTable[];
    static const char kCreateRoomPictureTable[];
    static const char kCreateUserToRoomRelationTable[];
    static const char kCreateTextMessageTable[];
    static const char kCreateAttachmentTable[];
    static const char kCreateAttachmentUploadTaskTable[];
    static const char kCreateAttachmentDownloadTaskTable[];
    static const char kCreateLocalDataItemTable[];
    static const char kCreateServerPropertyTable[];
    static const char kCreateUserSessionSnapshotTable[];

    // The eleven tables that the conversion of a version 8 database creates, in its order (ID_COUNTER, ROOM,
    // USER, USER_TO_ROOM_RELATION, USER_PICTURE, TEXT_MESSAGE, ATTACHMENT, ATTACHMENT_DOWNLOAD_TASK,
    // ATTACHMENT_UPLOAD_TASK, LOCAL_DATA_ITEM, SERVER_PROPERTY). ROOM_PICTURE and USER_SESSION_SNAPSHOT are
    // added by the storage when it opens the converted file; no index is created here.
    static QStringList conversionCreateTableStatements();
};
