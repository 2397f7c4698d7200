#include "user_session_expirer.h"

#include "green_timer.h"
#include "user_session.h"
#include "zuredu_dovado_config.h"

#include <QDateTime>
#include <QDebug>

UserSessionExpirer::UserSessionExpirer(UserSession *userSession, const ZureduDovadoConfig &config)
    : QObject(userSession)
    , m_userSession(userSession)
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
    , m_timeoutMsec(expireTimeoutInMillis(userSession->clientType(), config))
    , m_lastActivityUtcInMillis(m_clock())
{
    if (m_timeoutMsec < 0)
        return;
    m_expireTimer = new GreenTimer(this);
    connect(m_expireTimer, &GreenTimer::timeout, this, &UserSessionExpirer::expireIfIdle);
    m_expireTimer->setInterval(m_timeoutMsec);
    m_expireTimer->setSingleShot(true);
    m_expireTimer->start();
}

void UserSessionExpirer::prolong()
{
    m_lastActivityUtcInMillis = m_clock();
    if (m_expireTimer && m_openStreams == 0)
        m_expireTimer->start(m_timeoutMsec);
}

void UserSessionExpirer::onStreamOpened()
{
    ++m_openStreams;
    m_lastActivityUtcInMillis = m_clock();
    if (m_expireTimer)
        m_expireTimer->stop();
}

void UserSessionExpirer::onStreamClosed()
{
    if (m_openStreams == 0)
        return;
    // The last stream's end is the session's last use.
    if (--m_openStreams == 0)
        prolong();
}

qint64 UserSessionExpirer::lastActivityUtcInMillis() const
{
    return m_openStreams > 0 ? m_clock() : m_lastActivityUtcInMillis;
}

void UserSessionExpirer::setClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
    m_lastActivityUtcInMillis = m_clock();
}

qint64 UserSessionExpirer::expireTimeoutInMillis(const ClientType &clientType, const ZureduDovadoConfig &config)
{
    // Seconds from the command line are multiplied in 64 bits, so a large value cannot wrap into a short or negative
    // timeout; a negative one counts as none left at all.
    qint64 seconds = 0;
    switch (clientType.value()) {
    case ClientType::Web:
        seconds = config.m_webApiSessionTimeoutInSec;
        break;
    case ClientType::Android:
    case ClientType::iOS:
        seconds = config.m_mobileSessionTimeoutInSec;
        break;
    default:
        return -1;
    }
    return qMax<qint64>(0, seconds) * 1000;
}

void UserSessionExpirer::expireIfIdle()
{
    if (m_expireTimer == nullptr || m_openStreams > 0)
        return;
    // The timer may fire a tick early: the session stays its whole timeout, whatever the timer's resolution. (A clock
    // set back since the last use tells nothing: the timer has run its course, and the session ends.)
    const qint64 idleMsec = m_clock() - m_lastActivityUtcInMillis;
    if (idleMsec >= 0 && idleMsec < m_timeoutMsec) {
        m_expireTimer->start(m_timeoutMsec - idleMsec);
        return;
    }
    m_expireTimer->stop();
    qDebug().noquote() << "The" << m_userSession->clientType().name()
             << "client UserSession will be deleted because it has expired by timeout.";
    m_userSession->deleteLater();
}
