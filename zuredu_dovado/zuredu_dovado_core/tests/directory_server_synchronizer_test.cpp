/*
 * Runs the directory synchronizer against a real slapd, or a scripted directory where a test needs
 * answers slapd would not give, and checks the users, pictures, events and log lines that come
 * out. A test sets the server options, creates the synchronizer, which starts its first run by
 * itself, and waits on two counters: endedRuns counts failed runs too, completedRuns those that
 * succeeded. The slapd process is shared by the whole suite, so a change made to an entry outlives
 * the test that made it. The password stamp is tested apart, as a plain function over attributes.
 */
#include "directory_server_synchronizer.h"

#include "directory_server_options.h"
#include "directory_server_user_synchronizer_util.h"
#include "engine_fixture.h"
#include "ldap_client.h"
#include "log_capture.h"
#include "password_store.h"
#include "scripted_directory.h"
#include "server_property_engine.h"
#include "slapd_server.h"
#include "test_timing.h"
#include "user_dao.h"
#include "user_engine.h"
#include "user_engine_events.h"
#include "user_picture_engine.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// The same bytes serve three ends: the entries carry them, the stored picture is compared with
// them, and a later test names them as the value to delete. The double colon before the value in
// directoryPeople marks it as base64 in LDIF.
const QByteArray Photo = QByteArray::fromHex("89504e470d0a1a0a00ff00fe0d0a");

// Each entry stands for one case. jsmith and jsmith2 have user names that differ in letter case
// alone, and jsmith comes first because the first is expected to win. ann and bob carry a date in
// another format and one that is no date. The names of long (129 characters) and juergen (a letter
// outside ASCII) are to be refused, local meets an account of the same name, and ivy is changed by
// later tests.
QByteArray directoryPeople()
{
    return SlapdServer::person("jsmith", "John.Smith", "pw",
                               {"givenName: John", "mail: j1@example.com", "mail: j2@example.com",
                                "mail: j3@example.com", "telephoneNumber: 1", "telephoneNumber: 2",
                                "dateOfBirth: 1980-01-15", "title: Engineer", "department: Research",
                                "thumbnailPhoto:: " + Photo.toBase64()})
        + SlapdServer::person("jsmith2", "JOHN.SMITH", "pw", {"givenName: Duplicate"})
        + SlapdServer::person("ann", "ann", "pw", {"dateOfBirth: 19800115000000Z"})
        + SlapdServer::person("bob", "bob", "pw", {"dateOfBirth: some day"})
        + SlapdServer::person("long", QString(129, QLatin1Char('a')), "pw")
        + SlapdServer::person("juergen", QStringLiteral("jürgen"), "pw")
        + SlapdServer::person("local", "local", "pw", {"givenName: FromDirectory"})
        + SlapdServer::person("ivy", "ivy", "pw",
                              {"title: Architect", "department: Design", "thumbnailPhoto:: " + Photo.toBase64()});
}

class DirectoryServerSynchronizerTest : public EngineFixture
{
protected:
    // Runs once before the first test of the suite. options() reads the port from s_slapd, so it
    // cannot be used before this.
    static void SetUpTestSuite()
    {
        s_slapd = new SlapdServer();
        ASSERT_TRUE(s_slapd->start(SlapdServer::ldif(directoryPeople())));
    }
    static void TearDownTestSuite()
    {
        delete s_slapd;
        s_slapd = nullptr;
    }

    // The options are set while no synchronizer exists yet, so a test can still replace them
    // before its first run starts.
    void SetUp() override
    {
        EngineFixture::SetUp();
        setOptions(options());
    }
    void TearDown() override
    {
        // Goes before the base fixture's teardown, because the synchronizer was built on the
        // engine that fixture provides. In a test that left the pointer null this does nothing.
        delete m_synchronizer;
        EngineFixture::TearDown();
    }

