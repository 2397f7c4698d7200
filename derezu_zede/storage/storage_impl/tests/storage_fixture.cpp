/*
 * Gives each test a fresh SQLite storage over a real file, with ways to write through it and to
 * look at the result from outside. Writes gather in a transaction that is committed from the event
 * loop, so a test writes, calls finishTurn(), and then reads through a second connection, which
 * sees committed rows only. The row makers go through storage(), so a derived fixture can route
 * them through its own layer.
 */
#include "storage_fixture.h"

#include "impl/dao_context.h"
#include "impl/statement_cache.h"
#include "impl/transaction_automator.h"
#include "sqlite_database.h"
#include "sqlite_statement_cursor.h"

#include <QCoreApplication>
#include <QEventLoop>

void StorageFixture::SetUp()
{
    // A fatal assertion returns from SetUp() at once, so no storage is opened without its
    // directory; TearDown() then deletes a null pointer, which does nothing.
    ASSERT_TRUE(m_dir.isValid());
    open();
}

void StorageFixture::TearDown()
{
    close();
}

QString StorageFixture::databasePath() const
{
    return m_dir.filePath(QStringLiteral("zuredu_dovado_database_v9.db"));
}

void StorageFixture::open()
{
    m_storage = new storage_impl::StorageImpl(databasePath());
}

void StorageFixture::close()
{
    delete m_storage;
    // Cleared so that TearDown() after a test that closed the storage itself does not delete it
    // twice, and finishTurn() can tell that it is closed.
    m_storage = nullptr;
}

void StorageFixture::reopen()
{
    close();
    open();
}

void StorageFixture::finishTurn()
{
    if (m_storage == nullptr)
        return;
    const storage_impl::TransactionAutomator *automator = m_storage->statementCache()->transactionAutomator();
    // At most 100 rounds, so a transaction that stays open fails the assertion below instead of
    // hanging the test.
    for (int i = 0; i < 100 && automator->isTransactionOpen(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    ASSERT_FALSE(automator->isTransactionOpen());
}

void StorageFixture::execDirect(const QByteArray &sql)
{
    m_storage->daoContext()->exec(sql);
}

QStringList StorageFixture::query(const QString &sql, int columns) const
{
    return queryFile(databasePath(), sql, columns);
}

QStringList StorageFixture::queryFile(const QString &path, const QString &sql, int columns)
{
    SQLiteDatabase database(path);
    SQLiteStatementCursor cursor(sql, &database);
    QStringList rows;
    while (cursor.nextRow()) {
        QStringList values;
        for (int i = 0; i < columns; ++i)
            values.append(cursor.readNextString());
        rows.append(values.join(QLatin1Char('|')));
    }
    return rows;
}

qint64 StorageFixture::queryInt(const QString &sql) const
{
    SQLiteDatabase database(databasePath());
    SQLiteStatementCursor cursor(sql, &database);
    return cursor.nextRow() ? cursor.readNextInt64() : -1;
}

User StorageFixture::insertUser(const QString &userName, bool isAdmin)
{
    UserDao *dao = storage()->userDao();
    const User user(dao->nextUserId(), userName, QStringLiteral("hash"), UserStatus::Active, isAdmin,
                    UserProperties(), 100, 200);
    dao->insertOrReplaceUser(user);
    return user;
}

Room StorageFixture::insertRoom(const QString &roomName)
{
    RoomDao *dao = storage()->roomDao();
    const Room room(dao->nextRoomId(), RoomType::Public, roomName, RoomProperties(), 100, 200);
    dao->insertOrReplaceRoom(room);
    return room;
}

void StorageFixture::addMember(qint64 userId, qint64 roomId)
{
    storage()->userToRoomRelationDao()->insertOrReplaceUserToRoomRelation(
        UserToRoomRelation(userId, roomId, UserToRoomRelationProperties()));
}

TextMessage StorageFixture::insertTextMessage(qint64 userId, qint64 roomId, qint64 parentId, qint64 createdUtcMillis,
                                              const QString &text, const TextMessageType &type)
{
    TextMessageDao *dao = storage()->textMessageDao();
    // The modification time is one past the creation time, 1000 and 1001 by default, so a mix-up
    // of the two shows.
    const TextMessage textMessage(dao->nextTextMessageId(), userId, roomId, parentId, type, TextMarkupType::TextPlain,
                                  text, TextMessageProperties(), createdUtcMillis, createdUtcMillis + 1);
    dao->insertTextMessage(textMessage);
    return textMessage;
}
