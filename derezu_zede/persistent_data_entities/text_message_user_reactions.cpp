#include "text_message_user_reactions.h"

#include "arg_list.h"
#include "arg_reader.h"

#include <QDateTime>
#include <QDebug>

#include <algorithm>

namespace {

bool olderThan(const TextMessageUserReaction &a, const TextMessageUserReaction &b)
{
    return a.createdUtcMillis() < b.createdUtcMillis();
}

const QString &groupText(const TextMessageUserReactions::Group &group)
{
    return group.isEmpty() ? TextMessageUserReaction::nullReaction().reactionUnicodeText()
                           : group.constFirst().reactionUnicodeText();
}

// Removes the user's first reaction from the group and returns it, or the null reaction when there is none.
TextMessageUserReaction takeReactionOf(TextMessageUserReactions::Group *group, qint64 userId)
{
    for (qsizetype i = 0; i < group->size(); ++i) {
        if (group->at(i).userId() == userId)
            return group->takeAt(i);
    }
    return TextMessageUserReaction::nullReaction();
}

} // namespace

TextMessageUserReaction::TextMessageUserReaction(const QString &reactionUnicodeText, qint64 userId,
                                                 qint64 createdUtcMillis)
    : m_reactionUnicodeText(reactionUnicodeText)
    , m_userId(userId)
    , m_createdUtcMillis(createdUtcMillis)
{
}

const TextMessageUserReaction &TextMessageUserReaction::nullReaction()
{
    static const TextMessageUserReaction value;
    return value;
}

bool operator==(const TextMessageUserReaction &a, const TextMessageUserReaction &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.m_reactionUnicodeText == b.m_reactionUnicodeText && a.m_userId == b.m_userId
           && a.m_createdUtcMillis == b.m_createdUtcMillis;
}

void TextMessageUserReactions::setUserReaction(qint64 userId, const QString &reaction)
{
    if (userId < 0)
        return;

    // The user's first reaction, searched group by group.
    TextMessageUserReaction previous;
    bool found = false;
    for (Group &group : m_groups) {
        const auto it = std::find_if(group.cbegin(), group.cend(),
                                     [userId](const TextMessageUserReaction &r) { return r.userId() == userId; });
        if (it != group.cend()) {
            previous = group.takeAt(it - group.cbegin());
            found = true;
            break;
        }
    }

    if (reaction.isEmpty()) {
        if (found)
            normalize();
        return;
    }
    if (found && !previous.isNull() && previous.reactionUnicodeText() == reaction) {
        normalize(); // the same reaction again takes it back
        return;
    }
    addReaction(TextMessageUserReaction(reaction, userId, QDateTime::currentMSecsSinceEpoch()));
    normalize();
}

void TextMessageUserReactions::addReaction(const TextMessageUserReaction &reaction)
{
    for (Group &group : m_groups) {
        if (groupText(group) != reaction.reactionUnicodeText())
            continue;
        takeReactionOf(&group, reaction.userId());
        // Before the first reaction that is not older: equal times put the newest insertion first.
        const auto at = std::find_if(group.cbegin(), group.cend(), [&reaction](const TextMessageUserReaction &r) {
            return r.createdUtcMillis() >= reaction.createdUtcMillis();
        });
        group.insert(at - group.cbegin(), reaction);
        return;
    }
    Group group;
    if (!reaction.isNull())
        group.append(reaction);
    m_groups.append(group);
}

void TextMessageUserReactions::normalize()
{
    m_groups.removeIf([](const Group &group) { return group.isEmpty(); });
    std::stable_sort(m_groups.begin(), m_groups.end(),
                     [](const Group &a, const Group &b) { return a.size() > b.size(); });
}

QByteArray TextMessageUserReactions::toByteArray() const
{
    if (m_groups.isEmpty())
        return QByteArray();

    qsizetype elements = 1;
    qsizetype bytes = 5;
    for (const Group &group : m_groups) {
        elements += 2 + 2 * group.size();
        bytes += 5 + 4 * groupText(group).size() + 5 + 18 * group.size();
    }
    ArgList args;
    args.reserve(bytes, elements);
    args.appendInt32(qint32(m_groups.size()));
    for (const Group &group : m_groups) {
        args.appendString(groupText(group));
        args.appendInt32(qint32(group.size()));
        for (const TextMessageUserReaction &reaction : group) {
            args.appendInt64(reaction.userId());
            args.appendInt64(reaction.createdUtcMillis());
        }
    }
    return args.toByteArray();
}

TextMessageUserReactions TextMessageUserReactions::fromByteArray(const QByteArray &bytes)
{
    TextMessageUserReactions result;
    if (bytes.isEmpty())
        return result;

    ArgReader reader(bytes);
    const qint32 groupCount = reader.readInt32();
    // The counts are not trusted for sizes: every read fails once the elements run out, which ends the loops.
    for (qint32 g = 0; g < groupCount && !reader.hasError(); ++g) {
        const QString text = reader.readString();
        const qint32 reactionCount = reader.readInt32();
        Group group;
        for (qint32 r = 0; r < reactionCount && !reader.hasError(); ++r) {
            const qint64 userId = reader.readInt64();
            const qint64 createdUtcMillis = reader.readInt64();
            const TextMessageUserReaction reaction(text, userId, createdUtcMillis);
            if (!reader.hasError() && !reaction.isNull())
                group.append(reaction);
        }
        if (reader.hasError())
            break;
        std::stable_sort(group.begin(), group.end(), olderThan);
        result.m_groups.append(group);
    }

    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return TextMessageUserReactions();
    }
    return result;
}
