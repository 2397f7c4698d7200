#include "user.h"

#include "to_string_builder.h"

#include <QCryptographicHash>

QString User::displayName() const
{
    const QString nickname = m_properties.nickname().trimmed();
    if (!nickname.isEmpty())
        return nickname;
    const QString fullName =
        (m_properties.firstName().trimmed() + QLatin1Char(' ') + m_properties.lastName().trimmed()).trimmed();
    if (!fullName.isEmpty())
        return fullName;
    return m_userName;
}

QString User::passwordHashFromPassword(const QString &password)
{
    const QByteArray digest = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(digest.toHex());
}

TESMAR_VALUE_TO_STRING_FROM_FIELDS(User)
