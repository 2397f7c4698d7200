#include "user/email_address_verification_data_pool.h"

#include "random_util.h"

#include <QTimer>

namespace network_message_processor_impl {

namespace {

const QString kObjectName = QStringLiteral("network_message_processor_impl::EmailAddressVerificationDataPool::instance");
constexpr qint64 kHourMsec = 3600000;

void dropOlderThan(QList<qint64> *times, qint64 limit)
{
    qsizetype expired = 0;
    while (expired < times->size() && times->at(expired) <= limit)
        ++expired;
    times->remove(0, expired);
}

void dropOlderThan(QHash<QString, QList<qint64>> *timesByKey, qint64 limit)
{
    for (auto it = timesByKey->begin(); it != timesByKey->end();) {
        dropOlderThan(&it.value(), limit);
        it = it.value().isEmpty() ? timesByKey->erase(it) : std::next(it);
    }
}

} // namespace

EmailAddressVerificationDataPool *EmailAddressVerificationDataPool::instance(QObject *server)
{
    if (auto *pool = server->findChild<EmailAddressVerificationDataPool *>(kObjectName, Qt::FindDirectChildrenOnly))
        return pool;
    auto *pool = new EmailAddressVerificationDataPool(server);
    pool->setObjectName(kObjectName);
    return pool;
}

EmailAddressVerificationDataPool::EmailAddressVerificationDataPool(QObject *parent)
    : QObject(parent)
    , m_serviceTimer(new QTimer(this))
    , m_now([this] { return m_elapsed.elapsed(); })
{
    m_elapsed.start();
    m_serviceTimer->setInterval(kServiceIntervalMsec);
    connect(m_serviceTimer, &QTimer::timeout, this, &EmailAddressVerificationDataPool::service);
    m_serviceTimer->start();
}

bool EmailAddressVerificationDataPool::isExpired(const EmailAddressVerificationData &data) const
{
    return data.m_createdUtcMillis + kLifetimeMsec < m_now();
}

void EmailAddressVerificationDataPool::service()
{
    m_entries.removeIf([this](const EmailAddressVerificationData &data) { return isExpired(data); });
    const qint64 hourAgo = m_now() - kHourMsec;
    dropOlderThan(&m_mailsByAddress, hourAgo);
    dropOlderThan(&m_mailsByPeer, hourAgo);
    dropOlderThan(&m_mails, hourAgo);
}

EmailAddressVerificationData EmailAddressVerificationDataPool::createVerificationData(const QString &userName,
                                                                                      const QString &emailAddress)
{
    service();
    m_entries.removeIf([&](const EmailAddressVerificationData &data) {
        return data.m_userName == userName || data.m_emailAddress == emailAddress;
    });
    EmailAddressVerificationData data;
    data.m_isNull = false;
    data.m_userName = userName;
    data.m_emailAddress = emailAddress;
    data.m_verificationCode = QString::fromLatin1(RandomUtil::randomBytes(8).toHex());
    data.m_createdUtcMillis = m_now();
    m_entries.append(data);
    return data;
}

EmailAddressVerificationData EmailAddressVerificationDataPool::findByUserName(const QString &userName) const
{
    for (const EmailAddressVerificationData &data : m_entries) {
        if (data.m_userName == userName)
            return isExpired(data) ? EmailAddressVerificationData() : data;
    }
    return EmailAddressVerificationData();
}

bool EmailAddressVerificationDataPool::isValid(const QString &userName, const QString &emailAddress,
                                               const QString &verificationCode) const
{
    const EmailAddressVerificationData data = findByUserName(userName);
    return !data.m_isNull && data.m_emailAddress == emailAddress && data.m_verificationCode == verificationCode;
}

bool EmailAddressVerificationDataPool::takeMailAllowance(const QString &emailAddress, const QString &peer)
{
    service();
    const qint64 now = m_now();
    QList<qint64> &byAddress = m_mailsByAddress[emailAddress.toCaseFolded()];
    QList<qint64> &byPeer = m_mailsByPeer[peer];
    const bool allowed = (byAddress.isEmpty() || byAddress.constLast() + kMinMailIntervalPerAddressMsec <= now)
        && byAddress.size() < kMailsPerAddressPerHour && byPeer.size() < kMailsPerPeerPerHour
        && m_mails.size() < kMailsPerHour;
    if (allowed) {
        byAddress.append(now);
        byPeer.append(now);
        m_mails.append(now);
    }
    // Empty lists stay only until the next service.
    return allowed;
}

} // namespace network_message_processor_impl
