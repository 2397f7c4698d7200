/*
 * Declares the UserToRoomRelationDao that works on SQLite through a DaoContext. Its queries come
 * back as a relation set, a single relation or a set of user ids, and two static helpers do the
 * reading from a cursor. The context is not owned and must outlive this object.
 */
#pragma once

#include "user_to_room_relation_dao.h"

class SQLiteStatementCursor;

namespace storage_impl {

class DaoContext;

class UserToRoomRelationDaoImpl : public UserToRoomRelationDao
{
public:
    explicit UserToRoomRelationDaoImpl(DaoContext *context);

    void insertOrReplaceUserToRoomRelation(const UserToRoomRelation &relation) override;
    void deleteUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    UserToRoomRelationSet selectUserToRoomRelationsByUserId(qint64 userId) override;
    UserToRoomRelationSet selectUserToRoomRelationsByRoomId(qint64 roomId) override;
    UserToRoomRelationSet selectUserToRoomRelationsByRoomIds(const QList<qint64> &roomIds) override;
    UserToRoomRelationSet selectAllUserToRoomRelations() override;
    UserToRoomRelation selectUserToRoomRelationByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    FlatSet<qint64> selectRoomMateUserIdsByUserId(qint64 userId) override;

private:
    // Reads the cursor's current row and does not step it; readAll does the stepping.
    static UserToRoomRelation fromRow(SQLiteStatementCursor &cursor);
    static UserToRoomRelationSet readAll(SQLiteStatementCursor &cursor);

    DaoContext *m_context;
};

} // namespace storage_impl
