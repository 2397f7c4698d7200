// The table steps of the version 8 conversion: every row of a version 8 table is read once and written
// through one prepared insert into its version 9 table.
#include "v8_to_v9_database_convertor.h"

#include "attachment_properties.h"
#include "user_picture.h"
#include "user_to_room_relation_properties.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Logs the start and the end of one table step with its time.
class LogTableCvt
{
public:
    explicit LogTableCvt(const QString &table)
        : m_table(table)
    {
        qDebug().noquote().nospace() << "    Converting " << m_table << " table...";
        m_timer.start();
    }

    // Called by hand rather than from a destructor, so a step left by an exception shows its start
    // line in the log without a "Done" line.
    void end() const
    {
        qDebug().noquote().nospace() << "    Done converting " << m_table << " table." << " (" << m_timer.elapsed()
                                     << " ms)";
    }

private:
    QString m_table;
    QElapsedTimer m_timer;
};

// A blob column that holds no record: a null byte array binds as NULL.
QVariant blobOrNull(const QByteArray &bytes)
{
    return bytes.isEmpty() ? QVariant(QByteArray()) : QVariant(bytes);
}

} // namespace

// The order follows the ids the rows carry: rooms and users come before the relations that name
// both, messages before their attachments, and attachments before the download and upload tasks.
// Foreign keys are switched on for the new database, so a row inserted ahead of the row it refers
// to could be rejected. An exception from one step skips the rest and abandons the whole
// transaction.
void V8ToV9DatabaseConvertor::convertTables()
{
    qDebug("  Converting tables...");
    QElapsedTimer timer;
    timer.start();
    convertIdCounterTable();
    convertRoomTable();
    convertUserTable();
    convertUserToRoomRelationTable();
    convertUserPictureTable();
    convertTextMessageTable();
    convertAttachmentTable();
    convertAttachmentDownloadTaskTable();
    convertAttachmentUploadTaskTable();
    convertLocalDataItemTable();
    convertServerPropertyTable();
    qDebug("  Done converting tables. (%lld ms)", static_cast<long long>(timer.elapsed()));
}

// Both databases use the same table name. The converter reads by position in selectColumns and
// writes by position in insertColumns, so a change to either list must be matched by the indexes
// in the lambda. Names are joined into the SQL as they stand, without quoting, and must therefore
// be plain identifiers.
void V8ToV9DatabaseConvertor::convertTable(const QString &table, const QStringList &selectColumns,
                                           const QStringList &insertColumns, const RowConverter &converter)
{
    LogTableCvt log(table);

    QSqlQuery select(m_v8Database);
    // Forward only: the rows stream through instead of being cached for scrolling back.
    select.setForwardOnly(true);
    if (!select.exec(QLatin1String("SELECT ") + selectColumns.join(QLatin1String(", ")) + QLatin1String(" FROM ")
                     + table))
        throw select.lastError();

    QStringList placeholders;
    // One "?" per target column: three columns give "VALUES (?, ?, ?)".
    for (qsizetype i = 0; i < insertColumns.size(); ++i)
        placeholders << QStringLiteral("?");
    QSqlQuery insert(m_v9Database);
    if (!insert.prepare(QLatin1String("INSERT INTO ") + table + QLatin1String(" (")
                        + insertColumns.join(QLatin1String(", ")) + QLatin1String(") VALUES (")
                        + placeholders.join(QLatin1String(", ")) + QLatin1Char(')')))
        throw insert.lastError();

    // One list serves all rows and is not cleared in between. A converter has to assign each index
    // for each row, or the value of the previous row would be inserted again.
    QVariantList values(insertColumns.size());
    for (;;) {
        const bool hasRow = select.next();
        // next() returns false both at the end and on a read error. Without this check, an error
        // halfway through would look like the last row, and a truncated table would be committed.
        if (select.lastError().isValid())
            throw select.lastError();
        if (!hasRow)
            break;
        converter(select, &values);
        // Binding by position replaces the values of the previous row, so the insert is prepared
        // once and executed per row.
        for (qsizetype i = 0; i < values.size(); ++i)
            insert.bindValue(int(i), values.at(i));
        if (!insert.exec())
            throw insert.lastError();
    }
    log.end();
}

