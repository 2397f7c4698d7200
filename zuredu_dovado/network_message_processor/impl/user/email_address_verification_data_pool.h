#pragma once

// The e-mail verification codes waiting to be used, in memory only, one pool per server. A code lives five minutes;
// a newer code for the same user name or address replaces it. Ages are checked whenever a code is looked up, and a
// timer drops expired codes every 30 s, so the pool costs nothing while nobody registers.
//
// The pool also rations the verification mails, which go to addresses that nobody has proven to own: one per
// address a minute and five an hour, kMailsPerPeerPerHour an hour from one peer address, kMailsPerHour an hour in
// all.
//
// Lifetimes and rations are measured in elapsed time (a monotonic clock, as sessions and lock-outs are): a step of
// the wall clock neither ends codes early nor holds the mails back for the step's length.

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

namespace network_message_processor_impl {

struct EmailAddressVerificationData {
    bool m_isNull = true;
    QString m_userName;
    QString m_emailAddress;
    QString m_verificationCode;
    // When the code was made, in milliseconds of the pool's clock (elapsed time, not the wall clock).
    qint64 m_createdUtcMillis = 0;
};

class EmailAddressVerificationDataPool : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kLifetimeMsec = 300000;
    static constexpr int kServiceIntervalMsec = 30000;
    static constexpr qint64 kMinMailIntervalPerAddressMsec = 60000;
    static constexpr int kMailsPerAddressPerHour = 5;
    static constexpr int kMailsPerPeerPerHour = 30;
    static constexpr int kMailsPerHour = 60;

    // The server's pool, made on first use as the server's child.
    static EmailAddressVerificationDataPool *instance(QObject *server);

    // A new code of 16 lower-case hexadecimal characters; codes for the same user name or address go.
    EmailAddressVerificationData createVerificationData(const QString &userName, const QString &emailAddress);
    // The live code made for the user name; the null entry when there is none or it has expired.
    EmailAddressVerificationData findByUserName(const QString &userName) const;
    // Whether the live code for the user name was sent to that address and is that code (compared exactly).
    bool isValid(const QString &userName, const QString &emailAddress, const QString &verificationCode) const;

    // Whether one more mail may go to the address (letter case aside) on the request of the peer (empty for the
    // web API); a mail allowed is counted.
    bool takeMailAllowance(const QString &emailAddress, const QString &peer);

    // Tests move the clock (milliseconds; only differences count).
    void setClockForTest(std::function<qint64()> nowMsec) { m_now = std::move(nowMsec); }
    qsizetype sizeForTest() const { return m_entries.size(); }

public slots:
    // Drops the expired codes and the mail counts older than an hour.
    void service();

private:
    explicit EmailAddressVerificationDataPool(QObject *parent);
    bool isExpired(const EmailAddressVerificationData &data) const;

    QList<EmailAddressVerificationData> m_entries;
    // Send times of the last hour, oldest first.
    QHash<QString, QList<qint64>> m_mailsByAddress;
    QHash<QString, QList<qint64>> m_mailsByPeer;
    QList<qint64> m_mails;
    QTimer *m_serviceTimer;
    QElapsedTimer m_elapsed;
    std::function<qint64()> m_now;
};

} // namespace network_message_processor_impl
