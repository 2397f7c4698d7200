#pragma once

// The users' reactions to one text message: at most one short Unicode text per user, grouped by text, each
// with the time it was set. Stored inside the message's properties.

#include <QByteArray>
#include <QList>
#include <QString>

class TextMessageUserReaction
{
public:
    TextMessageUserReaction() = default;
    TextMessageUserReaction(const QString &reactionUnicodeText, qint64 userId, qint64 createdUtcMillis);

    // The value that stands in for a missing reaction.
    static const TextMessageUserReaction &nullReaction();

    // No text, or no user.
    bool isNull() const { return m_reactionUnicodeText.isEmpty() || m_userId < 0; }

    const QString &reactionUnicodeText() const { return m_reactionUnicodeText; }
    qint64 userId() const { return m_userId; }
    qint64 createdUtcMillis() const { return m_createdUtcMillis; }

    // Two null reactions are equal whatever they hold.
    friend bool operator==(const TextMessageUserReaction &a, const TextMessageUserReaction &b);

private:
    QString m_reactionUnicodeText;
    qint64 m_userId = -1;
    qint64 m_createdUtcMillis = 0;
};

class TextMessageUserReactions
{
public:
    // All reactions of a group share one text: the text of its first reaction.
    using Group = QList<TextMessageUserReaction>;

    TextMessageUserReactions() = default;

    const QList<Group> &groups() const { return m_groups; }

    // Sets the user's reaction: a new text replaces the user's previous one, the same text again takes it
    // back, an empty text removes it. A negative user id changes nothing.
    void setUserReaction(qint64 userId, const QString &reaction);

    QByteArray toByteArray() const;
    // Empty bytes give no reactions; bytes that cannot be read give no reactions and one critical line.
    static TextMessageUserReactions fromByteArray(const QByteArray &bytes);

    friend bool operator==(const TextMessageUserReactions &a, const TextMessageUserReactions &b)
    {
        return a.m_groups == b.m_groups;
    }

private:
    void addReaction(const TextMessageUserReaction &reaction);
    // Drops empty groups and puts the largest groups first.
    void normalize();

    QList<Group> m_groups;
};