// The same list serves as source and target, so index i means the same column on both sides.
// Values travel as QVariant without being interpreted, which keeps NULL as NULL and blobs byte for
// byte.
void V8ToV9DatabaseConvertor::copyTable(const QString &table, const QStringList &columns)
{
    convertTable(table, columns, columns, [](const QSqlQuery &select, QVariantList *values) {
        for (qsizetype i = 0; i < values->size(); ++i)
            (*values)[i] = select.value(int(i));
    });
}

// The counters can be taken over unchanged because the other steps keep the ids of their rows.
// Renumbering rows anywhere would call for new counters here.
void V8ToV9DatabaseConvertor::convertIdCounterTable()
{
    copyTable(QStringLiteral("ID_COUNTER"), {QStringLiteral("ENTITY_TYPE"), QStringLiteral("NEXT_ENTITY_ID")});
}

// Four columns become six. No creation time is read from the old table, so the last modification
// time (index 3) fills both time columns: a room last modified at 1700000000000 also counts as
// created then. PROPERTIES starts as NULL.
void V8ToV9DatabaseConvertor::convertRoomTable()
{
    convertTable(QStringLiteral("ROOM"),
                 {QStringLiteral("ROOM_ID"), QStringLiteral("ROOM_TYPE"), QStringLiteral("ROOM_NAME"),
                  QStringLiteral("LAST_MODIFIED_UTC_MILLIS")},
                 {QStringLiteral("ROOM_ID"), QStringLiteral("ROOM_TYPE"), QStringLiteral("ROOM_NAME"),
                  QStringLiteral("PROPERTIES"), QStringLiteral("CREATED_UTC_MILLIS"),
                  QStringLiteral("LAST_MODIFIED_UTC_MILLIS")},
                 [](const QSqlQuery &select, QVariantList *values) {
                     (*values)[0] = select.value(0);
                     (*values)[1] = select.value(1);
                     (*values)[2] = select.value(2);
                     (*values)[3] = QVariant(QByteArray());
                     (*values)[4] = select.value(3);
                     (*values)[5] = select.value(3);
                 });
}

// The role bits shrink to one flag: bit 0 of USER_ROLES becomes IS_ADMIN and the other bits are
// dropped. A value of 5 (binary 101) gives 1, a value of 6 (binary 110) gives 0, and NULL reads as
// 0 and gives 0. The profile fields are decoded and stored again as PROPERTIES, and the
// modification time also serves as the creation time.
void V8ToV9DatabaseConvertor::convertUserTable()
{
    convertTable(QStringLiteral("USER"),
                 {QStringLiteral("USER_ID"), QStringLiteral("USER_NAME"), QStringLiteral("PASSWORD_HASH"),
                  QStringLiteral("ACCOUNT_STATUS"), QStringLiteral("USER_ROLES"), QStringLiteral("PROFILE_FIELDS"),
                  QStringLiteral("LAST_MODIFIED_UTC_MILLIS")},
                 {QStringLiteral("USER_ID"), QStringLiteral("USER_NAME"), QStringLiteral("PASSWORD_HASH"),
                  QStringLiteral("ACCOUNT_STATUS"), QStringLiteral("IS_ADMIN"), QStringLiteral("PROPERTIES"),
                  QStringLiteral("CREATED_UTC_MILLIS"), QStringLiteral("LAST_MODIFIED_UTC_MILLIS")},
                 [](const QSqlQuery &select, QVariantList *values) {
                     (*values)[0] = select.value(0);
                     (*values)[1] = select.value(1);
                     (*values)[2] = select.value(2);
                     (*values)[3] = select.value(3);
                     (*values)[4] = (select.value(4).toLongLong() & 1) != 0 ? 1 : 0;
                     (*values)[5] =
                         userPropsFromSerializedProfileFields(select.value(5).toByteArray()).toByteArray();
                     (*values)[6] = select.value(6);
                     (*values)[7] = select.value(6);
                 });
}

