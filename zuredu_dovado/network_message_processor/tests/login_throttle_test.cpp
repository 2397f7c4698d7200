#include "login_throttle.h"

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

    QObject m_parent;
    LoginThrottle m_throttle{&m_parent};
    qint64 m_now = 1;
    const QHostAddress m_here{QStringLiteral("192.0.2.1")};
    const QHostAddress m_there{QStringLiteral("198.51.100.7")};
};

TEST_F(LoginThrottleTest, TheFifthFailureWithinTheWindowLocksTheAccountAndTheAddressOut)
{
    EXPECT_EQ(fail(QStringLiteral("bob"), m_here, 4), 0);
    EXPECT_EQ(m_throttle.lockoutRemainingMsec(QStringLiteral("bob"), m_here), 0);
    EXPECT_EQ(fail(QStringLiteral("bob"), m_here), LoginThrottle::kFirstLockoutMsec);

    // The account from anywhere, and the address for any account.
    EXPECT_EQ(m_throttle.lockoutRemainingMsec(QStringLiteral("bob"), m_there), kMinute);
    EXPECT_EQ(m_throttle.lockoutRemainingMsec(QStringLiteral("alice"), m_here), kMinute);
    EXPECT_EQ(m_throttle.lockoutRemainingMsec(QStringLiteral("alice"), m_there), 0);
    // Without an address (the web API) only the account counts.
    EXPECT_EQ(m_throttle.lockoutRemainingMsec(QStringLiteral("alice"), QHostAddress()), 0);

    m_now += kMinute;
    EXPECT_EQ(m_throttle.lockoutRemainingMsec(QStringLiteral("bob"), m_here), 0);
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

TEST_F(LoginThrottleTest, ASuccessClearsTheAccountAndTheAddress)
{
    fail(QStringLiteral("bob"), m_here, 5);
    fail(QStringLiteral("carol"), m_there, 4);
    m_throttle.recordSuccess(QStringLiteral("bob"), m_here);
    EXPECT_EQ(m_throttle.lockoutRemainingMsec(QStringLiteral("bob"), m_here), 0);
    EXPECT_EQ(fail(QStringLiteral("bob"), m_here, 4), 0);
    // Other accounts keep their count.
    EXPECT_EQ(fail(QStringLiteral("carol"), m_there), kMinute);
}

} // namespace
