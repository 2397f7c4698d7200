#include "user_set.h"

#include "string_util.h"

User UserSet::findByUserId(qint64 userId) const
{
    const qsizetype index = indexOfKey(userId);
    return index < 0 ? User() : m_list.at(index);
}

void UserSet::removeByUserId(qint64 userId)
{
    removeKey(userId);
}

FlatSet<qint64> UserSet::userIds() const
{
    FlatSet<qint64> ids;
    for (const User &user : m_list)
        ids.insert(user.userId());
    return ids;
}

UserSet UserSet::filteredByIsAdmin(bool isAdmin) const
{
    UserSet result;
    for (const User &user : m_list) {
        if (user.isAdmin() == isAdmin)
            result.insert(user);
    }
    return result;
}

UserSet UserSet::filteredByUserIds(const QList<qint64> &userIds) const
{
    const FlatSet<qint64> wanted(userIds);
    QList<User> matches;
    for (const User &user : m_list) {
        if (wanted.contains(user.userId()))
            matches.append(user);
    }
    return UserSet(matches);
}

QString UserSet::toString() const
{
    static const QString className = StringUtil::shortClassNameFromFullMethodName(QStringLiteral("UserSet::toString"));
    QString text = className + QLatin1Char('[');
    for (qsizetype i = 0; i < m_list.size(); ++i) {
        if (i > 0)
            text += QLatin1String(", ");
        text += QString::number(m_list.at(i).userId());
    }
    text += QLatin1Char(']');
    return text;
}
