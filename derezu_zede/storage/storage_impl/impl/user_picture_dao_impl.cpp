/*
 * Answers the user picture operations by passing them to a table helper that knows its rows by an
 * owner id, which is the user id here. The constructor gives the helper the statement that creates
 * the table and the SQL texts for USER_PICTURE; after that each method is a single call that hands
 * back the helper's result.
 */
#include "user_picture_dao_impl.h"

#include "storage_schema.h"

namespace storage_impl {

namespace {
const char kInsertOrReplace[] = "INSERT OR REPLACE INTO USER_PICTURE (USER_ID, IMAGE_DATA, PROPERTIES, "
                                "CREATED_UTC_MILLIS, LAST_MODIFIED_UTC_MILLIS) VALUES (?, ?, ?, ?, ?)";
const char kDeleteById[] = "DELETE FROM USER_PICTURE WHERE USER_ID = ?";
// The star yields the columns in the order of the table's definition, so a change of that order
// changes what a reader by position gets.
const char kSelectById[] = "SELECT * FROM USER_PICTURE WHERE USER_ID = ?";
const char kSelectLastModified[] = "SELECT LAST_MODIFIED_UTC_MILLIS FROM USER_PICTURE WHERE USER_ID = ?";
const char kSelectCount[] = "SELECT COUNT (*) FROM USER_PICTURE";
// Head and tail enclose a list of ids: for 3 and 7 the text ends in IN (3,7) ORDER BY USER_ID ASC.
// The ordering makes the rows independent of the order in which the ids were given.
const char kChecksumHead[] = "SELECT USER_ID, LAST_MODIFIED_UTC_MILLIS FROM USER_PICTURE WHERE USER_ID IN (";
const char kChecksumTail[] = ") ORDER BY USER_ID ASC";
} // namespace

UserPictureDaoImpl::UserPictureDaoImpl(DaoContext *context)
    : m_table(context, StorageSchema::kCreateUserPictureTable,
              {kInsertOrReplace, kDeleteById, kSelectById, kSelectLastModified, kSelectCount, kChecksumHead,
               kChecksumTail})
{
}

void UserPictureDaoImpl::insertOrReplaceUserPicture(const UserPicture &userPicture)
{
    m_table.insertOrReplace(userPicture.userId(), userPicture);
}

void UserPictureDaoImpl::deleteUserPictureByUserId(qint64 userId)
{
    m_table.deleteByOwnerId(userId);
}

UserPicture UserPictureDaoImpl::selectUserPictureByUserId(qint64 userId)
{
    return m_table.selectByOwnerId(userId);
}

QByteArray UserPictureDaoImpl::selectUserPicturesChecksumByUserIds(const QList<qint64> &userIds)
{
    return m_table.selectChecksumByOwnerIds(userIds);
}

QMap<qint64, qint64> UserPictureDaoImpl::selectUserPictureLastModifiedByUserIds(const QList<qint64> &userIds)
{
    return m_table.selectLastModifiedByOwnerIds(userIds);
}

qint64 UserPictureDaoImpl::selectUserPictureLastModifiedByUserId(qint64 userId)
{
    return m_table.selectLastModifiedByOwnerId(userId);
}

qint64 UserPictureDaoImpl::selectUserPictureCount()
{
    return m_table.selectCount();
}

} // namespace storage_impl
