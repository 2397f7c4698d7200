// End to end: an administrator's requests that wait are judged again where they act. Administrator B stacks 24 new
// accounts behind the password pool and then one more request (another administrator's password, a temporary
// password for him, an import of an administrator account); meanwhile administrator A demotes B, suspends him or
// sets his password. Nothing of B's requests takes effect after the change's answer: no account made, C's password
// his own, no temporary password handed to B, no account imported.
#include "e2e_fixture.h"

#include "create_user_request.h"
#include "create_user_response.h"
#include "force_user_to_change_its_password_request.h"
#include "force_user_to_change_its_password_response.h"
#include "import_users_request.h"
#include "set_user_admin_role_request.h"
#include "set_user_password_request.h"
#include "set_user_password_response.h"
#include "set_user_status_request.h"
#include "user_to_import.h"
#include "users_by_user_ids_request.h"
#include "users_by_user_ids_response.h"

#include <QDateTime>

#include <functional>
#include <iostream>

using namespace client_server_protocol;

// Named, not anonymous: the suites are built together in unity files.
namespace e2e_stacked_requests {

constexpr int kStackedCreations = 24;

// The administrator ("admin") is A.
class E2eStackedRequestsTest : public E2eTeamFixture
{
protected:
    // An account made by the administrator, an administrator when asked; its id, or -1.
    qint64 createUser(const QString &userName, const QString &password, bool isAdmin)
    {
        const auto created = m_admin->call<CreateUserResponse>(
            CreateUserRequest(m_admin->nextRequestId(), userName, password, UserProperties()));
        if (!created || created->error().errorCode() != 0)
            return -1;
        const qint64 userId = created->createdUser().userId();
        if (isAdmin && !answeredWithoutError(*m_admin, SetUserAdminRoleRequest(m_admin->nextRequestId(), userId, true)))
            return -1;
        return userId;
    }

    // Sends the request and waits for its answer; true when it came without an error.
    static bool answeredWithoutError(E2eClient &client, const Request &request)
    {
        client.send(request);
        bool isOk = false;
        E2eClient::waitFor([&] {
            for (const auto &response : client.received<Response>()) {
                if (response->requestId() == request.requestId()) {
                    isOk = response->error().errorCode() == 0;
                    return true;
                }
            }
            return false;
        });
        return isOk;
    }

