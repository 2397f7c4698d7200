/*
 * Looks up, filters, strips and searches the users of a set. The filters collect matching users in
 * list order and build a new set from them, while the two stripping operations replace users in
 * place. Searching ranks matches by position and returns them in that order instead of by id.
 */
#include "user_set.h"

#include <QDate>

#include <algorithm>
#include <utility>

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
    return keys();
}

UserSet UserSet::filteredByIsAdmin(bool isAdmin) const
{
    QList<User> matches;
    for (const User &user : m_list) {
        if (user.isAdmin() == isAdmin)
            matches.append(user);
    }
    return UserSet(matches);
}

UserSet UserSet::filteredByUserIds(const QList<qint64> &userIds) const
{
    // Making a set of the ids first gives the loop one membership test per user, whatever the
    // order or repetition in the argument.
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
    static const QString className = QStringLiteral("UserSet");
    QString text = className + QLatin1Char('[');
    for (qsizetype i = 0; i < m_list.size(); ++i) {
        if (i > 0)
            text += QLatin1String(", ");
        text += QString::number(m_list.at(i).userId());
    }
    text += QLatin1Char(']');
    return text;
}

namespace {

User withoutPasswordHash(const User &user)
{
    if (user.isNull())
        return User();
    return User(user.userId(), user.userName(), QString(), user.status(), user.isAdmin(), user.properties(),
                user.createdUtcMillis(), user.lastModifiedUtcMillis());
}

// The user name and the password hash are carried over, so a caller that wants the hash gone as
// well must also call clearPasswordHashes().
User withoutPersonalDetails(const User &user)
{
    if (user.isNull())
        return User();
    UserProperties properties = user.properties();
    properties.setTitle(QString());
    properties.setFirstName(QString());
    properties.setMiddleName(QString());
    properties.setLastName(QString());
    properties.setNickname(QString());
    properties.setDateOfBirth(QDate());
    properties.setJobTitle(QString());
    properties.setJobDepartment(QString());
    properties.setJobDescription(QString());
    properties.setPhoneNumbers(QStringList());
    properties.setSocialProfileUrls(QStringList());
    properties.setPostalAddresses(QStringList());
    // Clients expect the address list to hold one entry.
    properties.setEmailAddress(QString());
    return User(user.userId(), user.userName(), user.passwordHash(), user.status(), user.isAdmin(), properties,
                user.createdUtcMillis(), user.lastModifiedUtcMillis());
}

} // namespace

void UserSet::clearPasswordHashes()
{
    // The replacement has the same user id, so the list stays in id order without sorting again.
    for (User &user : m_list)
        user = withoutPasswordHash(user);
}

void UserSet::hidePersonalDetails(const QList<qint64> &exceptUserIds)
{
    const FlatSet<qint64> spared(exceptUserIds);
    for (User &user : m_list) {
        if (!spared.contains(user.userId()))
            user = withoutPersonalDetails(user);
    }
}

UserSet UserSet::search(const QString &text, int maxCount) const
{
    if (maxCount <= 0)
        return UserSet();
    const QString phrase = text.trimmed();
    if (phrase.isEmpty())
        return UserSet();

    // (match position, index in the set): ordering the pairs ranks by position and keeps the set's order among
    // equal positions; users are copied only for the matches returned.
    QList<std::pair<qsizetype, qsizetype>> matches;
    matches.reserve(m_list.size());
    for (qsizetype index = 0; index < m_list.size(); ++index) {
        const User &user = m_list.at(index);
        // The display name is tried only when the user name has no match, so a later match in the
        // user name counts even if the display name has an earlier one.
        qsizetype position = user.userName().indexOf(phrase, 0, Qt::CaseInsensitive);
        if (position < 0)
            position = user.displayName().indexOf(phrase, 0, Qt::CaseInsensitive);
        if (position >= 0)
            matches.append({position, index});
    }

    // Limiting the count to the number of matches keeps the middle iterator of the partial sort
    // within the list.
    const qsizetype count = std::min<qsizetype>(maxCount, matches.size());
    // Only the first count pairs need to be in order. With the phrase "an" and the user names
    // Joanna, Andy and Dan, the pairs are (2,0), (0,1) and (1,2); a maxCount of 2 puts (0,1) and
    // (1,2) in front, so Andy and Dan are returned.
    std::partial_sort(matches.begin(), matches.begin() + count, matches.end());

    // Appending straight to m_list keeps the ranking; building the set from a list of users would
    // put them in id order.
    UserSet result;
    result.m_list.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        result.m_list.append(m_list.at(matches.at(i).second));
    return result;
}
