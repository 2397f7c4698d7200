/*
 * Checks the user and the profile nested in it: the name shown to others, password hashing, debug
 * texts and the profile's byte form. The byte form is a map of numbered records, so the tests can
 * inspect single records, leave some out or put in wrong ones, and see which default each falls
 * back to. Unreadable permissions are the strict case: they deny instead of returning to the
 * default.
 */
#include "arg_map.h"
#include "log_capture.h"
#include "props_bytes.h"
#include "user.h"

#include <gtest/gtest.h>

namespace {

User userWith(const QString &userName, const QString &nickname, const QString &firstName, const QString &lastName)
{
    UserProperties properties;
    properties.setNickname(nickname);
    properties.setFirstName(firstName);
    properties.setLastName(lastName);
    // Title and middle name are set in each case, so an expected name without them proves that
    // they are left out.
    properties.setTitle("Dr.");
    properties.setMiddleName("M");
    return User(1, userName, QString(), UserStatus(UserStatus::Active), false, properties, 0, 0);
}

UserProperties fullProfile()
{
    UserProperties p;
    p.setTitle("Dr.");
    p.setFirstName("Ada");
    p.setMiddleName("K");
    p.setLastName("Lovelace");
    p.setNickname("ada");
    p.setDateOfBirth(QDate(1815, 12, 10));
    p.setJobTitle("Analyst");
    p.setJobDepartment("Engines");
    p.setJobDescription("Notes");
    p.setPhoneNumbers({"+44 1", "+44 2"});
    p.setEmailAddresses({"ada@example.org", "a@example.org"});
    p.setSocialProfileUrls({"https://example.org/ada"});
    p.setPostalAddresses({"London"});
    // The three states alternate, so no two neighbouring permissions are equal and an exchange of
    // neighbours in the byte form would show.
    const PermissionState d(PermissionState::Denied);
    const PermissionState g(PermissionState::Granted);
    const PermissionState i(PermissionState::Inherited);
    p.setPersonalGlobalPermissions(GlobalPermissions::Builder()
                                       .canCreatePrivateRoom(d)
                                       .canCreatePublicRoom(g)
                                       .canSeeOtherUsersPropertiesPersonalDetails(i)
                                       .canChangePassword(d)
                                       .uiCanSeeTaskBoard(g)
                                       .uiCanSeeMeetingBoard(i)
                                       .canRenewWebApiAccessToken(d)
                                       .build());
    p.setIsUserForcedToChangeItsPassword(true);
    p.setIsUserFromDirectoryServer(true);
    return p;
}

} // namespace

