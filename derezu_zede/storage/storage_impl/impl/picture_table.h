#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QtGlobal>

namespace storage_impl {

class DaoContext;

// The statements of one picture table. Each text must be a string constant of the program (the statement cache
// is keyed by its address); the checksum and last-modified queries are checksumHead, the joined ids, checksumTail.
struct PictureTableStatements
{
    const char *insertOrReplace;
    const char *deleteById;
    const char *selectById;
    const char *selectLastModified;
    const char *selectCount;
    const char *checksumHead;
    const char *checksumTail;
};

// The body shared by the picture tables (USER_PICTURE, ROOM_PICTURE): one picture per owner, keyed by the
// owner's id, with the columns (owner id, image data, properties, created, last modified). Defined for
// UserPicture and RoomPicture.
template <typename Picture>
class PictureTable
{
public:
    // Creates the table when it is missing.
    PictureTable(DaoContext *context, const char *createTableSql, const PictureTableStatements &statements);

    void insertOrReplace(qint64 ownerId, const Picture &picture);
    void deleteByOwnerId(qint64 ownerId);
    // The null picture when the owner has none.
    Picture selectByOwnerId(qint64 ownerId);
    QByteArray selectChecksumByOwnerIds(const QList<qint64> &ownerIds);
    // The (owner id, last modified) pairs that the checksum covers.
    QMap<qint64, qint64> selectLastModifiedByOwnerIds(const QList<qint64> &ownerIds);
    // -1 when the owner has no picture.
    qint64 selectLastModifiedByOwnerId(qint64 ownerId);
    qint64 selectCount();

private:
    DaoContext *m_context;
    PictureTableStatements m_statements;
};

} // namespace storage_impl
