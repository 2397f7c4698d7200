// The user lookup and import messages: users by id, user search, the import of accounts and the data sync notice.
#include "data_sync_required_event.h"
#include "import_users_request.h"
#include "log_capture.h"
#include "message_test_support.h"
#include "search_user_request.h"
#include "search_user_response.h"
#include "user_serializer.h"
#include "users_by_user_ids_request.h"
#include "users_by_user_ids_response.h"
#include "users_to_import_serializer.h"

#include <gtest/gtest.h>

#include <limits>

using namespace client_server_protocol;
using namespace message_test_support;
using client_server_protocol_impl::UserSerializer;
using client_server_protocol_impl::UsersToImportSerializer;

namespace {

User makeUser(qint64 userId, const QString &userName)
{
    UserProperties properties;
    properties.setFirstName(QStringLiteral("Ann ") + userName);
    properties.setEmailAddress(userName + QStringLiteral("@example.org"));
    return User(userId, userName, QString(), UserStatus(UserStatus::Suspended), userId % 2 == 0, properties,
                1700000000000, 1700000000500);
}

UserToImport makeUserToImport(const QString &userName, const QString &password)
{
    UserProperties properties;
    properties.setLastName(QStringLiteral("Imported"));
    return UserToImport(userName, password, UserStatus(UserStatus::Active), true, properties, FlatSet<qint64>{9, 2},
                        FlatSet<qint64>{kMaxId});
}

QByteArray usersBytes(const QList<User> &users)
{
    return UserSerializer::toByteArray(users);
}

QList<qint64> userIdsOf(const QList<User> &users)
{
    QList<qint64> ids;
    for (const User &user : users)
        ids.append(user.userId());
    return ids;
}


TEST(UserLookupMessagesTest, RoundTrip)
{
    const QList<User> twoUsers{makeUser(3, QStringLiteral("ann")), makeUser(kMaxId, QStringLiteral("bob \u00e9"))};
    expectRoundTrips(UsersByUserIdsRequest(kMaxRequestId, {}), UsersByUserIdsRequest(7, {kMaxId, -1, 3}),
                     UsersByUserIdsResponse(0, UserSet()), UsersByUserIdsResponse(kMaxRequestId, UserSet(twoUsers)),
                     SearchUserRequest(1, QString()), SearchUserRequest(kMaxRequestId, QStringLiteral("Ann \u4e2d")),
                     SearchUserResponse(2, {}), SearchUserResponse(3, twoUsers), ImportUsersRequest(4, {}),
                     ImportUsersRequest(kMaxRequestId,
                                        {makeUserToImport(QStringLiteral("carl"), QString()),
                                         makeUserToImport(QStringLiteral("dora"), QStringLiteral("pw"))}),
                     ImportUsersResponse(5, ResponseError()),
                     ImportUsersResponse(kMaxRequestId, ResponseError(QStringLiteral("Permission denied."))),
                     DataSyncRequiredEvent(false));
}

TEST(UserLookupMessagesTest, MalformedListsAreRefused)
{
    const QList<qint64> ids{1, 2};
    const QByteArray user = UserSerializer::toByteArray(makeUser(1, QStringLiteral("ann")));

    expectRefused<UsersByUserIdsRequest>(ArgList());
    expectRefused<UsersByUserIdsRequest>(makeArgs(I32{1}));
    expectRefused<UsersByUserIdsRequest>(makeArgs(I32{1}, QList<qint16>{1, 2}));
    expectRefused<UsersByUserIdsRequest>(makeArgs(I64{1}, ids));

    expectRefused<SearchUserRequest>(ArgList());
    expectRefused<SearchUserRequest>(makeArgs(I32{1}));
    expectRefused<SearchUserRequest>(makeArgs(I32{1}, QByteArray("ann")));

    for (const bool search : {false, true}) {
        SCOPED_TRACE(search ? "SearchUserResponse" : "UsersByUserIdsResponse");
        const auto refused = [search](const ArgList &args) {
            search ? expectRefused<SearchUserResponse>(args) : expectRefused<UsersByUserIdsResponse>(args);
        };
        const auto refusedBySerializer = [search](const ArgList &args) {
            search ? expectRefusedBySerializer<SearchUserResponse>(args)
                   : expectRefusedBySerializer<UsersByUserIdsResponse>(args);
        };
        refused(ArgList());
        refused(makeArgs(I32{1}));
        refused(makeArgs(I32{1}, "users"));
        // Bytes that are no list, an element that is no ByteArray, a user record cut short.
        refusedBySerializer(makeArgs(I32{1}, QByteArray("\x63\x00", 2)));
        refusedBySerializer(makeArgs(I32{1}, makeArgs(I64{1}).toByteArray()));
        refusedBySerializer(makeArgs(I32{1}, makeArgs(user.left(user.size() - 9)).toByteArray()));
    }

    expectRefused<ImportUsersRequest>(ArgList());
    expectRefused<ImportUsersRequest>(makeArgs(I32{1}));
    expectRefused<ImportUsersRequest>(makeArgs(I32{1}, "users"));
    // An element that is no record, an empty (null) record, an element that is no ByteArray.
    expectRefused<ImportUsersRequest>(makeArgs(I32{1}, makeArgs(QByteArray("xyz")).toByteArray()));
    expectRefused<ImportUsersRequest>(makeArgs(I32{1}, makeArgs(QByteArray()).toByteArray()));
    expectRefused<ImportUsersRequest>(makeArgs(I32{1}, makeArgs("carl").toByteArray()));

    expectRefused<ImportUsersResponse>(ArgList());
    expectRefused<ImportUsersResponse>(makeArgs(I32{1}));
    expectRefused<ImportUsersResponse>(makeArgs(I32{1}, "error"));
}

TEST(UserLookupMessagesTest, UserIdsAreSortedWithoutRepeats)
{
    const auto request = expectDecoded<UsersByUserIdsRequest>(makeArgs(I32{9}, QList<qint64>{5, 3, 5}));
    EXPECT_EQ(request.userIds().values(), (QList<qint64>{3, 5}));
    EXPECT_EQ(request.toArgs().toByteArray(), makeArgs(I32{9}, QList<qint64>{3, 5}).toByteArray());
    EXPECT_EQ(request.toString(), QStringLiteral("UsersByUserIdsRequest[requestId()=9, m_userIds={3,5}]"));

    EXPECT_TRUE(expectDecoded<UsersByUserIdsRequest>(makeArgs(I32{9}, QList<qint64>())).userIds().isEmpty());
}

TEST(UserLookupMessagesTest, LookupKeepsOneUserPerIdAndSearchKeepsTheOrderSent)
{
    const User ann = makeUser(5, QStringLiteral("ann"));
    const User bob = makeUser(3, QStringLiteral("bob"));
    const ArgList args = makeArgs(I32{4}, usersBytes({ann, bob, ann}));

    const auto lookup = expectDecoded<UsersByUserIdsResponse>(args);
    EXPECT_EQ(userIdsOf(lookup.users().users()), (QList<qint64>{3, 5}));
    EXPECT_EQ(lookup.error(), ResponseError());
    EXPECT_EQ(lookup.toArgs().toByteArray(), makeArgs(I32{4}, usersBytes({bob, ann})).toByteArray());
    EXPECT_EQ(lookup.toString(),
              QStringLiteral("UsersByUserIdsResponse[m_requestId=4, m_error=ResponseError["
                             "m_errorCode=0, m_errorText=], m_users=UserSet[3, 5]]"));

    const auto search = expectDecoded<SearchUserResponse>(args);
    EXPECT_EQ(userIdsOf(search.foundUsers()), (QList<qint64>{5, 3, 5}));
    EXPECT_EQ(search.toArgs().toByteArray(), args.toByteArray());
    EXPECT_EQ(search.toString(),
              QStringLiteral("SearchUserResponse[m_requestId=4, m_error=ResponseError["
                             "m_errorCode=0, m_errorText=], m_foundUsers.size()=3]"));
}

TEST(UserLookupMessagesTest, LookupResponsesCarryNoError)
{
    // An error a peer puts after the users is ignored, and none is written.
    const QByteArray error = ResponseError(QStringLiteral("x")).toByteArray();
    const auto lookup = expectDecoded<UsersByUserIdsResponse>(makeArgs(I32{1}, usersBytes({}), error));
    EXPECT_EQ(lookup.error(), ResponseError());
    EXPECT_TRUE(lookup.users().isEmpty());
    const auto search = expectDecoded<SearchUserResponse>(makeArgs(I32{1}, QByteArray(), error));
    EXPECT_EQ(search.error(), ResponseError());
    EXPECT_TRUE(search.foundUsers().isEmpty());

    // An empty list travels as an empty byte array.
    EXPECT_EQ(SearchUserResponse(1, {}).toArgs().toByteArray(), makeArgs(I32{1}, QByteArray()).toByteArray());
    EXPECT_EQ(UsersByUserIdsResponse(1, UserSet()).toArgs().toByteArray(),
              makeArgs(I32{1}, QByteArray()).toByteArray());
}

TEST(UserLookupMessagesTest, DebugTexts)
{
    EXPECT_EQ(SearchUserRequest(2, QStringLiteral("ann")).toString(),
              QStringLiteral("SearchUserRequest[m_searchPhrase=ann]"));
    EXPECT_EQ(SearchUserRequest().toString(), QStringLiteral("SearchUserRequest[Null]"));
    EXPECT_EQ(SearchUserResponse().toString(), QStringLiteral("SearchUserResponse[Null, m_foundUsers.size()=0]"));
    EXPECT_EQ(UsersByUserIdsResponse().toString(), QStringLiteral("UsersByUserIdsResponse[Null, m_users=UserSet[]]"));
    EXPECT_EQ(
        ImportUsersResponse(3, ResponseError(QStringLiteral("No."))).toString(),
        QStringLiteral("ImportUsersResponse[m_requestId=3, m_error=ResponseError[m_errorCode=1, m_errorText=No.]]"));
    EXPECT_EQ(ImportUsersResponse().toString(), QStringLiteral("ImportUsersResponse[Null]"));
}

TEST(UserLookupMessagesTest, ImportedPasswordsNeverReachTheLogs)
{
    const QString password = QStringLiteral("Tr0ub4dor&3");
    const QList<UserToImport> users{makeUserToImport(QStringLiteral("carl"), password)};
    const ImportUsersRequest request(6, users);
    EXPECT_EQ(request.toString(), QStringLiteral("ImportUsersRequest[m_usersToImport.size()=1]"));

    const auto decoded = expectDecoded<ImportUsersRequest>(request.toArgs());
    ASSERT_EQ(decoded.usersToImport().size(), 1);
    EXPECT_EQ(decoded.usersToImport().first().password(), password);
    EXPECT_EQ(decoded.usersToImport().first().roomIds().values(), (QList<qint64>{2, 9}));
    EXPECT_FALSE(decoded.usersToImport().first().toString().contains(password));

    // A list refused after a readable record logs neither that record's password nor its user name.
    ArgList list;
    list.appendByteArray(UsersToImportSerializer::toByteArray(users.first()));
    list.appendByteArray(QByteArray("no record"));
    LogCapture log;
    EXPECT_TRUE(ImportUsersRequest::fromArgs(makeArgs(I32{6}, list.toByteArray())).isNull());
    EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Wrong args:")), 1);
    EXPECT_FALSE(log.text().contains(password)) << log.text().toStdString();
    EXPECT_FALSE(log.text().contains(QStringLiteral("carl"))) << log.text().toStdString();
}

TEST(UserLookupMessagesTest, DataSyncRequiredEventIsReadFromAnyList)
{
    for (const ArgList &args : {ArgList(), makeArgs(I32{1}, "surplus")}) {
        LogCapture log;
        const DataSyncRequiredEvent event = DataSyncRequiredEvent::fromArgs(args);
        EXPECT_FALSE(event.isNull());
        EXPECT_TRUE(event.toArgs().isEmpty());
        EXPECT_EQ(event.toString(), QStringLiteral("DataSyncRequiredEvent[]"));
        EXPECT_TRUE(log.isEmpty());
    }
    EXPECT_EQ(DataSyncRequiredEvent().toString(), QStringLiteral("DataSyncRequiredEvent[Null]"));
}

} // namespace
