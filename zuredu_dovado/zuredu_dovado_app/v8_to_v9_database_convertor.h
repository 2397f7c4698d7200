#pragma once

#include "entity_enumerations.h"
#include "text_message_properties.h"
#include "user_properties.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

class QSqlQuery;

// Turns the version 8 database of a storage directory ("zuredu_dovado_database_v8.db") into the version 9
// one ("zuredu_dovado_database_v9.db"), once, at start-up. The version 8 file is only read. The new database
// is written into a temporary file beside its final name, in one transaction, and takes that name only after
// the commit: a failed conversion leaves no version 9 file behind, so the next start tries again.
class V8ToV9DatabaseConvertor
{
public:
    V8ToV9DatabaseConvertor() = default;
    ~V8ToV9DatabaseConvertor();
    V8ToV9DatabaseConvertor(const V8ToV9DatabaseConvertor &) = delete;
    V8ToV9DatabaseConvertor &operator=(const V8ToV9DatabaseConvertor &) = delete;

    // True when there was nothing to convert or the conversion succeeded. The caller holds the database's
    // lock file (DatabaseLock) for the whole call, so that no two processes convert at once.
    bool tryToConvertIfNotExists(const QString &storageDir);

    static QString v8FileName() { return QStringLiteral("zuredu_dovado_database_v8.db"); }
    static QString v9FileName() { return QStringLiteral("zuredu_dovado_database_v9.db"); }
    // Where the new database is built until it is complete.
    static QString temporaryFilePath(const QString &v9FilePath) { return v9FilePath + QLatin1String(".converting"); }

    // Decoders of the version 8 records. They never fail: a defect is logged as a warning, the defective
    // entry is skipped and the rest is kept.
    static void processSerializedTextMessageMetadata(const QByteArray &metadata, TextMessageType *type,
                                                     TextMessageProperties *properties);
    static void processSerializedTextMessageMetadataProperties(const QByteArray &data,
                                                               TextMessageProperties *properties);
    static UserProperties userPropsFromSerializedProfileFields(const QByteArray &profileFields);

private:
    using RowConverter = std::function<void(const QSqlQuery &select, QVariantList *values)>;

    void openDatabase(QSqlDatabase *database, const QString &path, bool readOnly);
    void execOnV9(const QString &statement);
    void createTables();
    void convertTables();
    void closeDatabases();

    // One table step: every row of the select, turned into the insert's values by the converter.
    void convertTable(const QString &table, const QStringList &selectColumns, const QStringList &insertColumns,
                      const RowConverter &converter);
    // A table copied column for column.
    void copyTable(const QString &table, const QStringList &columns);

    void convertIdCounterTable();
    void convertRoomTable();
    void convertUserTable();
    void convertUserToRoomRelationTable();
    void convertUserPictureTable();
    void convertTextMessageTable();
    void convertAttachmentTable();
    void convertAttachmentDownloadTaskTable();
    void convertAttachmentUploadTaskTable();
    void convertLocalDataItemTable();
    void convertServerPropertyTable();

    QSqlDatabase m_v8Database;
    QSqlDatabase m_v9Database;
};