void V8ToV9DatabaseConvertor::convertUserToRoomRelationTable()
{
    convertTable(QStringLiteral("USER_TO_ROOM_RELATION"),
                 {QStringLiteral("USER_ID"), QStringLiteral("ROOM_ID"), QStringLiteral("STATE")},
                 {QStringLiteral("USER_ID"), QStringLiteral("ROOM_ID"), QStringLiteral("PROPERTIES")},
                 [](const QSqlQuery &select, QVariantList *values) {
                     // STATE is a bit set that is spread over four separate properties. For
                     // example, 5 (0x1 + 0x4) gives a pinned room with moderator rights, and 10
                     // (0x2 + 0x8) an archived, muted one. NULL reads as 0 and clears all four;
                     // bits above 0x8 are ignored.
                     const int state = select.value(2).toInt();
                     UserToRoomRelationProperties properties;
                     properties.setIsModerator((state & 0x1) != 0);
                     properties.setIsArchived((state & 0x2) != 0);
                     properties.setIsPinned((state & 0x4) != 0);
                     properties.setIsNotificationsMuted((state & 0x8) != 0);
                     (*values)[0] = select.value(0);
                     (*values)[1] = select.value(1);
                     (*values)[2] = properties.toByteArray();
                 });
}

// The picture bytes move to IMAGE_DATA unchanged. There is nothing to derive properties from, so
// default ones are serialized, and blobOrNull stores NULL if that yields no bytes.
void V8ToV9DatabaseConvertor::convertUserPictureTable()
{
    convertTable(QStringLiteral("USER_PICTURE"),
                 {QStringLiteral("USER_ID"), QStringLiteral("USER_PICTURE_DATA"),
                  QStringLiteral("LAST_MODIFIED_UTC_MILLIS")},
                 {QStringLiteral("USER_ID"), QStringLiteral("IMAGE_DATA"), QStringLiteral("PROPERTIES"),
                  QStringLiteral("CREATED_UTC_MILLIS"), QStringLiteral("LAST_MODIFIED_UTC_MILLIS")},
                 [](const QSqlQuery &select, QVariantList *values) {
                     (*values)[0] = select.value(0);
                     (*values)[1] = select.value(1);
                     (*values)[2] = blobOrNull(UserPictureProperties().toByteArray());
                     (*values)[3] = select.value(2);
                     (*values)[4] = select.value(2);
                 });
}

// The old columns do not map one to one here. CONTENT_TYPE supplies just the markup type, while
// the message type comes out of decoding METADATA. PRIORITY loses its own column and moves into
// the serialized properties.
void V8ToV9DatabaseConvertor::convertTextMessageTable()
{
    convertTable(
        QStringLiteral("TEXT_MESSAGE"),
        {QStringLiteral("TEXT_MESSAGE_ID"), QStringLiteral("USER_ID"), QStringLiteral("ROOM_ID"),
         QStringLiteral("PARENT_TEXT_MESSAGE_ID"), QStringLiteral("CONTENT_TYPE"), QStringLiteral("CONTENT"),
         QStringLiteral("PRIORITY"), QStringLiteral("METADATA"), QStringLiteral("CREATED_UTC_MILLIS"),
         QStringLiteral("LAST_MODIFIED_UTC_MILLIS")},
        {QStringLiteral("TEXT_MESSAGE_ID"), QStringLiteral("USER_ID"), QStringLiteral("ROOM_ID"),
         QStringLiteral("PARENT_TEXT_MESSAGE_ID"), QStringLiteral("TEXT_MESSAGE_TYPE"),
         QStringLiteral("TEXT_MARKUP_TYPE"), QStringLiteral("TEXT_MESSAGE_TEXT"), QStringLiteral("PROPERTIES"),
         QStringLiteral("CREATED_UTC_MILLIS"), QStringLiteral("LAST_MODIFIED_UTC_MILLIS")},
        [](const QSqlQuery &select, QVariantList *values) {
            (*values)[0] = select.value(0);
            (*values)[1] = select.value(1);
            (*values)[2] = select.value(2);
            (*values)[3] = select.value(3);

            const int contentType = select.value(4).toInt();
            // HTML, Markdown and code keep their number. Whatever else the column holds, including
            // numbers unknown to this version, is stored as plain text, so no message is lost over
            // its content type.
            const int markupType = (contentType == TextMarkupType::TextHtml || contentType == TextMarkupType::TextMarkdown
                                    || contentType == TextMarkupType::TextCode)
                                       ? contentType
                                       : int(TextMarkupType::TextPlain);

            // A null QString binds as NULL, so the text stays null just when CONTENT itself is
            // NULL. Going through toByteArray() works for a blob and for a text column alike,
            // because QVariant converts a string to UTF-8.
            QString text;
            if (!select.isNull(5)) {
                text = QString::fromUtf8(select.value(5).toByteArray());
                if (text.isNull())
                    text = QStringLiteral(""); // an empty text stays an empty text, not NULL
            }

            // Type and priority are set before the metadata is decoded, since the decoder works on
            // these same objects. A message whose metadata changes nothing is thus stored as
            // Regular with the priority from its column.
            TextMessageType type(TextMessageType::Regular);
            TextMessageProperties properties;
            properties.setPriority(TextMessagePriority::fromInt(select.value(6).toInt()));
            processSerializedTextMessageMetadata(select.value(7).toByteArray(), &type, &properties);

            (*values)[4] = type.toInt();
            (*values)[5] = markupType;
            (*values)[6] = text;
            (*values)[7] = properties.toByteArray();
            (*values)[8] = select.value(8);
            (*values)[9] = select.value(9);
        });
}

