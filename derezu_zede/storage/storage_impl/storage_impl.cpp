#include "storage_impl.h"

#include "impl/attachment_dao_impl.h"
#include "impl/attachment_task_dao_impls.h"
#include "impl/dao_context.h"
#include "impl/id_counter.h"
#include "impl/local_data_item_dao_impl.h"
#include "impl/picture_table.h"
#include "impl/room_dao_impl.h"
#include "impl/room_picture_dao_impl.h"
#include "impl/server_property_dao_impl.h"
#include "impl/statement_cache.h"
#include "impl/text_message_dao_impl.h"
#include "impl/transaction_automator.h"
#include "impl/user_dao_impl.h"
#include "impl/user_picture_dao_impl.h"
#include "impl/user_session_snapshot_dao_impl.h"
#include "impl/user_to_room_relation_dao_impl.h"
#include "impl/wal_checkpointer.h"

#include "data_layer_exception.h"
#include "sqlite_database.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace storage_impl {

namespace {

constexpr qint64 kMinimumPageCacheKib = 64 * 1024;
constexpr qint64 kMaximumPageCacheKib = 1024 * 1024;

// The connection's page cache, in KiB: the database file as it is at opening plus a quarter for growth, at least
// 64 MiB and at most 1 GiB. With SQLite's default of 2 MiB, the queries that visit a table in the order of an
// index (a user's unread messages, a room's chart rows) read its pages through the kernel again on every call
// once the table is larger than that, and the sorter behind their ORDER BY, limited to the same size, spills to
// temporary files. Pages are taken only as they are read, so a small database costs no more memory than before.
qint64 pageCacheKib(const QString &databaseFilePathName)
{
    const qint64 fileKib = QFileInfo(databaseFilePathName).size() / 1024;
    return qBound(kMinimumPageCacheKib, fileKib + fileKib / 4, kMaximumPageCacheKib);
}

void closeLog(SQLiteDatabase *database, const WalCheckpointer::Figures &figures)
{
    // The whole log goes into the file and the log is cut to nothing, so that a stopped server's folder holds the
    // database in one file, which can be copied alone.
    try {
        const SQLiteDatabase::CheckpointResult result =
            database->checkpoint(SQLiteDatabase::CheckpointMode::Truncate);
        if (result.busy) {
            qWarning().noquote() << "The database's log could not be copied into its file at the end: another "
                                    "connection uses it. SQLite copies it at the next start.";
            return;
        }
    } catch (const DataLayerException &e) {
        qCritical().noquote() << e.toString();
        return;
    }
    // What the log did, once there was anything to tell: a start that fails before it serves ends on its reason.
    if (figures.checkpoints == 0)
        return;
    qInfo().noquote() << QStringLiteral("The database's log is copied into its file: %1 commits and %2 checkpoints "
                                        "(%3 of them holding the writer) since the start, the longest log %4 pages.")
                             .arg(figures.commits)
                             .arg(figures.checkpoints)
                             .arg(figures.restarts)
                             .arg(figures.longestLog);
}

} // namespace

