#pragma once

// The rooms, members and messages that the text message and attachment watchers are tried on:
//
//   pub      public room without restrictions. Members: author, other, mod (moderator), admin, suspendedAdmin,
//            assignee, and limited, whose personal permissions deny editing in discussions, creating issues,
//            changing unrelated issues and attaching files to own main-thread messages.
//            Messages: top (author, main thread), reply (author, discussion of top), issue (author, Issue,
//            assigned to assignee), limitedTop and limitedReply (limited's), fresh (author, no text).
//   quiet    public room that denies writing into the main thread (and with it issues, meetings and files
//            there) and changing unrelated issues. Members: author, other, mod (moderator).
//            Messages: quietTop (author), quietIssue (author, Issue).
//
// outsider and outsiderAdmin belong to no room. Every row is written behind the engine, through the cache.

#include "watcher_fixture.h"

#include "permission.h"

#include "room_permissions.h"
#include "user_properties.h"

#include <QList>

#include <functional>

class MessageWatchersFixture : public WatcherFixture
{
protected:
    void SetUp() override;

    qint64 insertPublicRoom(const RoomPermissions &restrictions);
    void addMemberWith(qint64 userId, qint64 roomId, bool isModerator,
                       const RoomPermissions &personal = RoomPermissions());
    qint64 insertMessage(qint64 userId, qint64 roomId, qint64 parentId = 0,
                         const TextMessageType &type = TextMessageType::Regular,
                         const QString &text = QStringLiteral("text"), const FlatSet<qint64> &assignees = {});

    // Changed through the engine, so that kept watchers hear of it.
    void setModerator(qint64 userId, qint64 roomId, bool isModerator);
    void restrictRoom(qint64 roomId, const RoomPermissions &restrictions);

    // A decision of a watcher built now, from the arguments before the engine.
    template <typename Watcher, typename... Args>
    std::function<Permission()> decide(Args... args)
    {
        return [=, this] { return Watcher(args..., m_engine).permission(); };
    }


    static Permission granted() { return Permission::granted(); }
    static Permission denied(const QString &explanation = QString()) { return Permission::denied(explanation); }
    static Permission deniedText(const char *explanation) { return denied(QString::fromUtf8(explanation)); }

    qint64 author = 0, other = 0, mod = 0, admin = 0, suspendedAdmin = 0, assignee = 0, limited = 0;
    qint64 outsider = 0, outsiderAdmin = 0;
    qint64 pub = 0, quiet = 0;
    qint64 top = 0, reply = 0, issue = 0, limitedTop = 0, limitedReply = 0, fresh = 0;
    qint64 quietTop = 0, quietIssue = 0;
    static constexpr qint64 Unknown = 999999;
};