void V8ToV9DatabaseConvertor::convertAttachmentTable()
{
    convertTable(QStringLiteral("ATTACHMENT"),
                 {QStringLiteral("ATTACHMENT_ID"), QStringLiteral("TEXT_MESSAGE_ID"), QStringLiteral("ROOM_ID"),
                  QStringLiteral("ATTACHMENT_STATE"), QStringLiteral("FILE_NAME"), QStringLiteral("FILE_SIZE"),
                  QStringLiteral("FILE_CHECKSUM"), QStringLiteral("FILE_METADATA"), QStringLiteral("HAS_THUMBNAIL"),
                  QStringLiteral("LAST_MODIFIED_UTC_MILLIS")},
                 {QStringLiteral("ATTACHMENT_ID"), QStringLiteral("TEXT_MESSAGE_ID"), QStringLiteral("ROOM_ID"),
                  QStringLiteral("ATTACHMENT_STATE"), QStringLiteral("FILE_NAME"), QStringLiteral("FILE_SIZE"),
                  QStringLiteral("FILE_CHECKSUM"), QStringLiteral("PROPERTIES"), QStringLiteral("CREATED_UTC_MILLIS"),
                  QStringLiteral("LAST_MODIFIED_UTC_MILLIS")},
                 [](const QSqlQuery &select, QVariantList *values) {
                     // Both column lists begin with the same seven columns, so these keep their
                     // index. After that they diverge: index 8 becomes the properties and index 9
                     // fills both time columns. Dropping the unused FILE_METADATA from the select
                     // would shift HAS_THUMBNAIL to 7 and the time to 8.
                     for (int i = 0; i < 7; ++i)
                         (*values)[i] = select.value(i);
                     // FILE_METADATA (column 7) has no place in version 9.
                     (*values)[7] = AttachmentProperties(select.value(8).toInt() != 0).toByteArray();
                     (*values)[8] = select.value(9);
                     (*values)[9] = select.value(9);
                 });
}

// Has to run after convertAttachmentTable, whose ids these rows carry. STATE is taken over as the
// stored value, with no translation between versions.
void V8ToV9DatabaseConvertor::convertAttachmentDownloadTaskTable()
{
    copyTable(QStringLiteral("ATTACHMENT_DOWNLOAD_TASK"),
              {QStringLiteral("ATTACHMENT_ID"), QStringLiteral("FILE_PATH_NAME"), QStringLiteral("STATE")});
}

// The same rules hold as for the download tasks: attachments come first, and state and path are
// copied untouched.
void V8ToV9DatabaseConvertor::convertAttachmentUploadTaskTable()
{
    copyTable(QStringLiteral("ATTACHMENT_UPLOAD_TASK"),
              {QStringLiteral("ATTACHMENT_ID"), QStringLiteral("FILE_PATH_NAME"), QStringLiteral("STATE")});
}

// DATA is copied without being decoded, unlike the user profile fields and the message metadata,
// so its format must be readable as it is by whoever loads the new table.
void V8ToV9DatabaseConvertor::convertLocalDataItemTable()
{
    copyTable(QStringLiteral("LOCAL_DATA_ITEM"),
              {QStringLiteral("LOCAL_DATA_ITEM_ID"), QStringLiteral("DATA_TYPE"), QStringLiteral("DATA")});
}

// TYPE and DATA are likewise passed on undecoded.
void V8ToV9DatabaseConvertor::convertServerPropertyTable()
{
    copyTable(QStringLiteral("SERVER_PROPERTY"), {QStringLiteral("TYPE"), QStringLiteral("DATA")});
}