StorageImpl::StorageImpl(const QString &databaseFilePathName, QObject *parent)
    : Storage(parent)
{
    // The where texts of these two failures are fixed ("StorageImpl::StorageImpl:68" and ":82"), whatever line
    // of this file they sit on now.
    if (databaseFilePathName.isEmpty())
        throw DataLayerException::at("StorageImpl::StorageImpl", 68,
                                     QStringLiteral("The databaseFilePathName is empty."));
    m_databaseFilePathName = databaseFilePathName;
    const QString folder = QFileInfo(databaseFilePathName).absolutePath();
    if (!QDir().mkpath(folder))
        throw DataLayerException::at("StorageImpl::StorageImpl", 82, QStringLiteral("Cannot create folder: ") + folder);

    m_database = std::make_unique<SQLiteDatabase>(databaseFilePathName);
    m_database->exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // A negative size is in KiB.
    m_database->exec(QStringLiteral("PRAGMA cache_size = -%1").arg(pageCacheKib(databaseFilePathName)));
    // Write-ahead log, synced at every commit: a commit that returned is on the disk and survives a kill or a power
    // cut, at the price of one sync of the log. The log is copied back into the file by the checkpointer's thread,
    // never inside a commit. The log file keeps its size while the server runs (at most the checkpointer's mark and
    // what comes while it catches up): cutting it back when the log starts again would cost the commit that starts
    // it the freeing of its blocks. A clean stop cuts it to nothing.
    m_database->exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    m_database->exec(QStringLiteral("PRAGMA synchronous = FULL"));
    m_walCheckpointer = std::make_unique<WalCheckpointer>(m_database.get());

    m_statementCache = std::make_unique<StatementCache>(m_database.get());
    connect(m_statementCache->transactionAutomator(), &TransactionAutomator::rolledBack, this,
            &Storage::transactionRolledBack);
    m_idCounter = std::make_unique<IdCounter>(m_statementCache.get());
    m_daoContext = std::make_unique<DaoContext>(m_statementCache.get(), m_idCounter.get());

    DaoContext *context = m_daoContext.get();
    m_userDao = std::make_unique<UserDaoImpl>(context);
    m_userPictureDao = std::make_unique<UserPictureDaoImpl>(context);
    m_roomDao = std::make_unique<RoomDaoImpl>(context);
    m_roomPictureDao = std::make_unique<RoomPictureDaoImpl>(context);
    m_userToRoomRelationDao = std::make_unique<UserToRoomRelationDaoImpl>(context);
    m_textMessageDao = std::make_unique<TextMessageDaoImpl>(context);
    m_attachmentDao = std::make_unique<AttachmentDaoImpl>(context);
    m_attachmentUploadTaskDao = std::make_unique<AttachmentUploadTaskDaoImpl>(context);
    m_attachmentDownloadTaskDao = std::make_unique<AttachmentDownloadTaskDaoImpl>(context);
    m_localDataItemDao = std::make_unique<LocalDataItemDaoImpl>(context);
    m_serverPropertyDao = std::make_unique<ServerPropertyDaoImpl>(context);
    m_userSessionSnapshotDao = std::make_unique<UserSessionSnapshotDaoImpl>(context);
}

StorageImpl::~StorageImpl()
{
    m_idCounter.reset();
    m_daoContext.reset();
    m_userDao.reset();
    m_userPictureDao.reset();
    m_roomDao.reset();
    m_roomPictureDao.reset();
    m_userToRoomRelationDao.reset();
    m_textMessageDao.reset();
    m_attachmentDao.reset();
    m_attachmentUploadTaskDao.reset();
    m_attachmentDownloadTaskDao.reset();
    m_localDataItemDao.reset();
    m_serverPropertyDao.reset();
    m_userSessionSnapshotDao.reset();
    // Commits the open transaction, then finalizes the statements.
    m_statementCache.reset();
    if (m_walCheckpointer) {
        const WalCheckpointer::Figures figures = m_walCheckpointer->figures();
        m_walCheckpointer.reset();
        closeLog(m_database.get(), figures);
    }
    m_database.reset();
}


UserDao *StorageImpl::userDao() { return m_userDao.get(); }
UserPictureDao *StorageImpl::userPictureDao() { return m_userPictureDao.get(); }
RoomDao *StorageImpl::roomDao() { return m_roomDao.get(); }
RoomPictureDao *StorageImpl::roomPictureDao() { return m_roomPictureDao.get(); }
UserToRoomRelationDao *StorageImpl::userToRoomRelationDao() { return m_userToRoomRelationDao.get(); }
TextMessageDao *StorageImpl::textMessageDao() { return m_textMessageDao.get(); }
AttachmentDao *StorageImpl::attachmentDao() { return m_attachmentDao.get(); }
AttachmentUploadTaskDao *StorageImpl::attachmentUploadTaskDao() { return m_attachmentUploadTaskDao.get(); }
AttachmentDownloadTaskDao *StorageImpl::attachmentDownloadTaskDao() { return m_attachmentDownloadTaskDao.get(); }
LocalDataItemDao *StorageImpl::localDataItemDao() { return m_localDataItemDao.get(); }
ServerPropertyDao *StorageImpl::serverPropertyDao() { return m_serverPropertyDao.get(); }
UserSessionSnapshotDao *StorageImpl::userSessionSnapshotDao() { return m_userSessionSnapshotDao.get(); }

const QString &StorageImpl::databaseFilePathName() const
{
    return m_databaseFilePathName;
}

std::function<UserPicture()> StorageImpl::userPictureReader(qint64 userId) const
{
    if (m_statementCache->transactionAutomator()->isTransactionOpen())
        return nullptr;
    return [path = m_databaseFilePathName, userId] {
        SQLiteDatabase connection(path);
        return PictureTable<UserPictureTable>::selectByOwnerIdOn(&connection, userId);
    };
}

} // namespace storage_impl