    // The default interval is one hour, far longer than a test, so the runs counted are those the
    // test itself caused: the first one, a restart or a change of options.
    static DirectoryServerOptions options(const QString &password = QString::fromLatin1(SlapdServer::ServicePassword),
                                          const QString &baseDn = QString::fromLatin1(SlapdServer::PeopleDn),
                                          const QString &loginAttribute = QStringLiteral("uid"),
                                          qint64 intervalMsec = 3600000, bool isSyncEnabled = true)
    {
        return DirectoryServerOptions(true, HostPort(QStringLiteral("127.0.0.1"), s_slapd->port()), false,
                                      QString::fromLatin1(SlapdServer::ServiceDn), password, baseDn, loginAttribute,
                                      isSyncEnabled, intervalMsec, mapping());
    }
    // The usual mapping, and the date of birth, which directories keep under no common name.
    static DirectoryFieldMapping mapping()
    {
        DirectoryFieldMapping mapping = DirectoryFieldMapping::defaultMapping();
        mapping.setAttributeName(UserPropertyKey::DateOfBirth, QStringLiteral("dateOfBirth"));
        return mapping;
    }
    // With a synchronizer alive this does more than store a value: the change makes it start a
    // run, and several tests wait for that run without calling restart().
    void setOptions(const DirectoryServerOptions &value) { engine()->serverPropertyEngine()->setDirectoryServerOptions(value); }
    // The usual options with the directory a test plays instead of slapd.
    void useDirectory(const ScriptedDirectory &directory)
    {
        // Differs from options() in the port alone. Call it before the synchronizer is created,
        // since SetUp has already pointed the options at slapd.
        setOptions(DirectoryServerOptions(
            true, HostPort(QStringLiteral("127.0.0.1"), directory.port()), false,
            QString::fromLatin1(SlapdServer::ServiceDn), QString::fromLatin1(SlapdServer::ServicePassword),
            QString::fromLatin1(SlapdServer::PeopleDn), QStringLiteral("uid"), true, 3600000, mapping()));
    }

    // Puts an account into the engine as if it had been there before the run. The first name
    // "Before" is a marker: if a run writes to the account, comparing the properties shows it.
    User addUser(const QString &userName, bool isFromDirectory)
    {
        UserProperties properties;
        properties.setIsUserFromDirectoryServer(isFromDirectory);
        properties.setFirstName(QStringLiteral("Before"));
        const User user(engine()->userEngine()->nextUserId(), userName, QStringLiteral("!"), UserStatus::Active, false,
                        properties, 1, 1);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so does not
        // compile in a function that returns one.
        EXPECT_FALSE(engine()->userEngine()->createUser(user).isRefused());
        return user;
    }
    // Gives a null user when nobody has the name; tests use isNull() on it to show that an entry
    // was not brought in.
    User user(const QString &userName) const { return engine()->userEngine()->userByUserName(userName); }

    // Starts the synchronizer and waits for its first run to end.
    void runOnce()
    {
        // The constructor is enough to start the run. Only its end is awaited here, whether it
        // failed or not, so callers check completedRuns themselves. A test that calls this again
        // must delete the old synchronizer first, as the pointer is overwritten.
        m_synchronizer = new DirectoryServerSynchronizer(engine(), nullptr);
        ASSERT_TRUE(waitUntil([this] { return m_synchronizer->endedRuns() == 1; }, waitCeilingMs(20000)));
    }
    int countEvents(EngineEventType type)
    {
        int count = 0;
        for (qsizetype i = 0; i < events().size(); ++i)
            count += events().at(i).type() == type ? 1 : 0;
        return count;
    }

    static SlapdServer *s_slapd;
    DirectoryServerSynchronizer *m_synchronizer = nullptr;
};

SlapdServer *DirectoryServerSynchronizerTest::s_slapd = nullptr;

