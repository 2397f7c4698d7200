#include "user_picture_dao_impl.h"

#include "dao_context.h"
#include "dao_util.h"
#include "sqlite_statement_cursor.h"
#include "storage_schema.h"

namespace storage_impl {

namespace {
const char kInsertOrReplace[] = "INSERT OR REPLACE INTO USER_PICTURE (USER_ID, IMAGE_DATA, PROPERTIES, "
                                "CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS) VALUES (?, ?, ?, ?, ?)";
const char kDeleteById[] = "DELETE FROM USER_PICTURE WHERE USER_ID = ?";
const char kSelectById[] = "SELECT * FROM USER_PICTURE WHERE USER_ID = ?";
const char kSelectLastModified[] = "SELECT LAST_MODIFIED_UTC_MILLIS FROM USER_PICTURE WHERE USER_ID = ?";
const char kSelectCount[] = "SELECT COUNT (*) FROM USER_PICTURE";
} // namespace

UserPictureDaoImpl::UserPictureDaoImpl(DaoContext *context)
    : m_context(context)
{
    m_context->exec(StorageSchema::kCreateUserPictureTable);
}

void UserPictureDaoImpl::insertOrReplaceUserPicture(const UserPicture &userPicture)
{
    SQLiteStatementCursor cursor(m_context->statement(kInsertOrReplace));
    cursor.bindNextInt64(userPicture.userId());
    cursor.bindNextByteArray(userPicture.imageData());
    cursor.bindNextByteArray(userPicture.properties().toByteArray());
    cursor.bindNextInt64(userPicture.createdUtcMillis());
    cursor.bindNextInt64(userPicture.lastModifiedUtcMillis());
    cursor.exec();
}

void UserPictureDaoImpl::deleteUserPictureByUserId(qint64 userId)
{
    SQLiteStatementCursor cursor(m_context->statement(kDeleteById));
    cursor.bindNextInt64(userId);
    cursor.exec();
}

UserPicture UserPictureDaoImpl::selectUserPictureByUserId(qint64 userId)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectById));
    cursor.bindNextInt64(userId);
    if (!cursor.nextRow())
        return UserPicture();
    const qint64 id = cursor.readNextInt64();
    const QByteArray imageData = cursor.readNextByteArray();
    cursor.readNextByteArray(); // the properties record carries no data
    const qint64 createdUtcMillis = cursor.readNextInt64();
    const qint64 lastModifiedUtcMillis = cursor.readNextInt64();
    return UserPicture(id, imageData, UserPictureProperties(), createdUtcMillis, lastModifiedUtcMillis);
}

QByteArray UserPictureDaoImpl::selectUserPicturesChecksumByUserIds(const QList<qint64> &userIds)
{
    return DaoUtil::idAndLastModifiedChecksum(
        m_context, QStringLiteral("SELECT USER_ID, LAST_MODIFIED_UTC_MILLIS FROM USER_PICTURE WHERE USER_ID IN (")
                       + DaoUtil::joinIds(userIds) + QStringLiteral(") ORDER BY USER_ID ASC"));
}

qint64 UserPictureDaoImpl::selectUserPictureLastModifiedByUserId(qint64 userId)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectLastModified));
    cursor.bindNextInt64(userId);
    return cursor.nextRow() ? cursor.readNextInt64() : -1;
}

qint64 UserPictureDaoImpl::selectUserPictureCount()
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectCount));
    return cursor.nextRow() ? cursor.readNextInt64() : 0;
}

} // namespace storage_impl
