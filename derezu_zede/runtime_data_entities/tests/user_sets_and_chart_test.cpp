/*
 * Checks user search, the removal of password hashes and personal details, and the checksum of the
 * users-to-rooms chart, using GoogleTest. The helpers in the unnamed namespace derive most values
 * from the id, so an expected result can be worked out from the id alone. Two of the user set
 * tests copy the set before an in-place change and compare with the copy afterwards, which also
 * shows that the copy is unaffected. The chart tests compare a checksum with a fixed digest or
 * with that of a chart built from slightly different input.
 */
#include "user_set.h"
#include "users_to_rooms_chart.h"

#include <gtest/gtest.h>

#include <QDate>

namespace {

// Id 2 gives the hash "hash-2", creation time 1002, modification time 2002 and no admin flag,
// which id 1 alone receives. Names left out stay empty, so a search test sets just those it is
// about.
User makeUser(qint64 id, const QString &userName, const QString &firstName = QString(),
              const QString &lastName = QString(), const QString &nickname = QString())
{
    UserProperties properties;
    properties.setFirstName(firstName);
    properties.setLastName(lastName);
    properties.setNickname(nickname);
    return User(id, userName, QStringLiteral("hash-%1").arg(id), UserStatus(UserStatus::Active), id == 1, properties,
                1000 + id, 2000 + id);
}

// Fills each property that hidePersonalDetails clears, so a field it missed would show as leftover
// content. Two e-mail addresses make the reduction to one entry visible. The admin flag, the
// status and the two switches at the end must survive the hiding.
User makeDetailedUser(qint64 id, const QString &userName)
{
    UserProperties properties;
    properties.setTitle(QStringLiteral("Dr."));
    properties.setFirstName(QStringLiteral("First%1").arg(id));
    properties.setMiddleName(QStringLiteral("M"));
    properties.setLastName(QStringLiteral("Last%1").arg(id));
    properties.setNickname(QStringLiteral("Nick%1").arg(id));
    properties.setDateOfBirth(QDate(1990, 5, 17));
    properties.setJobTitle(QStringLiteral("Engineer"));
    properties.setJobDepartment(QStringLiteral("R&D"));
    properties.setJobDescription(QStringLiteral("Builds things"));
    properties.setPhoneNumbers({QStringLiteral("+1 555 0100")});
    properties.setEmailAddresses({QStringLiteral("a@example.com"), QStringLiteral("b@example.com")});
    properties.setSocialProfileUrls({QStringLiteral("https://example.com/u")});
    properties.setPostalAddresses({QStringLiteral("Main Street 1")});
    properties.setIsUserForcedToChangeItsPassword(true);
    properties.setIsUserFromDirectoryServer(true);
    return User(id, userName, QStringLiteral("hash-%1").arg(id), UserStatus(UserStatus::Suspended), true, properties,
                1000 + id, 2000 + id);
}

// Keeps the order of the set, so one list comparison checks both the members and their ranking. A
// null user gets its own marker and cannot be confused with a user whose name is empty.
QStringList userNames(const UserSet &users)
{
    QStringList names;
    for (const User &user : users)
        names.append(user.isNull() ? QStringLiteral("<null>") : user.userName());
    return names;
}

// Calls with equal ids but another isPinned give relations that differ in their properties alone,
// which the checksum test uses.
UserToRoomRelation relation(qint64 userId, qint64 roomId, bool isPinned = false)
{
    UserToRoomRelationProperties properties;
    properties.setIsPinned(isPinned);
    return UserToRoomRelation(userId, roomId, properties);
}

} // namespace

TEST(UserSetSearchTest, RanksByMatchPositionAcrossUserAndDisplayNames)
{
    const UserSet users(QList<User>{makeUser(1, QStringLiteral("Ann")), makeUser(2, QStringLiteral("JOANNA")),
                                    makeUser(3, QStringLiteral("hannah")), makeUser(4, QStringLiteral("bob"))});
    // The phrase is trimmed to "ann" and matched without regard to case: it starts at 0 in Ann, 1
    // in hannah and 2 in JOANNA, while bob drops out. The expected order differs from the id order
    // 1, 3, 2 only by chance of position, so the ids play no part in it.
    EXPECT_EQ(userNames(users.search(QStringLiteral("  ann \t"), 10)),
              QStringList({"Ann", "hannah", "JOANNA"}));

    // The display name counts only when the user name holds no match, even if it matches further forward.
    const UserSet viaDisplayName(QList<User>{makeUser(5, QStringLiteral("xyz"), QString(), QString(), "Ann"),
                                             makeUser(6, QStringLiteral("xxann"), QString(), QString(), "Ann")});
    // User 5 ranks at position 0 through its nickname, because "xyz" holds no match. User 6 ranks
    // at 2, where its user name matches.
    const UserSet found = viaDisplayName.search(QStringLiteral("ann"), 10);
    EXPECT_EQ(userNames(found), QStringList({"xyz", "xxann"}));

    // First and last name make the display name when there is no nickname.
    const UserSet byFullName(QList<User>{makeUser(7, QStringLiteral("u7"), "Maria", "Lopez")});
    // The phrase spans the space between the two names, so it matches only if they are joined as
    // "Maria Lopez", at position 4.
    EXPECT_EQ(byFullName.search(QStringLiteral("a lo"), 10).size(), 1);
}

