// End to end, requests and broadcasts a user may not send, against the real server program: each one is refused by
// the rule of its type's row before any handler or relay runs, and the sender reads the same answer as ever — the
// request's own response carrying the refusal, or a server error event for a broadcast — while the others are left
// untouched.
#include "e2e_fixture.h"

#include "add_user_to_public_room_request.h"
#include "camera_snapshot_broadcast.h"
#include "end_call_request.h"
#include "set_can_users_self_add_to_room_request.h"
#include "set_remote_control_enabled_request.h"
#include "typing_state_broadcast.h"

#include <functional>

using namespace client_server_protocol;

namespace {

const QString kPermissionDenied = QStringLiteral("Permission denied.");
const QString kNotInOwnName = QStringLiteral("session->userId() != broadcast.userId()");

// The administrator moderates a room that lets users add themselves; bob and alice are no members.
class E2eHostileRowsTest : public E2eTeamFixture
{
protected:
    void SetUp() override
    {
        E2eTeamFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_room = createPublicRoom(*m_admin, QStringLiteral("Rules"), {});
        ASSERT_GT(m_room, 0);
        const auto selfAdd = m_admin->call<SetCanUsersSelfAddToRoomResponse>(
            SetCanUsersSelfAddToRoomRequest(m_admin->nextRequestId(), m_room, true));
        ASSERT_TRUE(selfAdd);
        ASSERT_EQ(selfAdd->error().errorCode(), 0) << selfAdd->error().errorText().toStdString();
    }

    // The error of the response to the request, or "no answer".
    template <class ResponseType>
    static QString errorOf(E2eClient &client, const Request &request)
    {
        const auto response = client.call<ResponseType>(request);
        if (!response)
            return QStringLiteral("no answer");
        return response->error().errorCode() == 0 ? QString() : response->error().errorText();
    }

    qint64 m_room = -1;
};

TEST_F(E2eHostileRowsTest, ARequestOutsideItsRowIsAnsweredWithItsOwnRefusal)
{
    struct Case {
        const char *what;
        std::function<QString()> answer;
        QString expected;
    };
    const QList<Case> cases = {
        {"an outsider ends the room's call",
         [&] {
             return errorOf<EndCallResponse>(
                 *m_alice, EndCallRequest(m_alice->nextRequestId(), m_room, m_admin->userId(), CallEndReason::Ended));
         },
         kPermissionDenied},
        {"an outsider grants control of his screen in the room",
         [&] {
             return errorOf<SetRemoteControlEnabledResponse>(
                 *m_alice, SetRemoteControlEnabledRequest(m_alice->nextRequestId(), m_room, {m_bob->userId()}));
         },
         kPermissionDenied},
        // What is allowed stays allowed: the self-add of the room's setting, and a withdrawal of every grant.
        {"a user adds himself",
         [&] {
             return errorOf<AddUserToPublicRoomResponse>(
                 *m_alice, AddUserToPublicRoomRequest(m_alice->nextRequestId(), m_alice->userId(), m_room));
         },
         QString()},
        {"an outsider withdraws his grants",
         [&] {
             return errorOf<SetRemoteControlEnabledResponse>(
                 *m_bob, SetRemoteControlEnabledRequest(m_bob->nextRequestId(), m_room, {}));
         },
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.answer(), c.expected);
    }
}

TEST_F(E2eHostileRowsTest, ABroadcastInAnotherUsersNameIsRefusedAndReachesNobody)
{
    ASSERT_EQ(errorOf<AddUserToPublicRoomResponse>(
                  *m_bob, AddUserToPublicRoomRequest(m_bob->nextRequestId(), m_bob->userId(), m_room)),
              QString());
    const qsizetype aliceTypingBefore = m_alice->received<TypingStateBroadcast>().size();
    const qsizetype adminSnapshotsBefore = m_admin->received<CameraSnapshotBroadcast>().size();
    const qsizetype adminTypingBefore = m_admin->received<TypingStateBroadcast>().size();

    m_bob->send(TypingStateBroadcast(m_admin->userId(), m_room, true, -1, 0));
    m_bob->send(CameraSnapshotBroadcast(m_admin->userId(), QByteArray("picture")));
    ASSERT_TRUE(m_bob->roundTrip());
    EXPECT_EQ(m_bob->serverErrors(), QStringList({kNotInOwnName, kNotInOwnName}));

    // In his own name the notice goes out; that it arrives shows that the refused ones would have by now.
    m_bob->send(TypingStateBroadcast(m_bob->userId(), m_room, true, -1, 0));
    ASSERT_TRUE(m_admin->waitForEvent<TypingStateBroadcast>(
        [&](const TypingStateBroadcast &typing) { return typing.userId() == m_bob->userId(); }));
    ASSERT_TRUE(m_admin->roundTrip());
    EXPECT_EQ(m_admin->received<TypingStateBroadcast>().size(), adminTypingBefore + 1);
    EXPECT_EQ(m_admin->received<CameraSnapshotBroadcast>().size(), adminSnapshotsBefore);
    EXPECT_EQ(m_alice->received<TypingStateBroadcast>().size(), aliceTypingBefore);
    EXPECT_EQ(m_bob->serverErrors().size(), 2);
}

} // namespace