TEST(User, DisplayName)
{
    // The order of choice is the nickname, then first and last name, then the user name. Nickname
    // and names are trimmed, and blank ones count as missing: " Ann " and " Smith " give "Ann
    // Smith", with no stray space when one is absent. The user name is the last resort and keeps
    // its spaces.
    const struct {
        QString userName, nickname, firstName, lastName, expected;
    } cases[] = {
        {"login", "  abc  ", "First", "Last", "abc"},
        {"login", "", " Ann ", "", "Ann"},
        {"login", "", "", "Smith", "Smith"},
        {"login", "", " Ann ", " Smith ", "Ann Smith"},
        {" login ", " ", "  ", "", " login "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(userWith(c.userName, c.nickname, c.firstName, c.lastName).displayName(), c.expected);
}

TEST(User, PasswordHashIsHexSha1OfUtf8)
{
    EXPECT_EQ(User::passwordHashFromPassword("abc"), "a9d6c8324dd7c13bf798e82164c14c0bfe27f39f");
    // The literal is split before the e, because e is a hex digit and would otherwise be read as
    // part of the escape \x9F. The umlaut and the sharp s take two bytes each in UTF-8, so a hash
    // over another encoding would differ.
    EXPECT_EQ(User::passwordHashFromPassword(QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e")),
              "f649751d6e1bb46f8c86a8e0300237c33df07074");
    // An empty password still has a hash, that of zero bytes, not an empty text.
    EXPECT_EQ(User::passwordHashFromPassword(""), "da65b2d789c8e4755ffccaefdd482ef14ac16e40");
}

TEST(User, DebugTextLeavesOutThePasswordHash)
{
    EXPECT_EQ(User().toString(), "User[Null]");
    const QString hash = User::passwordHashFromPassword("secret");
    const User user(7, "ada", hash, UserStatus(UserStatus::Suspended), true, UserProperties(), 10, 20);
    const QString text = user.toString();
    // Debug texts can end up in logs, so the hash is searched for in the whole text.
    EXPECT_FALSE(text.contains(hash));
    EXPECT_TRUE(text.startsWith("User[m_userId=7, m_userName=ada, m_status.name()=Suspended, m_isAdmin=true, "
                                "m_properties=UserProperties[m_title=, "))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("m_isUserFromDirectoryServer=false], m_createdUtcMillis=10, m_lastModifiedUtcMillis=20]"));

    UserProperties listed;
    listed.setPhoneNumbers({"1", "2"});
    listed.setDateOfBirth(QDate(2000, 1, 2));
    const QString profile = listed.toString();
    // The expected date is produced by the same Qt format, so the test does not spell out its
    // layout.
    EXPECT_TRUE(profile.contains("m_dateOfBirth=" + QDate(2000, 1, 2).toString(Qt::TextDate) + ", m_jobTitle="));
    EXPECT_TRUE(profile.contains("m_phoneNumbers={1, 2}, m_emailAddresses={}, "));
    EXPECT_TRUE(profile.contains("m_personalGlobalPermissions=GlobalPermissions[m_canCreatePrivateRoom.name()="
                                 "Inherited"));
    // A missing birth date is printed as nothing between "=" and the comma.
    EXPECT_TRUE(UserProperties().toString().contains("m_nickname=, m_dateOfBirth=, m_jobTitle="));
}

TEST(UserProperties, ByteFormRoundTrips)
{
    LogCapture log;
    const UserProperties profile = fullProfile();
    const QByteArray bytes = profile.toByteArray();
    // A full profile writes the records 1 to 16 with no gap.
    EXPECT_EQ(recordKeys(bytes), keyRange(1, 16));
    ArgMap map;
    ASSERT_TRUE(ArgMap::fromByteArray(bytes, &map));
    // The birth date is stored as its Julian day number.
    EXPECT_EQ(map.int32Value(6, 0), QDate(1815, 12, 10).toJulianDay());
    EXPECT_EQ(map.byteArrayValue(14, {}), profile.personalGlobalPermissions().toByteArray());
    EXPECT_EQ(UserProperties::fromByteArray(bytes), profile);

    const QByteArray defaults = UserProperties().toByteArray();
    ASSERT_TRUE(ArgMap::fromByteArray(defaults, &map));
    // -1 is written for a missing date, and reading turns it back into an invalid one.
    EXPECT_EQ(map.int32Value(6, 0), -1);
    EXPECT_FALSE(UserProperties::fromByteArray(defaults).dateOfBirth().isValid());
    EXPECT_EQ(UserProperties::fromByteArray(defaults), UserProperties());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST(UserProperties, MissingAndBrokenData)
{
    // A profile without a birth date has the null date, an empty blob the default profile.
    EXPECT_EQ(UserProperties::fromByteArray(QByteArray()), UserProperties());
    EXPECT_FALSE(UserProperties::fromByteArray(QByteArray()).dateOfBirth().isValid());
    // Bytes that are no map give the default profile, just as empty ones do.
    EXPECT_EQ(UserProperties::fromByteArray(hexBytes("1b ff")), UserProperties());

    ArgMap map;
    // Day 0 is a real date, so it must not be taken for a missing one, whose mark is -1.
    map.insertInt32(6, 0);
    map.insertString(2, "Ada");
    map.insertInt32(4, 5); // wrong type: falls back to empty
    const UserProperties dayZero = UserProperties::fromByteArray(map.toByteArray());
    EXPECT_EQ(dayZero.dateOfBirth(), QDate::fromJulianDay(0));
    EXPECT_EQ(dayZero.firstName(), "Ada");
    EXPECT_EQ(dayZero.lastName(), "");

    // Personal permissions that cannot be read deny; absent ones inherit.
    LogCapture log;
    map.insertByteArray(14, hexBytes("ff ff"));
    EXPECT_EQ(UserProperties::fromByteArray(map.toByteArray()).personalGlobalPermissions(),
              GlobalPermissions::allDenied());
    // The map still holds the last name with the wrong type, so a count of one shows that this
    // fallback adds no critical line of its own.
    EXPECT_EQ(log.criticalCount(), 1);
    // An empty permission blob counts as absent and inherits; only a blob with unreadable content
    // denies.
    map.insertByteArray(14, QByteArray());
    EXPECT_EQ(UserProperties::fromByteArray(map.toByteArray()).personalGlobalPermissions(), GlobalPermissions());
}

// The single address is the first of the list, or empty if there is none. Setting it replaces the
// whole list, so b@x is lost too, and setting an empty text leaves a list with one empty entry,
// not an empty list.
TEST(UserProperties, EmailAddress)
{
    UserProperties profile;
    EXPECT_EQ(profile.emailAddress(), "");
    profile.setEmailAddresses({"a@x", "b@x"});
    EXPECT_EQ(profile.emailAddress(), "a@x");
    profile.setEmailAddress("c@x");
    EXPECT_EQ(profile.emailAddresses(), QStringList{"c@x"});
    profile.setEmailAddress("");
    EXPECT_EQ(profile.emailAddresses(), QStringList{""});
}