    // Every account there is now (the ids are given in order from 1).
    QList<User> allUsers()
    {
        FlatSet<qint64> ids;
        for (qint64 id = 1; id <= 2000; ++id)
            ids.insert(id);
        const auto found = m_admin->call<UsersByUserIdsResponse>(UsersByUserIdsRequest(m_admin->nextRequestId(), ids));
        return found ? found->users().users() : QList<User>();
    }
};

TEST_F(E2eStackedRequestsTest, NothingOfADismissedAdministratorsStackedRequestsActsAfterTheChange)
{
    const QString bPassword = QStringLiteral("stacked-B-Pass1");
    const QString cPassword = QStringLiteral("stacked-C-Pass1");
    enum class Tail { SetPassword, Force, Import };
    const struct {
        const char *label;
        std::function<std::unique_ptr<Request>(E2eClient &admin, qint64 bId)> change;
    } changes[] = {
        // The rows whose change ends B's session come first: B's connection goes with it, and the requests still
        // on the pool are counted at the end, once the demotions' rows have taken their own turns on it.
        {"suspension",
         [](E2eClient &admin, qint64 bId) {
             return std::make_unique<SetUserStatusRequest>(admin.nextRequestId(), bId,
                                                           UserStatus(UserStatus::Suspended));
         }},
        {"password set",
         [](E2eClient &admin, qint64 bId) {
             return std::make_unique<SetUserPasswordRequest>(admin.nextRequestId(), bId, QString(),
                                                             QStringLiteral("stacked-B-Other2"));
         }},
        {"demotion",
         [](E2eClient &admin, qint64 bId) {
             return std::make_unique<SetUserAdminRoleRequest>(admin.nextRequestId(), bId, false);
         }},
    };
    const struct {
        const char *label;
        Tail tail;
    } tails[] = {
        {"C's password set", Tail::SetPassword},
        {"C forced to a temporary password", Tail::Force},
        {"an administrator imported", Tail::Import},
    };

    struct Row {
        std::string label;
        QString prefix;
        QString cName;
        qint64 changeAnsweredAt = 0;
        int temporaryPasswordsHanded = 0;
    };
    QList<Row> rows;
    int number = 0;
    for (const auto &change : changes) {
        for (const auto &tail : tails) {
            Row row;
            row.label = std::string(change.label) + " x " + tail.label;
            SCOPED_TRACE(row.label);
            row.prefix = QStringLiteral("stk%1-").arg(++number);
            const qint64 bId = createUser(row.prefix + QStringLiteral("b"), bPassword, true);
            row.cName = row.prefix + QStringLiteral("c");
            const qint64 cId = createUser(row.cName, cPassword, true);
            ASSERT_GT(bId, 0);
            ASSERT_GT(cId, 0);
            auto b = connectClient();
            ASSERT_EQ(b->login(row.prefix + QStringLiteral("b"), bPassword).status(), LoginResponseStatus::Success);

            const quint32 firstStacked = b->nextRequestId() + 1;
            for (int i = 0; i < kStackedCreations; ++i) {
                b->send(CreateUserRequest(b->nextRequestId(), row.prefix + QStringLiteral("made%1").arg(i),
                                          QStringLiteral("stacked-Made1"), UserProperties()));
            }
            switch (tail.tail) {
            case Tail::SetPassword:
                b->send(SetUserPasswordRequest(b->nextRequestId(), cId, QString(), QStringLiteral("taken-Over1")));
                break;
            case Tail::Force:
                b->send(ForceUserToChangeItsPasswordRequest(b->nextRequestId(), cId));
                break;
            case Tail::Import:
                b->send(ImportUsersRequest(
                    b->nextRequestId(),
                    {UserToImport(row.prefix + QStringLiteral("imported"), QStringLiteral("imported-Pass1"),
                                  UserStatus(UserStatus::Active), true, UserProperties(), {}, {})}));
                break;
            }
            // The change comes once the pool has begun B's work: the rest of it waits behind.
            ASSERT_TRUE(E2eClient::waitFor([&] { return !b->received<CreateUserResponse>().isEmpty(); }))
                << b->describeReceived();
            ASSERT_TRUE(answeredWithoutError(*m_admin, *change.change(*m_admin, bId)));
            row.changeAnsweredAt = QDateTime::currentMSecsSinceEpoch();

            // B hears every answer (a refusal of a request without an error answer is an error event), or his
            // connection ends with his session.
            E2eClient::waitFor([&] {
                const auto stacked = b->received<Response>(
                    [&](const Response &response) { return response.requestId() >= firstStacked; });
                return stacked.size() + b->serverErrors().size() >= kStackedCreations + 1 || !b->isConnected();
            });
            for (const auto &forced : b->received<ForceUserToChangeItsPasswordResponse>()) {
                if (!forced->newTemporaryPassword().isEmpty())
                    ++row.temporaryPasswordsHanded;
            }
            rows.append(row);
        }
    }

    // What the requests left, taken once every row's work has had its turns on the pool.
    const QList<User> users = allUsers();
    ASSERT_FALSE(users.isEmpty());
    int failedRows = 0;
    for (const Row &row : std::as_const(rows)) {
        SCOPED_TRACE(row.label);
        int madeAfter = 0;
        int madeBefore = 0;
        bool isImported = false; // after the change's answer
        for (const User &user : users) {
            if (!user.userName().startsWith(row.prefix))
                continue;
            if (user.userName().startsWith(row.prefix + QStringLiteral("made")))
                ++(user.createdUtcMillis() > row.changeAnsweredAt ? madeAfter : madeBefore);
            if (user.userName() == row.prefix + QStringLiteral("imported"))
                isImported = user.createdUtcMillis() > row.changeAnsweredAt;
        }
        const LoginResponseStatus cLogin = connectClient()->login(row.cName, cPassword).status();
        std::cout << "[ figures ] " << row.label << ": " << madeAfter << " of " << kStackedCreations
                  << " accounts made after the change's answer (" << madeBefore << " before); C's own password "
                  << cLogin.name().toStdString() << "; temporary passwords handed to B " << row.temporaryPasswordsHanded
                  << "; imported " << isImported << std::endl;
        EXPECT_EQ(madeAfter, 0);
        EXPECT_EQ(cLogin, LoginResponseStatus::Success);
        EXPECT_EQ(row.temporaryPasswordsHanded, 0);
        EXPECT_FALSE(isImported);
        if (madeAfter != 0 || cLogin != LoginResponseStatus::Success || row.temporaryPasswordsHanded != 0 || isImported)
            ++failedRows;
    }
    std::cout << "[ figures ] rows where B's stacked requests acted after the change: " << failedRows << " of "
              << rows.size() << std::endl;
}

} // namespace e2e_stacked_requests
