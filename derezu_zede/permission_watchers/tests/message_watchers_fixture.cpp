/*
 * Prepares a fixed set of users, two public rooms and messages for tests that derive from this
 * fixture, and offers helpers to add to or change them. The insert helpers write straight to the
 * DAOs of m_cache, so permissions do not stand in the way of the test data. The two change helpers
 * go through the engine and expect not to be refused. Users and rooms come first in SetUp, because
 * memberships and messages refer to them by id.
 */
#include "message_watchers_fixture.h"

#include "room_engine.h"
#include "user_to_room_relation_engine.h"

namespace {

constexpr PermissionState Denied = PermissionState::Denied;

} // namespace

void MessageWatchersFixture::SetUp()
{
    EngineFixture::SetUp();
    author = insertUser(QStringLiteral("author")).userId();
    other = insertUser(QStringLiteral("other")).userId();
    mod = insertUser(QStringLiteral("mod")).userId();
    admin = insertUser(QStringLiteral("admin"), true).userId();
    suspendedAdmin = insertUserWith(QStringLiteral("suspendedAdmin"), UserStatus::Suspended, true);
    assignee = insertUser(QStringLiteral("assignee")).userId();
    limited = insertUser(QStringLiteral("limited")).userId();
    outsider = insertUser(QStringLiteral("outsider")).userId();
    outsiderAdmin = insertUser(QStringLiteral("outsiderAdmin"), true).userId();

    pub = insertPublicRoom(RoomPermissions());
    // Both outsiders are left out here and join no room, so one of them is an administrator
    // without a membership.
    for (qint64 userId : {author, other, admin, suspendedAdmin, assignee})
        addMemberWith(userId, pub, false);
    addMemberWith(mod, pub, true);
    // Only these four fields are denied for this member; the others stay Inherited and follow the
    // room and the server.
    addMemberWith(limited, pub, false,
                  RoomPermissions::Builder()
                      .canEditOrDeleteOwnTextMessagesInDiscussion(Denied)
                      .canCreateIssues(Denied)
                      .canChangePropertiesOfUnrelatedIssues(Denied)
                      .canAttachOrDeleteFilesInOwnTextMessagesInMainThread(Denied)
                      .build());

    // The restriction covers the whole room, while the one on the limited user above is personal.
    // The moderator joins this room too, so both ranks can be compared under it.
    quiet = insertPublicRoom(RoomPermissions::Builder()
                                 .canSendTextMessagesInMainThread(Denied)
                                 .canChangePropertiesOfUnrelatedIssues(Denied)
                                 .build());
    addMemberWith(author, quiet, false);
    addMemberWith(other, quiet, false);
    addMemberWith(mod, quiet, true);

    // Order matters: a reply takes the id of its parent, so the parent is inserted first. A parent
    // id of 0 marks a message that is not a reply.
    top = insertMessage(author, pub);
    reply = insertMessage(author, pub, top);
    issue = insertMessage(author, pub, 0, TextMessageType::Issue, QStringLiteral("issue"), {assignee});
    limitedTop = insertMessage(limited, pub);
    limitedReply = insertMessage(limited, pub, limitedTop);
    fresh = insertMessage(author, pub, 0, TextMessageType::Regular, QString());
    // The room forbids main-thread messages, yet the author has some here, because insertMessage
    // does not ask for permissions.
    quietTop = insertMessage(author, quiet);
    quietIssue = insertMessage(author, quiet, 0, TextMessageType::Issue);
}

qint64 MessageWatchersFixture::insertPublicRoom(const RoomPermissions &restrictions)
{
    RoomProperties properties;
    properties.setSpecificRoomPermissions(restrictions);
    const qint64 id = m_cache->roomDao()->nextRoomId();
    m_cache->roomDao()->insertOrReplaceRoom(Room(id, RoomType::Public, QString(), properties, 100, 200));
    return id;
}

// Writes flag and personal permissions together from the arguments, without reading what is stored
// for the pair.
void MessageWatchersFixture::addMemberWith(qint64 userId, qint64 roomId, bool isModerator,
                                           const RoomPermissions &personal)
{
    UserToRoomRelationProperties properties;
    properties.setIsModerator(isModerator);
    properties.setPersonalRoomPermissions(personal);
    m_cache->userToRoomRelationDao()->insertOrReplaceUserToRoomRelation(UserToRoomRelation(userId, roomId, properties));
}

// The assignees are stored whatever the type is. The id is drawn from the DAO first, since the
// message is built with it, and is returned so that replies can refer to it.
qint64 MessageWatchersFixture::insertMessage(qint64 userId, qint64 roomId, qint64 parentId, const TextMessageType &type,
                                             const QString &text, const FlatSet<qint64> &assignees)
{
    TextMessageProperties properties;
    properties.setIssueAssignees(assignees);
    TextMessageDao *dao = m_cache->textMessageDao();
    const qint64 id = dao->nextTextMessageId();
    dao->insertTextMessage(
        TextMessage(id, userId, roomId, parentId, type, TextMarkupType::TextPlain, text, properties, 1000, 1000));
    return id;
}

// Reads the membership first and changes only the flag, so personal denials such as those of the
// limited user survive a promotion.
void MessageWatchersFixture::setModerator(qint64 userId, qint64 roomId, bool isModerator)
{
    UserToRoomRelation relation =
        m_engine->userToRoomRelationEngine()->userToRoomRelationByUserIdAndRoomId(userId, roomId);
    UserToRoomRelationProperties properties = relation.properties();
    properties.setIsModerator(isModerator);
    relation.setProperties(properties);
    EXPECT_FALSE(m_engine->userToRoomRelationEngine()->updateUserToRoomRelation(relation).isRefused());
}

// Replaces the room's restrictions as a whole; an empty set lifts them. The other room properties
// are kept.
void MessageWatchersFixture::restrictRoom(qint64 roomId, const RoomPermissions &restrictions)
{
    Room room = m_engine->roomEngine()->roomByRoomId(roomId);
    RoomProperties properties = room.properties();
    properties.setSpecificRoomPermissions(restrictions);
    room.setProperties(properties);
    EXPECT_FALSE(m_engine->roomEngine()->updateRoom(room).isRefused());
}