// Covers one full run over all the entries, then a second one over unchanged data.
TEST_F(DirectoryServerSynchronizerTest, BringsDirectoryUsersInAndSuspendsThoseWhoLeft)
{
    // None of the three accounts is updated from the directory, each for its own reason: gone came
    // from the directory but has no entry any more, keeper is local and has no entry, and local is
    // local but shares its name with an entry.
    const User gone = addUser(QStringLiteral("gone"), true);
    const User keeper = addUser(QStringLiteral("keeper"), false);
    const User local = addUser(QStringLiteral("local"), false);
    // Created before the run, so that the warnings the run writes are captured.
    LogCapture log;
    runOnce();
    ASSERT_EQ(m_synchronizer->completedRuns(), 1) << log.text().toStdString();

    const User john = user(QStringLiteral("john.smith"));
    ASSERT_FALSE(john.isNull());
    EXPECT_EQ(john.status(), UserStatus(UserStatus::Active));
    EXPECT_FALSE(john.isAdmin());
    // The account gets the unusable mark as its hash; the password of the entry is not copied.
    EXPECT_EQ(john.passwordHash(), PasswordStore::unusable());
    EXPECT_TRUE(john.properties().isUserFromDirectoryServer());
    EXPECT_EQ(john.properties().firstName(), QStringLiteral("John")); // the first of the duplicates wins
    // The entry has three mail values and the first alone is taken, while both telephone numbers
    // below are kept.
    EXPECT_EQ(john.properties().emailAddresses(), QStringList{QStringLiteral("j1@example.com")});
    EXPECT_EQ(john.properties().phoneNumbers(), (QStringList{"1", "2"}));
    EXPECT_EQ(john.properties().jobTitle(), QStringLiteral("Engineer"));
    EXPECT_EQ(john.properties().jobDepartment(), QStringLiteral("Research"));
    EXPECT_EQ(john.properties().dateOfBirth(), QDate(1980, 1, 15));
    EXPECT_EQ(engine()->userPictureEngine()->userPictureByUserId(john.userId()).imageData(), Photo);
    // Both names are folded to lower case before they are compared, so jsmith2 counts as the
    // duplicate and is the one warned about.
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("duplicate userName : john.smith")), 1) << log.text().toStdString();

    // The longer form, with a time and a zone, gives the same day as the plain form above. A value
    // that cannot be read leaves bob without a date but does not keep him out.
    EXPECT_EQ(user(QStringLiteral("ann")).properties().dateOfBirth(), QDate(1980, 1, 15));
    EXPECT_FALSE(user(QStringLiteral("bob")).properties().dateOfBirth().isValid());
    // These two entries are skipped as a whole, and each writes one warning, hence the count of 2
    // below.
    EXPECT_TRUE(user(QString(129, QLatin1Char('a'))).isNull());
    EXPECT_TRUE(user(QStringLiteral("jürgen")).isNull());
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("unsupported Tesmar user name")), 2);

    // A local account of a directory user's name is neither updated nor suspended.
    EXPECT_EQ(user(QStringLiteral("local")).properties(), local.properties());
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("conflicts with a local account, left alone, userName: local")));
    EXPECT_EQ(user(QStringLiteral("keeper")).status(), UserStatus(UserStatus::Active));
    EXPECT_EQ(user(QStringLiteral("gone")).status(), UserStatus(UserStatus::Suspended));
    EXPECT_EQ(user(QStringLiteral("gone")).properties(), gone.properties());

    // Nothing differs the second time: no user and no picture is written, the suspended user included.
    events().clear();
    m_synchronizer->restart();
    ASSERT_TRUE(waitUntil([this] { return m_synchronizer->endedRuns() == 2; }, waitCeilingMs(20000)));
    EXPECT_EQ(m_synchronizer->completedRuns(), 2);
    // The sum covers creations and updates of users and all three kinds of picture event, so a
    // single needless write of any of them makes it other than 0.
    EXPECT_EQ(countEvents(EngineEventType::UserCreated) + countEvents(EngineEventType::UserUpdated)
                  + countEvents(EngineEventType::UserPictureCreated) + countEvents(EngineEventType::UserPictureChanged)
                  + countEvents(EngineEventType::UserPictureDeleted),
              0);
    Q_UNUSED(keeper);
}

