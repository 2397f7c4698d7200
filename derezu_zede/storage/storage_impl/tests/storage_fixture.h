#pragma once

#include "storage_impl.h"

#include "attachment_dao.h"
#include "impl/dao_context.h"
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

#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

// A storage over a real database file in a temporary directory, with makers of the rows most tests need.
class StorageFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString databasePath() const;
    void reopen();
    // Lets the event loop run until the turn's transaction is committed.
    void finishTurn();
    // The rows of a query run on a separate connection to the same file (after the turn is committed), the
    // first `columns` columns of each row joined by "|".
    QStringList query(const QString &sql, int columns = 1) const;
    static QStringList queryFile(const QString &path, const QString &sql, int columns = 1);
    qint64 queryInt(const QString &sql) const;

    User insertUser(const QString &userName, bool isAdmin = false);
    Room insertRoom(const QString &roomName = QStringLiteral("room"));
    void addMember(qint64 userId, qint64 roomId);
    TextMessage insertTextMessage(qint64 userId, qint64 roomId, qint64 parentId = 0, qint64 createdUtcMillis = 1000,
                                  const QString &text = QStringLiteral("hello"),
                                  const TextMessageType &type = TextMessageType::Regular);

    QTemporaryDir m_dir;
    std::unique_ptr<storage_impl::StorageImpl> m_storage;
};
