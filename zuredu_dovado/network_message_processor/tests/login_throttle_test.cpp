#include "login_throttle.h"

#include "input_validators.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QObject>

#include <gtest/gtest.h>


namespace {

constexpr qint64 kMinute = 60 * 1000;

class LoginThrottleTest : public ::testing::Test
{
protected:
    void SetUp() override { m_throttle.setClock([this] { return m_now; }); }

    // Fails `count` times, a second apart; returns the last lock-out started.
    qint64 fail(const QString &userName, const QHostAddress &address, int count = 1)
    {
        qint64 lockout = 0;
        for (int i = 0; i < count; ++i) {
            m_now += 1000;
            lockout = m_throttle.recordFailure(userName, address);
        }
        return lockout;
    }
    qint64 lockout(const QString &userName, const QHostAddress &address)
    {
        return m_throttle.lockoutRemainingMsec(userName, address);
    }
    static QHostAddress address(int i) { return QHostAddress(QStringLiteral("203.0.113.%1").arg(i)); }

    QObject m_parent;
    LoginThrottle m_throttle{&m_parent};
    qint64 m_now = 1;
    const QHostAddress m_here{QStringLiteral("192.0.2.1")};
    const QHostAddress m_there{QStringLiteral("198.51.100.7")};
};

TEST_F(LoginThrottleTest, TheFifthFailureLocksTheAccountThereButNotItsColleaguesNorTheAccountElsewhere)
{
    EXPECT_EQ(fail(QStringLiteral("bob"), m_here, 4), 0);
    EXPECT_EQ(lockout(QStringLiteral("bob"), m_here), 0);
    EXPECT_EQ(fail(QStringLiteral("bob"), m_here), LoginThrottle::kFirstLockoutMsec);

    // The account from there only: a colleague behind the same address logs in as before.
    EXPECT_EQ(lockout(QStringLiteral("bob"), m_here), kMinute);
    EXPECT_EQ(lockout(QStringLiteral("alice"), m_here), 0);
    EXPECT_EQ(lockout(QStringLiteral("bob"), m_there), 0);
    // Elsewhere the account's answers only wait.
    EXPECT_EQ(m_throttle.accountDelayMsec(QStringLiteral("bob")), LoginThrottle::kAccountDelayMsec);
    EXPECT_EQ(m_throttle.accountDelayMsec(QStringLiteral("alice")), 0);

    m_now += kMinute;
    EXPECT_EQ(lockout(QStringLiteral("bob"), m_here), 0);
}

TEST_F(LoginThrottleTest, GuessingManyNamesFromOneAddressLocksTheAddressAtItsOwnMark)
{
    // Names are counted as sent, known or not.
    for (int i = 0; i < LoginThrottle::kMaxAddressFailures - 1; ++i)
        EXPECT_EQ(fail(QStringLiteral("name%1").arg(i), m_here), 0) << i;
    EXPECT_EQ(lockout(QStringLiteral("alice"), m_here), 0);
    EXPECT_EQ(fail(QStringLiteral("bob"), m_here), kMinute);
    EXPECT_EQ(lockout(QStringLiteral("alice"), m_here), kMinute);
    EXPECT_EQ(lockout(QStringLiteral("alice"), m_there), 0);
    // No single name failed often enough to be slowed down.
    EXPECT_EQ(m_throttle.accountDelayMsec(QStringLiteral("name0")), 0);

    // The address's count has a window of its own.
    m_now += LoginThrottle::kAddressFailureWindowMsec + kMinute;
    EXPECT_EQ(lockout(QStringLiteral("alice"), m_here), 0);
    EXPECT_EQ(fail(QStringLiteral("name0"), m_here), 0);
}

TEST_F(LoginThrottleTest, FailuresOfOneAccountFromEverywhereNeverLockItOutButSlowItsAnswers)
{
    // An attacker who knows the administrator's name and has many addresses, each kept below its lock-out.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(fail(QStringLiteral("admin"), address(i / 4)), 0);
    EXPECT_EQ(lockout(QStringLiteral("admin"), m_here), 0);
    EXPECT_EQ(lockout(QStringLiteral("admin"), address(0)), 0);
    EXPECT_EQ(m_throttle.accountDelayMsec(QStringLiteral("admin")), LoginThrottle::kAccountDelayMsec);

    // The delay counts failures within the window only.
    m_now += LoginThrottle::kFailureWindowMsec;
    EXPECT_EQ(m_throttle.accountDelayMsec(QStringLiteral("admin")), 0);
    fail(QStringLiteral("admin"), m_there, LoginThrottle::kAccountFailuresBeforeDelay - 1);
    EXPECT_EQ(m_throttle.accountDelayMsec(QStringLiteral("admin")), 0);
    fail(QStringLiteral("admin"), m_here);
    EXPECT_EQ(m_throttle.accountDelayMsec(QStringLiteral("admin")), LoginThrottle::kAccountDelayMsec);
}

TEST_F(LoginThrottleTest, FailuresOutsideTheWindowDoNotCount)
{
    fail(QStringLiteral("bob"), m_here, 4);
    m_now += LoginThrottle::kFailureWindowMsec;
    EXPECT_EQ(fail(QStringLiteral("bob"), m_here), 0);
    EXPECT_EQ(fail(QStringLiteral("bob"), m_here, 3), 0);
    EXPECT_EQ(fail(QStringLiteral("bob"), m_here), kMinute);
}

TEST_F(LoginThrottleTest, EachFurtherLockoutLastsTwiceAsLongUpToTheLimit)
{
    // Fails once the last lock-out has passed, and again until a new one starts.
    auto failUntilLocked = [this] {
        for (int i = 0; i < LoginThrottle::kMaxFailures; ++i) {
            if (const qint64 lockout = fail(QStringLiteral("bob"), m_there))
                return lockout;
        }
        return qint64(0);
    };
    QList<qint64> lockouts{failUntilLocked()};
    for (int i = 0; i < 5; ++i) {
        m_now += lockouts.last();
        lockouts.append(failUntilLocked());
    }
    EXPECT_EQ(lockouts,
              (QList<qint64>{kMinute, 2 * kMinute, 4 * kMinute, 8 * kMinute, 15 * kMinute, 15 * kMinute}));

    // A quiet window starts the count and the growth afresh.
    m_now += lockouts.last() + LoginThrottle::kFailureWindowMsec;
    EXPECT_EQ(fail(QStringLiteral("bob"), m_there, 4), 0);
    EXPECT_EQ(fail(QStringLiteral("bob"), m_there), kMinute);
}

TEST_F(LoginThrottleTest, ChecksUnderWayCountAsFailuresUntilTheirOutcome)
{
    using Admission = LoginThrottle::CheckAdmission;
    const QString bob = QStringLiteral("bob");
    const QString alice = QStringLiteral("alice");
    for (int i = 0; i < LoginThrottle::kMaxFailures; ++i)
        EXPECT_EQ(m_throttle.reserveCheck(bob, m_here), Admission::Reserved);
    // The account's allowance from there is taken; a colleague's and the account's elsewhere are not.
    EXPECT_EQ(m_throttle.checkAdmission(bob, m_here), Admission::Full);
    EXPECT_EQ(m_throttle.reserveCheck(alice, m_here), Admission::Reserved);
    m_throttle.releaseCheck(alice, m_here);
    EXPECT_EQ(m_throttle.reserveCheck(bob, m_there), Admission::Reserved);

    // A waiter is woken on a later turn, once a check from its address has ended and its outcome is recorded.
    int wakings = 0;
    m_throttle.waitForCheckRelease(m_here, &m_parent, [&] { ++wakings; });
    m_throttle.releaseCheck(bob, m_here);
    EXPECT_EQ(wakings, 0);
    m_throttle.recordFailure(bob, m_here);
    QCoreApplication::processEvents();
    EXPECT_EQ(wakings, 1);
    // The recorded failure takes the released place: four under way and one failure leave nothing.
    EXPECT_EQ(m_throttle.checkAdmission(bob, m_here), Admission::Full);

    // A success gives its place back and clears bob's failures there.
    m_throttle.releaseCheck(bob, m_here);
    m_throttle.recordSuccess(bob, m_here);
    EXPECT_EQ(m_throttle.reserveCheck(bob, m_here), Admission::Reserved);

    // The four checks under way all fail, and a fifth failure locks the account out there.
    for (int i = 0; i < 4; ++i) {
        m_throttle.releaseCheck(bob, m_here);
        EXPECT_EQ(fail(bob, m_here), 0);
    }
    EXPECT_EQ(fail(bob, m_here), LoginThrottle::kFirstLockoutMsec);
    EXPECT_EQ(m_throttle.reserveCheck(bob, m_here), Admission::LockedOut);
    EXPECT_EQ(m_throttle.reserveCheck(alice, m_here), Admission::Reserved);
    m_throttle.releaseCheck(alice, m_here);
    // Once the lock-out is over, one check at a time until a quiet window has passed.
    m_now += kMinute;
    EXPECT_EQ(m_throttle.reserveCheck(bob, m_here), Admission::Reserved);
    EXPECT_EQ(m_throttle.reserveCheck(bob, m_here), Admission::Full);
}

TEST_F(LoginThrottleTest, ASuccessClearsItsAccountAndItsShareOfTheAddressOnly)
{
    // An address that locks at five failures, as a guesser's would at its own mark.
    LoginThrottle::Settings settings;
    settings.maxAddressFailures = LoginThrottle::kMaxFailures;
    m_throttle.setSettings(settings);
    // Colleagues behind one address mistype; bob then logs in.
    fail(QStringLiteral("alice"), m_here, 2);
    fail(QStringLiteral("bob"), m_here, 2);
    fail(QStringLiteral("bob"), m_there, 3);
    EXPECT_EQ(m_throttle.accountDelayMsec(QStringLiteral("bob")), LoginThrottle::kAccountDelayMsec);
    m_throttle.recordSuccess(QStringLiteral("bob"), m_here);
    EXPECT_EQ(m_throttle.accountDelayMsec(QStringLiteral("bob")), 0);

    // Alice's two failures stay: two more names make four, a fifth locks the address. A login of one's own account
    // does not wipe out what one guessed before.
    EXPECT_EQ(fail(QStringLiteral("carol"), m_here, 2), 0);
    m_throttle.recordSuccess(QStringLiteral("dave"), m_here);
    EXPECT_EQ(fail(QStringLiteral("erin"), m_here), kMinute);
}

// Every count is keyed on the name the check reaches, folded as a directory compares it: spellings of one name
// share the checks under way, the lock-out of the account at an address and the delay of the account everywhere, and
// the success of the account they were checked against clears them. Another name stays apart.
TEST_F(LoginThrottleTest, SpellingsOfOneNameShareEveryCount)
{
    using Admission = LoginThrottle::CheckAdmission;
    const struct {
        const char *label;
        QStringList failedAs;
        QString askedAs;
        // The account the directory login checks them against.
        QString account = QStringLiteral("carol");
    } cases[] = {
        {"capitals anywhere",
         {QStringLiteral("Carol"), QStringLiteral("CAROL"), QStringLiteral("cArOl"), QStringLiteral("caroL"),
          QStringLiteral("CARol")},
         QStringLiteral("carol")},
        {"asked in capitals",
         {QStringLiteral("carol"), QStringLiteral("Carol"), QStringLiteral("cAROL"), QStringLiteral("carOL"),
          QStringLiteral("CaRoL")},
         QStringLiteral("CAROL")},
        {"letters beyond ASCII",
         {QStringLiteral("\u00c9MILE"), QStringLiteral("\u00c9mile"), QStringLiteral("\u00e9milE"),
          QStringLiteral("\u00c9mIlE"), QStringLiteral("\u00e9MILE")},
         QStringLiteral("\u00e9mile"), QStringLiteral("\u00e9mile")},
        {"spaces around and full-width letters",
         {QStringLiteral(" carol"), QStringLiteral("carol "), QStringLiteral("  Carol\t"),
          QStringLiteral("\uff43\uff41\uff52\uff4f\uff4c"), QStringLiteral("\u3000\uff23\uff21\uff32\uff2f\uff2c")},
         QStringLiteral("carol")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(c.failedAs.size(), LoginThrottle::kMaxFailures);
        LoginThrottle throttle(&m_parent);
        qint64 now = 1;
        throttle.setClock([&now] { return now; });

        for (const QString &name : c.failedAs)
            EXPECT_EQ(throttle.reserveCheck(name, m_here), Admission::Reserved);
        EXPECT_EQ(throttle.checkAdmission(c.askedAs, m_here), Admission::Full);
        EXPECT_EQ(throttle.checkAdmission(QStringLiteral("carola"), m_here), Admission::Reserved);
        for (const QString &name : c.failedAs)
            throttle.releaseCheck(name.toUpper(), m_here);
        EXPECT_EQ(throttle.checkAdmission(c.askedAs, m_here), Admission::Reserved);

        // The account's success clears the failures made under every spelling of it.
        for (qsizetype i = 0; i + 1 < c.failedAs.size(); ++i)
            throttle.recordFailure(c.failedAs.at(i), m_here, c.account);
        throttle.recordSuccess(c.account, m_here);
        qint64 lockout = 0;
        for (const QString &name : c.failedAs) {
            now += 1000;
            lockout = throttle.recordFailure(name, m_here, c.account);
        }
        EXPECT_EQ(lockout, LoginThrottle::kFirstLockoutMsec);
        EXPECT_GT(throttle.lockoutRemainingMsec(c.askedAs, m_here), 0);
        EXPECT_EQ(throttle.lockoutRemainingMsec(QStringLiteral("carola"), m_here), 0);
        EXPECT_EQ(throttle.lockoutRemainingMsec(c.askedAs, m_there), 0);

        // From five addresses, once each: the account's answers wait everywhere.
        now += LoginThrottle::kFailureWindowMsec + LoginThrottle::kMaxLockoutMsec;
        for (qsizetype i = 0; i < c.failedAs.size(); ++i)
            throttle.recordFailure(c.failedAs.at(i), address(int(i)));
        EXPECT_EQ(throttle.accountDelayMsec(c.askedAs), LoginThrottle::kAccountDelayMsec);
        EXPECT_EQ(throttle.accountDelayMsec(QStringLiteral("carola")), 0);
    }
}

// Two local accounts whose names differ in letter case share their pauses, but a success of one leaves the failures
// checked against the other: logging in to one's own account does not clear a guesser's tries at a colleague's.
TEST_F(LoginThrottleTest, ASuccessClearsTheFailuresOfTheAccountThatLoggedInOnly)
{
    const QString guessed = QStringLiteral("Dana");
    const QString own = QStringLiteral("dana");
    fail(guessed, m_here, LoginThrottle::kMaxFailures - 1);
    m_throttle.recordSuccess(own, m_here);
    EXPECT_EQ(fail(guessed, m_here), LoginThrottle::kFirstLockoutMsec);
    EXPECT_GT(lockout(own, m_here), 0);

    // Its own failures are cleared, and with them the pause they made.
    m_now += LoginThrottle::kFailureWindowMsec + LoginThrottle::kMaxLockoutMsec;
    EXPECT_EQ(fail(own, m_here, LoginThrottle::kMaxFailures), LoginThrottle::kFirstLockoutMsec);
    m_throttle.recordSuccess(own, m_here);
    EXPECT_EQ(lockout(own, m_here), 0);
    EXPECT_EQ(m_throttle.accountDelayMsec(own), 0);
}

// A name no account can have (a letter and thousands of combining marks, which folding takes in time growing with
// the square of their run) is never folded and counts under its address alone; one of the longest length an account
// may have counts as every name does.
TEST_F(LoginThrottleTest, ANameLongerThanAnyAccountsCountsUnderItsAddressAlone)
{
    using Admission = LoginThrottle::CheckAdmission;
    EXPECT_EQ(LoginThrottle::kMaxNameLength, UserNameInputValidator().maxLength());
    const QString longest(LoginThrottle::kMaxNameLength, QLatin1Char('l'));
    // Marks of two classes in turn: each must be moved in front of the ones before it.
    QString longer = QStringLiteral("a");
    for (int i = 0; i < 16000; ++i)
        longer += QStringLiteral("\u0301\u0316");
    EXPECT_FALSE(LoginThrottle::isLongerThanAnyName(longest));
    EXPECT_TRUE(LoginThrottle::isLongerThanAnyName(longer));
    EXPECT_TRUE(LoginThrottle::countedName(longer).isEmpty());
    EXPECT_LT(LoginThrottle::shownName(longer).size(), LoginThrottle::kMaxNameLength + 30);

    LoginThrottle::Settings settings;
    settings.maxFailures = 2;
    settings.accountFailuresBeforeDelay = 2;
    settings.maxAddressFailures = 4;
    m_throttle.setSettings(settings);
    EXPECT_EQ(m_throttle.reserveCheck(longer, m_here), Admission::Reserved);
    EXPECT_EQ(m_throttle.reserveCheck(longer, m_here), Admission::Reserved);
    m_throttle.releaseCheck(longer, m_here);
    m_throttle.releaseCheck(longer, m_here);
    EXPECT_EQ(fail(longer, m_here, 3), 0);
    // Neither the name nor its start is paused or delayed by them, here or elsewhere.
    EXPECT_EQ(lockout(longer, m_there), 0);
    EXPECT_EQ(m_throttle.accountDelayMsec(longer), 0);
    EXPECT_EQ(m_throttle.accountDelayMsec(QStringLiteral("a")), 0);
    EXPECT_EQ(m_throttle.checkAdmission(QStringLiteral("a"), m_here), Admission::Reserved);
    // The address's own mark is reached all the same, whatever the names.
    EXPECT_EQ(fail(longer, m_here), LoginThrottle::kFirstLockoutMsec);
    EXPECT_EQ(m_throttle.checkAdmission(longer, m_here), Admission::LockedOut);
    EXPECT_GT(lockout(QStringLiteral("bob"), m_here), 0);
    EXPECT_EQ(lockout(longer, m_there), 0);

    EXPECT_EQ(fail(longest, m_there, 2), LoginThrottle::kFirstLockoutMsec);
    EXPECT_GT(lockout(longest, m_there), 0);
    EXPECT_GT(m_throttle.accountDelayMsec(longest), 0);
}

TEST_F(LoginThrottleTest, TheSettingsGiveTheFigures)
{
    LoginThrottle::Settings settings;
    settings.maxFailures = 2;
    settings.firstLockoutMsec = 5000;
    settings.accountFailuresBeforeDelay = 3;
    settings.accountDelayMsec = 700;
    settings.maxAddressFailures = 3;
    settings.addressFailureWindowMsec = 10000;
    m_throttle.setSettings(settings);
    EXPECT_EQ(fail(QStringLiteral("a"), address(9)), 0);
    EXPECT_EQ(fail(QStringLiteral("b"), address(9)), 0);
    EXPECT_EQ(fail(QStringLiteral("c"), address(9)), 5000);
    m_now += 5000 + 10000;
    EXPECT_EQ(fail(QStringLiteral("d"), address(9)), 0);
    EXPECT_EQ(fail(QStringLiteral("bob"), m_here), 0);
    EXPECT_EQ(fail(QStringLiteral("bob"), m_here), 5000);
    EXPECT_EQ(m_throttle.accountDelayMsec(QStringLiteral("bob")), 0);
    fail(QStringLiteral("bob"), m_there);
    EXPECT_EQ(m_throttle.accountDelayMsec(QStringLiteral("bob")), 700);
}

} // namespace