// Tells two cases apart: an attribute that is mapped but absent from the entry empties its
// property, while a property mapped to no attribute keeps its value.
TEST_F(DirectoryServerSynchronizerTest, MissingAttributesClearWhatTheyMapAndUnmappedPropertiesStay)
{
    // Brings ivy in with title, department and photo, so that there is something to lose. It also
    // creates the synchronizer that the directory client below is created on.
    runOnce();
    const User before = user(QStringLiteral("ivy"));
    ASSERT_EQ(before.properties().jobTitle(), QStringLiteral("Architect"));
    ASSERT_FALSE(engine()->userPictureEngine()->userPictureByUserId(before.userId()).isNull());

    // The entry loses its title and photo (through the directory client itself); the department is unmapped.
    LdapClient *admin = LdapClient::create(m_synchronizer);
    admin->connect(QStringLiteral("127.0.0.1"), s_slapd->port(), false);
    ASSERT_TRUE(waitUntil([admin] { return admin->state() == LdapClient::Connected; }));
    admin->bind(SlapdServer::AdminDn, SlapdServer::AdminPassword);
    ASSERT_TRUE(waitUntil([admin] { return admin->state() == LdapClient::Bound; }));
    // Option 1 takes the given values away, and option 0 at the end of the test puts the same
    // values back. The change has to be finished before the options are set, or the second run
    // could still read the old entry.
    LdapOperationResult *change = admin->modify(
        QStringLiteral("uid=ivy,ou=people,dc=test"),
        {LdapModifyOption(1, LdapAttribute("title", {"Architect"})), LdapModifyOption(1, LdapAttribute("thumbnailPhoto", {Photo}))});
    ASSERT_TRUE(waitUntil([change] { return change->state() == LdapOperationResult::Finished; }));
    // Finished says only that an answer came; whether the directory accepted the change is told by
    // the code.
    ASSERT_EQ(change->result().code(), LdapResultCode::Success);
    DirectoryFieldMapping unmapped = mapping();
    // An empty attribute name is what unmaps a property.
    unmapped.setAttributeName(UserPropertyKey::JobDepartment, QString());
    setOptions(DirectoryServerOptions(true, HostPort(QStringLiteral("127.0.0.1"), s_slapd->port()), false,
                                      QString::fromLatin1(SlapdServer::ServiceDn),
                                      QString::fromLatin1(SlapdServer::ServicePassword),
                                      QString::fromLatin1(SlapdServer::PeopleDn), QStringLiteral("uid"), true, 3600000,
                                      unmapped));
    ASSERT_TRUE(waitUntil([this] { return m_synchronizer->endedRuns() == 2; }, waitCeilingMs(20000)));

    const User after = user(QStringLiteral("ivy"));
    EXPECT_TRUE(after.properties().jobTitle().isEmpty());
    // The entry still has its department, but no attribute is mapped to it, so the value from the
    // first run stays.
    EXPECT_EQ(after.properties().jobDepartment(), QStringLiteral("Design"));
    EXPECT_TRUE(engine()->userPictureEngine()->userPictureByUserId(after.userId()).isNull());

    // Put back for the other tests of the suite.
    LdapOperationResult *restore = admin->modify(
        QStringLiteral("uid=ivy,ou=people,dc=test"),
        {LdapModifyOption(0, LdapAttribute("title", {"Architect"})), LdapModifyOption(0, LdapAttribute("thumbnailPhoto", {Photo}))});
    ASSERT_TRUE(waitUntil([restore] { return restore->state() == LdapOperationResult::Finished; }));
}

