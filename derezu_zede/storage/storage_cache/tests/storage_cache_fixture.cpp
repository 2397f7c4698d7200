#include "storage_cache_fixture.h"

#include "attachment_dao.h"
#include "impl/dao_context.h"
#include "impl/statement_cache.h"
#include "impl/transaction_automator.h"
#include "room_dao.h"
#include "sqlite_database.h"
#include "sqlite_statement_cursor.h"
#include "text_message_dao.h"
#include "user_dao.h"
#include "user_to_room_relation_dao.h"

#include <QCoreApplication>
#include <QEventLoop>

void StorageCacheFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    open();
}

void StorageCacheFixture::TearDown()
{
    close();
}

QString StorageCacheFixture::databasePath() const
{
    return m_dir.filePath(QStringLiteral("zuredu_dovado_database_v9.db"));
}

void StorageCacheFixture::open()
{
    m_raw = new storage_impl::StorageImpl(databasePath());
    m_cache = StorageCache::create(m_raw, nullptr);
}

void StorageCacheFixture::close()
{
    delete m_cache;
    m_cache = nullptr;
    m_raw = nullptr;
}

void StorageCacheFixture::reopen()
{
    close();
    open();
}

void StorageCacheFixture::finishTurn()
{
    for (int i = 0; i < 100 && m_raw->statementCache()->transactionAutomator()->isTransactionOpen(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    ASSERT_FALSE(m_raw->statementCache()->transactionAutomator()->isTransactionOpen());
}

void StorageCacheFixture::execDirect(const QByteArray &sql)
{
    m_raw->daoContext()->exec(sql);
}

QStringList StorageCacheFixture::query(const QString &sql)
{
    if (m_raw)
        finishTurn();
    SQLiteDatabase database(databasePath());
    SQLiteStatementCursor cursor(sql, &database);
    QStringList rows;
    while (cursor.nextRow())
        rows.append(cursor.readNextString());
    return rows;
}

qint64 StorageCacheFixture::queryInt(const QString &sql)
{
    const QStringList rows = query(sql);
    return rows.isEmpty() ? -1 : rows.first().toLongLong();
}

User StorageCacheFixture::insertUser(const QString &userName, bool isAdmin)
{
    UserDao *dao = m_cache->userDao();
    const User user(dao->nextUserId(), userName, QStringLiteral("hash"), UserStatus::Active, isAdmin,
                    UserProperties(), 100, 200);
    dao->insertOrReplaceUser(user);
    return user;
}

Room StorageCacheFixture::insertRoom(const QString &roomName)
{
    RoomDao *dao = m_cache->roomDao();
    const Room room(dao->nextRoomId(), RoomType::Public, roomName, RoomProperties(), 100, 200);
    dao->insertOrReplaceRoom(room);
    return room;
}

void StorageCacheFixture::addMember(qint64 userId, qint64 roomId)
{
    m_cache->userToRoomRelationDao()->insertOrReplaceUserToRoomRelation(
        UserToRoomRelation(userId, roomId, UserToRoomRelationProperties()));
}

TextMessage StorageCacheFixture::newTextMessage(qint64 userId, qint64 roomId, qint64 parentId,
                                                const TextMessageType &type, qint64 lastModified)
{
    const qint64 id = m_cache->textMessageDao()->nextTextMessageId();
    return TextMessage(id, userId, roomId, parentId, type, TextMarkupType::TextPlain,
                       QStringLiteral("message %1").arg(id), TextMessageProperties(), 1000 + id, lastModified);
}

TextMessage StorageCacheFixture::insertTextMessage(qint64 userId, qint64 roomId, qint64 parentId,
                                                   const TextMessageType &type)
{
    const TextMessage textMessage = newTextMessage(userId, roomId, parentId, type);
    m_cache->textMessageDao()->insertTextMessage(textMessage);
    return textMessage;
}

TextMessage StorageCacheFixture::readBy(const TextMessage &textMessage, qint64 userId, qint64 readUtcMillis)
{
    TextMessageProperties properties = textMessage.properties();
    properties.textMessageReadTimestamps().insert(userId, readUtcMillis);
    return TextMessage(textMessage.textMessageId(), textMessage.userId(), textMessage.roomId(),
                       textMessage.parentTextMessageId(), textMessage.textMessageType(), textMessage.textMarkupType(),
                       textMessage.text(), properties, textMessage.createdUtcMillis(),
                       textMessage.lastModifiedUtcMillis());
}

TextMessage StorageCacheFixture::withRoomAndTime(const TextMessage &textMessage, qint64 roomId, qint64 lastModified)
{
    return TextMessage(textMessage.textMessageId(), textMessage.userId(), roomId, textMessage.parentTextMessageId(),
                       textMessage.textMessageType(), textMessage.textMarkupType(), textMessage.text(),
                       textMessage.properties(), textMessage.createdUtcMillis(), lastModified);
}

Attachment StorageCacheFixture::newAttachment(qint64 textMessageId, qint64 roomId, qint64 lastModified)
{
    const qint64 id = m_cache->attachmentDao()->nextAttachmentId();
    return Attachment(id, textMessageId, roomId, AttachmentState::UploadFromClientToServerInProgress,
                      QStringLiteral("file%1.txt").arg(id), 10, QByteArray(), AttachmentProperties(), 100,
                      lastModified);
}
