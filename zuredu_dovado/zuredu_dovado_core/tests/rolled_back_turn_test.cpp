#include "server_fixture.h"

#include "attachment_dao.h"
#include "attachment_engine.h"
#include "attachment_file_storage.h"
#include "commit_gate.h"
#include "effective_permissions_cache.h"
#include "push_notification_sender.h"
#include "text_message_engine.h"
#include "user_admin_permission_watchers.h"
#include "user_engine.h"
#include "user_session.h"
#include "user_session_pool.h"

#include <QFile>
#include <QPointer>

#include <algorithm>
#include <functional>

// What a write sets off outside the database waits for the write's commit: a turn that is rolled back leaves no
// file removed, no push queued, no session ended and no permission granted. Each row makes its change twice, in a
// turn that is rolled back and then in one that commits; the second shows that the effect does come, and that it
// had time to come for the first.

namespace {

// Records the text-message pushes it is given.
class PushRecorder : public PushNotificationSender
{
public:
    PushRecorder() : PushNotificationSender(nullptr) {}

    void sendTextMessagePushNotification(const TextMessage &, const PushNotificationRecipient &recipient) override
    {
        m_recipients.append(recipient);
    }
    void sendNudgePushNotification(qint64, qint64, const PushNotificationRecipient &) override {}
    void sendVoIPPushNotification(qint64, qint64, const PushNotificationRecipient &) override {}
    void sendTestPushNotification(const PushNotificationRecipient &) override {}

    QList<PushNotificationRecipient> m_recipients;
};

class RolledBackTurnTest : public ServerFixture
{
protected:
    // What one making of a row's change works on.
    struct Subject {
        qint64 userId = 0;
        qint64 roomId = 0;
        qint64 attachmentId = 0;
        QPointer<UserSession> session;
        Client client;
        QPointer<PermissionWatcher> adminWatcher;
    };
    struct Row {
        const char *name;
        // The committed rows and state the change starts from.
        std::function<void(Subject &)> prepare;
        // The change, made in the turn.
        std::function<void(Subject &)> change;
        // Whether the change has acted outside the database (or on the permission checks).
        std::function<bool(Subject &)> acted;
    };

    void SetUp() override
    {
        ServerFixture::SetUp();
        m_pushes = new PushRecorder;
        server()->setPushNotificationSender(m_pushes);
        m_author = insertUser(QStringLiteral("author")).userId();
        finishTurn();
        processEvents(); // the start-up's restoring of stored sessions has run
    }

    qint64 newUser()
    {
        return insertUser(QStringLiteral("user%1").arg(++m_users)).userId();
    }

    // The user as stored, with another administrator flag or password hash.
    User changedUser(qint64 userId, bool isAdmin, const QString &passwordHash = QString())
    {
        const User u = engine()->userEngine()->userByUserId(userId);
        return User(u.userId(), u.userName(), passwordHash.isNull() ? u.passwordHash() : passwordHash, u.status(),
                    isAdmin, u.properties(), u.createdUtcMillis(), u.lastModifiedUtcMillis() + 1);
    }