// The attribute is configured in capitals while the entries spell it uid. A comparison that minded
// letter case would find no user names and the run would not complete.
TEST_F(DirectoryServerSynchronizerTest, LoginAttributeNameIgnoresLetterCase)
{
    setOptions(options(QString::fromLatin1(SlapdServer::ServicePassword), QString::fromLatin1(SlapdServer::PeopleDn),
                       QStringLiteral("UID")));
    runOnce();
    EXPECT_EQ(m_synchronizer->completedRuns(), 1);
    EXPECT_FALSE(user(QStringLiteral("john.smith")).isNull());
}

// Each case stops at a later point: at the bind, at the search, and after a search that succeeded
// but yielded no users. The last matters most, since an empty answer taken at its word would
// suspend every directory user.
TEST_F(DirectoryServerSynchronizerTest, FailedRunsSuspendNobody)
{
    const struct {
        const char *name;
        DirectoryServerOptions options;
        const char *logged;
    } cases[] = {
        {"wrong service password", options(QStringLiteral("wrong")), "Directory Server binding failure, DN: cn=service"},
        {"base DN that does not exist", options(QString::fromLatin1(SlapdServer::ServicePassword), "ou=nobody,dc=test"),
         "Directory Server search failure"},
        {"login attribute nobody has", options(QString::fromLatin1(SlapdServer::ServicePassword),
                                               QString::fromLatin1(SlapdServer::PeopleDn), "employeeNumber"),
         "Directory Server search found no users"},
    };
    // A directory account without an entry: a run that completed would suspend it, so its staying
    // active shows that nothing was applied.
    addUser(QStringLiteral("gone"), true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // No synchronizer is alive at this point in any round, so the change starts no run of its
        // own and the next one begins with these options.
        setOptions(c.options);
        // A new capture for each case, so that a message from an earlier case cannot satisfy the
        // check.
        LogCapture log;
        runOnce();
        EXPECT_EQ(m_synchronizer->completedRuns(), 0);
        EXPECT_TRUE(log.contains(QLatin1String(c.logged))) << log.text().toStdString();
        EXPECT_EQ(user(QStringLiteral("gone")).status(), UserStatus(UserStatus::Active));
        delete m_synchronizer;
        // Cleared because TearDown deletes the pointer again after the last case.
        m_synchronizer = nullptr;
    }
}

TEST_F(DirectoryServerSynchronizerTest, ADirectoryThatPagesWithoutEndFailsTheRunAndSuspendsNobody)
{
    // Every page holds one person and hands out the same cookie again: followed blindly, the run would never end
    // and its entries would grow without limit.
    ScriptedDirectory directory;
    int searches = 0;
    directory.setResponder([&searches](const ScriptedDirectory::Request &request) -> QByteArray {
        if (request.type == ScriptedDirectory::BindRequest)
            return ScriptedDirectory::response(ScriptedDirectory::BindResponse, request.id, 0);
        // Requests other than a bind or a search get no answer.
        if (request.type != ScriptedDirectory::SearchRequest)
            return QByteArray();
        ++searches;
        // The entry and the end of the page go out in one reply. A cookie that is not empty tells
        // the client that more pages follow.
        return ScriptedDirectory::entry(request.id, QStringLiteral("uid=looper,ou=people,dc=test"), "uid", "looper")
            + ScriptedDirectory::response(ScriptedDirectory::SearchResultDone, request.id, 0,
                                          ScriptedDirectory::pagedCookie("again"));
    });
    addUser(QStringLiteral("gone"), true);
    useDirectory(directory);
    LogCapture log;
    runOnce();
    EXPECT_EQ(m_synchronizer->completedRuns(), 0);
    // The first answer hands out the cookie and the second search sends it back; getting the same
    // one again ends the run, so there is no third search.
    EXPECT_EQ(searches, 2);
    const QString givenUp = QStringLiteral("LDAP search given up: the directory repeats a paging cookie after 2 pages");
    EXPECT_TRUE(log.contains(QtWarningMsg, givenUp)) << log.text().toStdString();
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("Directory Server search failure: nobody is suspended")));
    EXPECT_EQ(user(QStringLiteral("gone")).status(), UserStatus(UserStatus::Active));
    // The entry arrived twice, yet no user was made of it: what was read before the failure is not
    // applied.
    EXPECT_TRUE(user(QStringLiteral("looper")).isNull());
}

