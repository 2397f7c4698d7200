#pragma once

#include "storage_impl.h"

#include "attachment_dao.h"
#include "attachment_download_task_dao.h"
#include "attachment_upload_task_dao.h"
#include "local_data_item_dao.h"
#include "room_dao.h"
#include "room_picture_dao.h"
#include "server_property_dao.h"
#include "text_message_dao.h"
#include "user_dao.h"
#include "user_picture_dao.h"
#include "user_session_snapshot_dao.h"
#include "user_to_room_relation_dao.h"

#include "room.h"
#include "text_message.h"
#include "user.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A storage over a real database file in a temporary directory, with makers of the rows most tests need. The
// fixtures of the layers above derive from it: they wrap the storage that open() creates and let the row makers
// write through their own layer (storage()).
class StorageFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString databasePath() const;
    // Opens the storage over the database file; close() destroys it (committing the open transaction).
    virtual void open();
    virtual void close();
    void reopen();

    // The storage the row makers write through: the SQLite storage here, the layer above it in derived fixtures.
    virtual Storage *storage() const { return m_storage; }
    // The SQLite storage itself; writing through it goes behind the back of any layer above it.
    storage_impl::StorageImpl *raw() const { return m_storage; }

    // Lets the event loop run until the turn's transaction is committed; nothing to do while the storage is closed.
    void finishTurn();
    // Runs a statement on the storage's own connection, outside its statement cache.
    void execDirect(const QByteArray &sql);
    // The rows of a query run on a separate connection to the same file (so only what is committed), the first
    // `columns` columns of each row joined by "|".
    QStringList query(const QString &sql, int columns = 1) const;
    static QStringList queryFile(const QString &path, const QString &sql, int columns = 1);
    // The first column of the first row as a number; -1 without a row.
    qint64 queryInt(const QString &sql) const;

    User insertUser(const QString &userName, bool isAdmin = false);
    Room insertRoom(const QString &roomName = QStringLiteral("room"));
    void addMember(qint64 userId, qint64 roomId);
    TextMessage insertTextMessage(qint64 userId, qint64 roomId, qint64 parentId = 0, qint64 createdUtcMillis = 1000,
                                  const QString &text = QStringLiteral("hello"),
                                  const TextMessageType &type = TextMessageType::Regular);

    QTemporaryDir m_dir;
    // Owned by the fixture, or by the layer above that wraps it.
    storage_impl::StorageImpl *m_storage = nullptr;
};
