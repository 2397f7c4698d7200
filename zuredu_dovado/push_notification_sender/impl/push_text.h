#pragma once

// The texts of pushes: the body of a text-message push is the message's text as a phone shows it in a
// notification: markup removed (Markdown rendered first), cut to 256 UTF-16 code units, mentions resolved to
// login names.

#include <QList>
#include <QString>

class Engine;
class TextMessage;

namespace push_notification_sender_impl {

// GitHub-flavoured Markdown rendered to HTML; empty for an empty text or when the renderer fails.
QString markdownToHtml(const QString &text);

// The body of the push for a new message. The mentions are resolved after the cut, so the body may be longer
// than the cut, and a mention cut in the middle stays as cut text.
QString textMessagePushBody(const TextMessage &textMessage, Engine *engine);

// In stored text a mention is "@user#<id>"; a doubled at-sign stands for one literal at-sign.
class MentionRewriter
{
public:
    explicit MentionRewriter(Engine *engine);

    // "@user#7" becomes "@jdoe" (the login name), "@user#99" of no user "@unknown99", "@@" becomes "@".
    // positions gets the index in the result of each resolved name, userIds the resolved users (ascending, each
    // once).
    QString rewriteMentions(const QString &text, QList<int> *positions = nullptr,
                            QList<qint64> *userIds = nullptr) const;

private:
    Engine *m_engine;
};

} // namespace push_notification_sender_impl