TEST_F(DirectoryServerSynchronizerTest, ADirectoryThatTakesLongerThanTheRunsDeadlineIsGivenUp)
{
    // Binds, then keeps the search waiting: each answer could come just within its own time-out for ever.
    ScriptedDirectory directory;
    int searches = 0;
    directory.setResponder([&searches](const ScriptedDirectory::Request &request) -> QByteArray {
        if (request.type == ScriptedDirectory::BindRequest)
            return ScriptedDirectory::response(ScriptedDirectory::BindResponse, request.id, 0);
        // Counts the search but leaves it unanswered, as it does any other request after the bind.
        searches += request.type == ScriptedDirectory::SearchRequest ? 1 : 0;
        return QByteArray();
    });
    addUser(QStringLiteral("gone"), true);
    useDirectory(directory);
    LogCapture log;
    // Created here and not through runOnce, which would wait for the run to end before the
    // deadline could be set.
    m_synchronizer = new DirectoryServerSynchronizer(engine(), nullptr);
    // The deadline covers the whole run, its connection and bind too: stretched like the waits, so that a slow
    // machine still reaches the search within it.
    m_synchronizer->setRunDeadlineMsec(waitCeilingMs(300));
    ASSERT_TRUE(waitUntil([this] { return m_synchronizer->endedRuns() == 1; }, waitCeilingMs(20000)));
    // One search shows that the run got past its bind, so it was the waiting search that the
    // deadline ended.
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(m_synchronizer->completedRuns(), 0);
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("Directory Server synchronisation given up")))
        << log.text().toStdString();
    // Giving up must also close the connection. The directory notices that a little later, so it
    // is waited for.
    EXPECT_TRUE(waitUntil([&] { return directory.openCount() == 0; }));
    EXPECT_EQ(user(QStringLiteral("gone")).status(), UserStatus(UserStatus::Active));
}

// Follows one synchronizer through several changes of options. endedRuns goes from 1 to 3 on the
// way, and each wait depends on the count the step before it left.
TEST_F(DirectoryServerSynchronizerTest, OptionsChangesRestartOrStopTheRuns)
{
    setOptions(options(QString::fromLatin1(SlapdServer::ServicePassword), QString::fromLatin1(SlapdServer::PeopleDn),
                       QStringLiteral("uid"), 1000));
    runOnce();
    // The 1000 ms asked for are below the shortest interval, so 30000 ms are used instead.
    EXPECT_EQ(m_synchronizer->intervalMsec(), 30000);

    // Thirty days do not fit 32 bits of milliseconds; they are kept whole.
    const qint64 thirtyDays = qint64(30) * 24 * 3600 * 1000;
    setOptions(options(QString::fromLatin1(SlapdServer::ServicePassword), QString::fromLatin1(SlapdServer::PeopleDn),
                       QStringLiteral("uid"), thirtyDays));
    ASSERT_TRUE(waitUntil([this] { return m_synchronizer->endedRuns() == 2; }, waitCeilingMs(20000)));
    // The value is 2592000000, above the 2147483647 an int can hold. An int anywhere on the way
    // from the options to the timer would change it and fail this check.
    EXPECT_EQ(m_synchronizer->intervalMsec(), thirtyDays);

    // Switched off while a run binds: that run is abandoned and none follows. Switched on again, the run that starts
    // then is the next to end: one that ended meanwhile (the abandoned run, or one the old interval started) would
    // have come before it.
    setOptions(options(QString::fromLatin1(SlapdServer::ServicePassword), QString::fromLatin1(SlapdServer::PeopleDn),
                       QStringLiteral("uid"), thirtyDays, false));
    // Read while synchronisation is off and before the event loop runs again, so the wait below
    // counts from here.
    const int completedBefore = m_synchronizer->completedRuns();
    setOptions(options(QString::fromLatin1(SlapdServer::ServicePassword), QString::fromLatin1(SlapdServer::PeopleDn),
                       QStringLiteral("uid"), thirtyDays));
    ASSERT_TRUE(
        waitUntil([&] { return m_synchronizer->completedRuns() == completedBefore + 1; }, waitCeilingMs(20000)));
    // The first run, the one after the new interval and the one after switching on again make 3;
    // any further run that had ended would make it more.
    EXPECT_EQ(m_synchronizer->endedRuns(), 3);
}

