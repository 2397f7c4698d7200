// End to end: a user's presence as the clients of room mates see it: coming online, a status chosen, gone.
#include "e2e_fixture.h"

#include "login_request.h"
#include "login_response.h"
#include "presence_status_changed_event.h"
#include "presence_statuses_request.h"
#include "presence_statuses_response.h"
#include "set_presence_status_request.h"

using namespace client_server_protocol;

namespace {

using E2ePresenceTest = E2eFixture;

// Until the client hears that the user has the status.
bool hears(E2eClient &client, qint64 userId, PresenceStatus status)
{
    return client.waitForEvent<PresenceStatusChangedEvent>([&](const PresenceStatusChangedEvent &event) {
        return event.presenceStatuses().value(userId, PresenceStatus::Undefined) == status;
    }) != nullptr;
}

TEST_F(E2ePresenceTest, RoomMatesFollowAUsersPresence)
{
    // bob and alice share the welcome room of a first start.
    const auto alice = loginAs(QStringLiteral("alice"));
    qint64 bobId = -1;
    {
        const auto bob = loginAs(QStringLiteral("bob"));
        bobId = bob->userId();
        EXPECT_TRUE(hears(*alice, bobId, PresenceStatus::Available));

        const auto chosen = bob->call<SetPresenceStatusResponse>(
            SetPresenceStatusRequest(bob->nextRequestId(), PresenceStatus::BusyWorking));
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->error().errorCode(), 0) << chosen->error().errorText().toStdString();
        EXPECT_TRUE(hears(*alice, bobId, PresenceStatus::BusyWorking));

        const auto lookup = alice->call<PresenceStatusesResponse>(
            PresenceStatusesRequest(alice->nextRequestId(), FlatSet<qint64>{bobId}));
        ASSERT_TRUE(lookup);
        EXPECT_EQ(lookup->presenceStatuses().value(bobId, PresenceStatus::Undefined), PresenceStatus::BusyWorking);
    }
    SCOPED_TRACE("bob's only connection closes");
    EXPECT_TRUE(hears(*alice, bobId, PresenceStatus::Offline));
}

// Logins that finish together may reach an administrator as one event whose map names several users: the
// client reads every entry, and each login is heard whichever way the server grouped them.
TEST_F(E2ePresenceTest, LoginsAtOnceAreEachHeardWhateverTheirGrouping)
{
    const auto admin = loginAs(QStringLiteral("admin"));
    const auto bob = connectClient();
    const auto alice = connectClient();
    for (const auto &[client, name] : {std::pair{bob.get(), QStringLiteral("bob")},
                                       std::pair{alice.get(), QStringLiteral("alice")}})
        client->send(LoginRequest(client->nextRequestId(), name, password(name), ClientType::Windows, QString(), true));
    const auto bobLogin = bob->waitForEvent<LoginResponse>();
    const auto aliceLogin = alice->waitForEvent<LoginResponse>();
    ASSERT_TRUE(bobLogin && aliceLogin);
    ASSERT_EQ(bobLogin->status(), LoginResponseStatus::Success);
    ASSERT_EQ(aliceLogin->status(), LoginResponseStatus::Success);

    // Online in whatever status: a status chosen earlier in the suite outlives its sessions.
    const auto hearsOnline = [](E2eClient &client, qint64 userId) {
        return client.waitForEvent<PresenceStatusChangedEvent>([&](const PresenceStatusChangedEvent &event) {
            return event.presenceStatuses().value(userId, PresenceStatus::Offline) != PresenceStatus::Offline;
        }) != nullptr;
    };
    EXPECT_TRUE(hearsOnline(*admin, bobLogin->userId()));
    EXPECT_TRUE(hearsOnline(*admin, aliceLogin->userId()));
}

} // namespace