// User 1 has 24 leading letters and matches at 24; user 25 has none and matches at 0. With a limit
// of 10 the result holds ids 25 down to 16, which a cut taken before the ranking would miss.
TEST(UserSetSearchTest, KeepsTheBestPositionsUpToTheLimit)
{
    QList<User> list;
    // Ids ascend while positions descend: the cut must follow the ranking, not the ids.
    for (int i = 0; i < 25; ++i)
        list.append(makeUser(i + 1, QString(24 - i, QLatin1Char('x')) + QStringLiteral("match")));
    const UserSet users(list);
    const UserSet found = users.search(QStringLiteral("MATCH"), 10);
    ASSERT_EQ(found.size(), 10);
    for (qsizetype i = 0; i < found.size(); ++i)
        EXPECT_EQ(found.at(i).userId(), 25 - i);

    // Inputs that must give an empty set: a zero or negative limit, a phrase that is blank or
    // empty after trimming, and one that matches nobody.
    const struct {
        QString text;
        int maxCount;
    } empties[] = {{QStringLiteral("match"), 0}, {QStringLiteral("match"), -3}, {QStringLiteral("   "), 10},
                   {QString(), 10}, {QStringLiteral("nobody"), 10}};
    for (const auto &c : empties)
        EXPECT_TRUE(users.search(c.text, c.maxCount).isEmpty()) << c.text.toStdString();
}

// Compares the sets index by index, so it also requires that clearing keeps the order. One user
// has full properties and one has almost none.
TEST(UserSetTest, ClearPasswordHashesLeavesCopiesAndOtherFieldsAlone)
{
    UserSet users(QList<User>{makeDetailedUser(1, QStringLiteral("ann")), makeUser(2, QStringLiteral("bob"))});
    const UserSet before = users;
    users.clearPasswordHashes();

    // An assertion that ends the test here, because the loop uses the same index on both sets and
    // could run past the end of the copy if the sizes differed.
    ASSERT_EQ(users.size(), 2);
    for (qsizetype i = 0; i < users.size(); ++i) {
        const User &cleared = users.at(i);
        const User &original = before.at(i);
        EXPECT_TRUE(cleared.passwordHash().isEmpty());
        EXPECT_FALSE(original.passwordHash().isEmpty());
        EXPECT_EQ(cleared.userId(), original.userId());
        EXPECT_EQ(cleared.userName(), original.userName());
        EXPECT_EQ(cleared.status(), original.status());
        EXPECT_EQ(cleared.isAdmin(), original.isAdmin());
        EXPECT_EQ(cleared.properties(), original.properties());
        EXPECT_EQ(cleared.createdUtcMillis(), original.createdUtcMillis());
        EXPECT_EQ(cleared.lastModifiedUtcMillis(), original.lastModifiedUtcMillis());
    }
}

// The search puts user 2 (position 0) before user 1 (position 2), the reverse of the id order. An
// operation that rebuilt the set sorted by id would swap them back and fail here.
TEST(UserSetTest, OperationsKeepTheRankingOfASearchResult)
{
    const UserSet users(QList<User>{makeUser(1, QStringLiteral("zzann")), makeUser(2, QStringLiteral("ann"))});
    UserSet found = users.search(QStringLiteral("ann"), 10);
    found.clearPasswordHashes();
    found.hidePersonalDetails({2});
    EXPECT_EQ(userNames(found), QStringList({"ann", "zzann"}));
    EXPECT_TRUE(found.at(1).passwordHash().isEmpty());
}