    PushRecorder *m_pushes = nullptr;
    qint64 m_author = 0;
    int m_users = 0;
    int m_rooms = 0;
};

TEST_F(RolledBackTurnTest, WhatAChangeSetsOffWaitsForItsCommit)
{
    AttachmentFileStorage *files = server()->attachmentFileStorage();
    EffectivePermissionsCache *permissions = EffectivePermissionsCache::instance(engine());
    const Row rows[] = {
        {"delete an attachment: its file stays",
         [&](Subject &s) {
             s.roomId = insertRoom(QStringLiteral("files%1").arg(++m_rooms)).roomId();
             addMember(m_author, s.roomId);
             const qint64 messageId = insertTextMessage(m_author, s.roomId).textMessageId();
             AttachmentDao *dao = m_cache->attachmentDao();
             s.attachmentId = dao->nextAttachmentId();
             dao->insertAttachment(Attachment(s.attachmentId, messageId, s.roomId,
                                              AttachmentState::ReadyForDownloadFromServerToClient,
                                              QStringLiteral("file.txt"), 7, QByteArray(), AttachmentProperties(),
                                              100, 200));
             ASSERT_TRUE(files->writeAttachmentFile(s.attachmentId, "content"));
             ASSERT_TRUE(files->writeAttachmentThumbnail(s.attachmentId, "thumbnail"));
         },
         [&](Subject &s) { engine()->attachmentEngine()->deleteAttachmentByAttachmentId(s.attachmentId); },
         [&](Subject &s) {
             QByteArray thumbnail;
             return !QFile::exists(files->attachmentFilePath(s.attachmentId))
                 || !files->readAttachmentThumbnail(s.attachmentId, &thumbnail);
         }},
        {"post to a member with pushes: nothing is pushed",
         [&](Subject &s) {
             s.userId = newUser();
             s.roomId = insertRoom(QStringLiteral("room%1").arg(m_users)).roomId();
             addMember(m_author, s.roomId);
             addMember(s.userId, s.roomId);
             s.session = createSession(s.userId, ClientType::Android, QStringLiteral("token%1").arg(m_users));
         },
         [&](Subject &s) {
             ASSERT_FALSE(engine()
                             ->textMessageEngine()
                             ->createTextMessageFromFields(m_author, s.roomId, 0, TextMessageType::Regular,
                                                           TextMarkupType::TextPlain, QStringLiteral("hello"),
                                                           TextMessageProperties())
                             .isRefused());
         },
         [&](Subject &s) {
             const QString token = s.session->clientDeviceToken();
             return std::any_of(m_pushes->m_recipients.cbegin(), m_pushes->m_recipients.cend(),
                                [&](const PushNotificationRecipient &r) { return r.clientDeviceToken() == token; });
         }},
        {"promote a user: not an administrator for the permission checks",
         [&](Subject &s) {
             s.userId = newUser();
             // A watcher that lives on, as a long request keeps one.
             s.adminWatcher = new AdminActionPermissionWatcher(s.userId, engine(), server());
             EXPECT_FALSE(s.adminWatcher->permission().isGranted());
         },
         [&](Subject &s) {
             EXPECT_FALSE(engine()
                              ->userEngine()
                              ->updateUser(changedUser(s.userId, true))
                              .isRefused());
             // The checks of the turn's later requests follow its own writes.
             EXPECT_TRUE(permissions->isActiveAdmin(s.userId));
         },
         [&](Subject &s) { return permissions->isActiveAdmin(s.userId) || s.adminWatcher->permission().isGranted(); }},
        {"change a password: the sessions and their connections stay",
         [&](Subject &s) {
             s.userId = newUser();
             s.session = createSession(s.userId);
             s.client = connectToSession(s.session);
         },
         [&](Subject &s) {
             EXPECT_FALSE(engine()
                              ->userEngine()
                              ->updateUser(changedUser(s.userId, false,
                                                       User::passwordHashFromPassword(QStringLiteral("new"))))
                              .isRefused());
         },
         [&](Subject &s) { return s.session.isNull() || s.client.connection.isNull(); }},
        {"end a session on request (a logout, an end from another client): it goes on, served",
         [&](Subject &s) {
             s.userId = newUser();
             s.session = createSession(s.userId);
             s.client = connectToSession(s.session);
         },
         [&](Subject &s) { server()->userSessionPool()->endUserSessionOnRequest(s.session); },
         [&](Subject &s) {
             return s.session.isNull()
                 || !server()->userSessionPool()->findServingByUserSessionId(s.session->userSessionId());
         }},
    };

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Subject undone;
        Subject kept;
        row.prepare(undone);
        row.prepare(kept);
        finishTurn();
        processEvents();
        ASSERT_FALSE(row.acted(undone));

        row.change(undone);
        CommitGate::rollBack();
        row.change(kept);
        finishTurn();

        // The effects of both changes would have come in this order.
        EXPECT_TRUE(waitFor([&] { return row.acted(kept); }));
        processEvents();
        EXPECT_FALSE(row.acted(undone));
    }
}

} // namespace
