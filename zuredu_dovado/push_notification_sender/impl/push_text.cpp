/*
 * Turns stored message text into the plain text of a push. textMessagePushBody() picks the
 * conversion by markup type, falls back to the raw text, cuts the result and hands it to
 * MentionRewriter. The rewriter walks the mentions from left to right, copying the text between
 * them and asking the engine for each user's name.
 */
#include "push_text.h"

#include "engine.h"
#include "string_util.h"
#include "text_message.h"
#include "user_engine.h"

#include <QRegularExpression>

#include <md4c-html.h>

#include <algorithm>

namespace push_notification_sender_impl {

namespace {

constexpr qsizetype kMaxBodyLength = 256;

void appendHtmlChunk(const MD_CHAR *text, MD_SIZE size, void *userData)
{
    // md4c hands over chunks without a terminating zero, so the size must be passed on.
    static_cast<QByteArray *>(userData)->append(text, static_cast<qsizetype>(size));
}

QString unescapeAtSigns(QStringView text)
{
    QString result = text.toString();
    // Pairs are taken from the left: "@@@" becomes "@@", one escaped sign and the one that opens
    // the mention.
    result.replace(QStringLiteral("@@"), QStringLiteral("@"));
    return result;
}

} // namespace

QString markdownToHtml(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty())
        return QString();
    // The chunks are collected as bytes and decoded once, so a character split between two chunks stays whole.
    QByteArray html;
    const int failed = md_html(utf8.constData(), static_cast<MD_SIZE>(utf8.size()), appendHtmlChunk, &html,
                               MD_DIALECT_GITHUB, 0);
    if (failed != 0)
        return QString();
    return QString::fromUtf8(html);
}

QString textMessagePushBody(const TextMessage &textMessage, Engine *engine)
{
    const QString &text = textMessage.text();
    QString body;
    switch (textMessage.textMarkupType().toInt()) {
    case TextMarkupType::TextHtml:
        body = StringUtil::stripHtmlTags(text);
        break;
    case TextMarkupType::TextMarkdown:
        // The renderer's HTML goes through the same tag stripping as HTML messages; a failed
        // rendering is empty and ends in the raw-text fallback below.
        body = StringUtil::stripHtmlTags(markdownToHtml(text));
        break;
    case TextMarkupType::TextPlain:
    case TextMarkupType::TextCode:
    case TextMarkupType::TextLatex:
        body = text;
        break;
    default:
        break;
    }
    // Markup that renders to nothing, and an unknown markup type, show the raw text.
    if (body.isEmpty())
        body = text;
    if (body.size() > kMaxBodyLength)
        body.truncate(kMaxBodyLength);
    return MentionRewriter(engine).rewriteMentions(body);
}

MentionRewriter::MentionRewriter(Engine *engine)
    : m_engine(engine)
{
}

QString MentionRewriter::rewriteMentions(const QString &text, QList<int> *positions, QList<qint64> *userIds) const
{
    static const QRegularExpression mention(QStringLiteral("(@+)user#(\\d+)"));
    QString result;
    qsizetype copyPosition = 0;
    QRegularExpressionMatchIterator matches = mention.globalMatch(text);
    while (matches.hasNext()) {
        // Skipped matches leave copyPosition where it is, so their text is copied with the next
        // piece: "@@user#7" comes out as "@user#7".
        const QRegularExpressionMatch match = matches.next();
        // An even run of at-signs is escaped literal text, not a mention.
        if (match.capturedLength(1) % 2 == 0)
            continue;
        // An id too large for 64 bits does not convert and stays in the text as written.
        bool isNumber = false;
        const qint64 userId = match.capturedView(2).toLongLong(&isNumber);
        if (!isNumber)
            continue;
        // The copy includes the at-signs in front of the mention, so only the name is added after
        // it.
        result += unescapeAtSigns(QStringView(text).mid(copyPosition, match.capturedEnd(1) - copyPosition));
        const User user = m_engine->userEngine()->userByUserId(userId);
        if (user.isNull()) {
            result += QStringLiteral("unknown") + match.captured(2);
        } else {
            // Taken before the name is appended: for "hi @user#7" the position is 4, just behind
            // the at-sign.
            if (positions)
                positions->append(static_cast<int>(result.size()));
            if (userIds)
                userIds->append(userId);
            result += user.userName();
        }
        copyPosition = match.capturedEnd(0);
    }
    result += unescapeAtSigns(QStringView(text).mid(copyPosition));
    // Only the ids are sorted and made unique. The positions stay in text order, one per resolved
    // mention, so the two lists cannot be paired by index.
    if (userIds) {
        std::sort(userIds->begin(), userIds->end());
        userIds->erase(std::unique(userIds->begin(), userIds->end()), userIds->end());
    }
    return result;
}

} // namespace push_notification_sender_impl