TEST(UserSetTest, HidePersonalDetailsSparesTheListedUsers)
{
    UserSet users(QList<User>{makeDetailedUser(1, QStringLiteral("me")), makeDetailedUser(2, QStringLiteral("other")),
                              User()});
    const UserSet before = users;
    // The repeated 1 and the id 99, which belongs to no user in the set, must be harmless. User 1
    // is spared; user 2 and the null user are not.
    users.hidePersonalDetails({1, 1, 99});

    EXPECT_EQ(users.findByUserId(1).properties(), before.findByUserId(1).properties());

    const User hidden = users.findByUserId(2);
    const User original = before.findByUserId(2);
    EXPECT_EQ(hidden.userName(), "other");
    // Hiding personal details leaves the password hash in place; removing it is the separate job
    // of clearPasswordHashes.
    EXPECT_EQ(hidden.passwordHash(), original.passwordHash());
    EXPECT_EQ(hidden.status(), original.status());
    EXPECT_TRUE(hidden.isAdmin());
    EXPECT_EQ(hidden.lastModifiedUtcMillis(), original.lastModifiedUtcMillis());
    const UserProperties &p = hidden.properties();
    for (const QString &field : {p.title(), p.firstName(), p.middleName(), p.lastName(), p.nickname(), p.jobTitle(),
                                 p.jobDepartment(), p.jobDescription()})
        EXPECT_TRUE(field.isEmpty()) << field.toStdString();
    EXPECT_FALSE(p.dateOfBirth().isValid());
    EXPECT_TRUE(p.phoneNumbers().isEmpty());
    EXPECT_TRUE(p.socialProfileUrls().isEmpty());
    EXPECT_TRUE(p.postalAddresses().isEmpty());
    // The two addresses become one empty string, not an empty list, because setEmailAddress leaves
    // a single entry.
    EXPECT_EQ(p.emailAddresses(), QStringList({QString()}));
    // These switches and the global permissions are account state, not personal details, so they
    // are kept.
    EXPECT_TRUE(p.isUserForcedToChangeItsPassword());
    EXPECT_TRUE(p.isUserFromDirectoryServer());
    EXPECT_EQ(p.personalGlobalPermissions(), original.properties().personalGlobalPermissions());

    // The null user stays in the set as a default user; the copy keeps every detail.
    EXPECT_EQ(users.size(), 3);
    // The null user was passed last but is found first, since the set orders the users it is built
    // from.
    EXPECT_TRUE(users.at(0).isNull());
    EXPECT_EQ(before.findByUserId(2).properties().firstName(), "First2");
}

TEST(UsersToRoomsChartTest, NullChartAndExactChecksumLayout)
{
    const UsersToRoomsChart nullChart;
    EXPECT_TRUE(nullChart.isNull());
    // The digest is pinned, so a change to how the null chart is hashed fails here.
    EXPECT_EQ(nullChart.checksum().toHex(), "80e331473af6cb0cd7ae6f75793070cfbc4d642b");
    EXPECT_EQ(nullChart.toString(), "UsersToRoomsChart[Null]");

    // 00, target 7, users (1,100) (3,-1), room (2,200), each integer 8 bytes little-endian.
    const UsersToRoomsChart chart(7, {{3, -1}, {1, 100}}, {{2, 200}}, UserToRoomRelationSet());
    // The entries are given as 3, 1 but hashed as 1, 3, because QMap iterates by ascending key.
    // The layout above adds up to 1 + 8 + 32 + 16 = 57 bytes, with nothing for the empty relation
    // set. Changing the byte order, the integer width or the order of the parts changes this
    // digest.
    EXPECT_EQ(chart.checksum().toHex(), "445bbd265f1bfc2e3a387b9cb1ca340681bfcaeb");
}

TEST(UsersToRoomsChartTest, ChecksumFollowsEveryChangeButNotTheInsertionOrder)
{
    const QMap<qint64, qint64> users = {{1, 100}, {2, 150}};
    const QMap<qint64, qint64> rooms = {{10, 500}};
    const UserToRoomRelationSet relations(QList<UserToRoomRelation>{relation(1, 10), relation(2, 10)});
    const UsersToRoomsChart chart(1, users, rooms, relations);
    EXPECT_EQ(chart.checksum().size(), 20);
    EXPECT_EQ(chart.toString(), "UsersToRoomsChart[m_targetUserId=1, m_userIdToLastModifiedPairs.size()=2, "
                                "m_roomIdToLastModifiedPairs.size()=1, m_userToRoomRelations.size()=2]");

    // Same relations inserted in the opposite order: equal content must give an equal checksum,
    // whatever way the set was filled.
    UserToRoomRelationSet reordered;
    reordered.insert(relation(2, 10));
    reordered.insert(relation(1, 10));
    EXPECT_EQ(UsersToRoomsChart(1, users, rooms, reordered).checksum(), chart.checksum());

    // The times move by a single millisecond count, 150 to 151 and 500 to 501, with the map sizes
    // unchanged, so a checksum over ids or sizes alone would not notice.
    QMap<qint64, qint64> laterUser = users;
    laterUser[2] = 151;
    QMap<qint64, qint64> laterRoom = rooms;
    laterRoom[10] = 501;
    UserToRoomRelationSet oneMore = relations;
    oneMore.insert(relation(2, 11));
    UserToRoomRelationSet pinned = relations;
    // Repeats the pair (2, 10) with another pinned flag. If the insert were ignored or the
    // properties left out of the checksum, the comparison below would fail.
    pinned.insert(relation(2, 10, true));
    // Each chart departs from the reference in one constructor argument, so a failure points to
    // the part that the checksum overlooks; the streamed text names the chart.
    const UsersToRoomsChart changed[] = {
        UsersToRoomsChart(2, users, rooms, relations),     UsersToRoomsChart(1, laterUser, rooms, relations),
        UsersToRoomsChart(1, users, laterRoom, relations), UsersToRoomsChart(1, users, rooms, oneMore),
        UsersToRoomsChart(1, users, rooms, pinned),
    };
    for (const UsersToRoomsChart &other : changed)
        EXPECT_NE(other.checksum(), chart.checksum()) << other.toString().toStdString();
}
