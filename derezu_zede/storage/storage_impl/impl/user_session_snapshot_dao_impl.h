#pragma once

#include "user_session_snapshot_dao.h"

class SQLiteStatementCursor;

namespace storage_impl {

class DaoContext;

class UserSessionSnapshotDaoImpl : public UserSessionSnapshotDao
{
public:
    explicit UserSessionSnapshotDaoImpl(DaoContext *context);

    // Rows whose session id cannot be read can never be resumed: they are left out and deleted.
    QList<UserSessionSnapshot> selectAllUserSessionSnapshots() override;
    void insertUserSessionSnapshot(const UserSessionSnapshot &snapshot) override;
    void deleteUserSessionSnapshotByUserSessionId(const QByteArray &sessionId) override;
    void deleteAllUserSessionSnapshots() override;

private:
    // False, with one log line that gives the text's length only (the id is a secret), when the stored text
    // is no hexadecimal session id.
    static bool fromRow(SQLiteStatementCursor &cursor, UserSessionSnapshot *snapshot);

    DaoContext *m_context;
};

} // namespace storage_impl
