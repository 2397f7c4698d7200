#pragma once

#include "storage_cache.h"
#include "storage_impl.h"

#include "attachment.h"
#include "room.h"
#include "text_message.h"
#include "user.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A storage cache over a real SQLite storage in a temporary directory. raw() is the wrapped storage: writing
// through it changes the table behind the cache's back, which shows whether the cache reads the table again.
class StorageCacheFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString databasePath() const;
    void open();
    // Destroys the cache (which saves its snapshot and closes the database).
    void close();
    void reopen();

    StorageCache *cache() const { return m_cache; }
    storage_impl::StorageImpl *raw() const { return m_raw; }

    // Lets the event loop run until the turn's transaction is committed.
    void finishTurn();
    // Runs a statement on the storage's own connection.
    void execDirect(const QByteArray &sql);
    // The first column of every row of a query on a separate connection (after the turn is committed).
    QStringList query(const QString &sql);
    qint64 queryInt(const QString &sql);

    User insertUser(const QString &userName, bool isAdmin = false);
    Room insertRoom(const QString &roomName = QStringLiteral("room"));
    void addMember(qint64 userId, qint64 roomId);
    // A message with a new id, not yet stored.
    TextMessage newTextMessage(qint64 userId, qint64 roomId, qint64 parentId = 0,
                               const TextMessageType &type = TextMessageType::Regular, qint64 lastModified = 2000);
    // Stored through the cache.
    TextMessage insertTextMessage(qint64 userId, qint64 roomId, qint64 parentId = 0,
                                  const TextMessageType &type = TextMessageType::Regular);
    // The message as it is after the user read it at the time.
    static TextMessage readBy(const TextMessage &textMessage, qint64 userId, qint64 readUtcMillis = 5000);
    static TextMessage withRoomAndTime(const TextMessage &textMessage, qint64 roomId, qint64 lastModified);
    Attachment newAttachment(qint64 textMessageId, qint64 roomId, qint64 lastModified = 3000);

    QTemporaryDir m_dir;
    storage_impl::StorageImpl *m_raw = nullptr;
    StorageCache *m_cache = nullptr;
};