// The table fixes how a stamp is put together. A password time, where there is one, stands alone,
// without entryCSN or modifyTimestamp. Without it those two are used, in a fixed order whatever
// the order of the attributes. The account state always closes the stamp. Attribute names match in
// any letter case, but the stamp writes them in one spelling, so a directory that changes the case
// does not look like a new password.
TEST(DirectoryPasswordStampTest, TellsThePasswordTimeWhereTheDirectoryKeepsOneAndTheDisabledState)
{
    const auto attribute = [](const char *name, const char *value) {
        return LdapAttribute(QString::fromLatin1(name), {QByteArray(value)});
    };
    // The two userAccountControl values differ by 2, the flag for a disabled account: 512 is
    // enabled, 514 disabled. A lock counts as disabled in its permanent form alone; one with an
    // ordinary time leaves the account enabled. With no attribute to go by, the account counts as
    // enabled.
    const struct {
        const char *label;
        QList<LdapAttribute> attributes;
        const char *stamp;
    } cases[] = {
        {"OpenLDAP's password policy",
         {attribute("entryCSN", "c1"), attribute("pwdChangedTime", "20261201000000Z"),
          attribute("modifyTimestamp", "20261202000000Z")},
         "pwdChangedTime=20261201000000Z;enabled"},
        {"Active Directory",
         {attribute("PWDLASTSET", "1339"), attribute("userAccountControl", "512")},
         "pwdLastSet=1339;enabled"},
        {"Active Directory, disabled",
         {attribute("pwdLastSet", "1339"), attribute("userAccountControl", "514")},
         "pwdLastSet=1339;disabled"},
        {"no password time",
         {attribute("modifyTimestamp", "20261202000000Z"), attribute("entryCSN", "c1")},
         "entryCSN=c1;modifyTimestamp=20261202000000Z;enabled"},
        {"locked by an administrator",
         {attribute("entryCSN", "c1"), attribute("pwdAccountLockedTime", "000001010000Z")},
         "entryCSN=c1;disabled"},
        {"locked for a while by failed logins",
         {attribute("entryCSN", "c1"), attribute("pwdAccountLockedTime", "20261217000000Z")},
         "entryCSN=c1;enabled"},
        {"nothing told", {attribute("uid", "ann")}, "enabled"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(DirectoryServerUserSynchronizerUtil::passwordStamp(c.attributes), QString::fromLatin1(c.stamp));
    }
}

// The test directory keeps no password time: its change sequence number tells of a new password, and the account
// flags of its test schema of a disabled account. The first run stores what each entry tells and ends nothing but
// the credentials of an account the directory had disabled already (as before an upgrade, a leaver's account kept
// disabled); the run after a change ends that user's credentials, once.
TEST_F(DirectoryServerSynchronizerTest, APasswordChangedOrAnAccountDisabledInTheDirectoryEndsItsCredentialsOnce)
{
    // Names the users whose credentials the captured events end, in event order. Ordinary updates
    // are skipped, and the type is checked first because the cast to UserUpdatedEngineEvent is
    // right for that type alone.
    const auto endings = [this] {
        QStringList userNames;
        for (qsizetype i = 0; i < events().size(); ++i) {
            if (events().at(i).type() != EngineEventType::UserUpdated)
                continue;
            const auto *updated = events().as<UserUpdatedEngineEvent>(i);
            if (updated->isPasswordChangedElsewhere())
                userNames.append(updated->user().userName());
        }
        return userNames;
    };
    // The endings of the next run.
    const auto endingsOfARun = [&] {
        // Without clearing, endings of earlier runs would be counted again. The number of ended
        // runs is read before restart(), so that the wait is for the new run.
        events().clear();
        const int ended = m_synchronizer->endedRuns();
        m_synchronizer->restart();
        EXPECT_TRUE(waitUntil([&] { return m_synchronizer->endedRuns() == ended + 1; }, waitCeilingMs(20000)));
        return endings();
    };
    // The directory client is needed before a synchronizer exists, so it gets an owner of its own
    // that lives until the end of the test.
    QObject owner;
    LdapClient *admin = LdapClient::create(&owner);
    admin->connect(QStringLiteral("127.0.0.1"), s_slapd->port(), false);
    ASSERT_TRUE(waitUntil([admin] { return admin->state() == LdapClient::Connected; }));
    admin->bind(SlapdServer::AdminDn, SlapdServer::AdminPassword);
    ASSERT_TRUE(waitUntil([admin] { return admin->state() == LdapClient::Bound; }));
    // Returns once the directory has answered, so that the next run reads the changed entry. A
    // time-out and a refused change both give false.
    const auto modify = [admin](const char *uid, const LdapModifyOption &option) {
        LdapOperationResult *change =
            admin->modify(QStringLiteral("uid=%1,ou=people,dc=test").arg(QLatin1String(uid)), {option});
        return waitUntil([change] { return change->state() == LdapOperationResult::Finished; })
            && change->result().code() == LdapResultCode::Success;
    };
    // Known to the server before, with no stamp yet: disabled in the directory before the first run.
    addUser(QStringLiteral("ivy"), true);
    ASSERT_TRUE(modify("ivy", LdapModifyOption(0, LdapAttribute("userAccountControl", {"514"}))));
    runOnce();
    // ann, bob and the others are stored with their first stamps and end nothing; ivy alone was
    // already disabled.
    EXPECT_EQ(endings(), QStringList{QStringLiteral("ivy")});
    // ivy is still disabled, but her stamp is now stored and has not changed, so her credentials
    // are not ended again.
    EXPECT_EQ(endingsOfARun(), QStringList());
    const qint64 annId = user(QStringLiteral("ann")).userId();
    const QString stamp = storage()->userDao()->selectDirectoryPasswordStamp(annId);
    EXPECT_TRUE(stamp.startsWith(QStringLiteral("entryCSN="))) << stamp.toStdString();

    // Any write to an entry gives it a new entryCSN, and this is how the new password shows
    // without a password time.
    ASSERT_TRUE(modify("ann", LdapModifyOption(2, LdapAttribute("userPassword", {"new-pw"}))));
    EXPECT_EQ(endingsOfARun(), QStringList{QStringLiteral("ann")});
    // The new stamp is stored by the same run that ends the credentials. If the old one stayed,
    // the run checked next would end them once more.
    EXPECT_NE(storage()->userDao()->selectDirectoryPasswordStamp(annId), stamp);
    EXPECT_EQ(endingsOfARun(), QStringList());

    // Disabled, as Active Directory flags it.
    ASSERT_TRUE(modify("bob", LdapModifyOption(2, LdapAttribute("userAccountControl", {"514"}))));
    // The stamp changes in both parts here, the sequence number and the state, yet bob is named
    // once.
    EXPECT_EQ(endingsOfARun(), QStringList{QStringLiteral("bob")});
    EXPECT_TRUE(storage()
                    ->userDao()
                    ->selectDirectoryPasswordStamp(user(QStringLiteral("bob")).userId())
                    .endsWith(QStringLiteral(";disabled")));
}

} // namespace
