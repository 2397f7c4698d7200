/*
 * Stores web API tokens as bytes and finds a token's owner by its hash. WebApiAccessTokens keeps
 * two maps, from user id to token and from token hash to user id, which insert() and remove()
 * change together. Only the first map is written out; reading passes each token through insert(),
 * which builds the hash map again.
 */
#include "web_api_access_tokens.h"

#include "arg_list.h"
#include "to_string_builder.h"

#include <QDebug>

TESMAR_VALUE_TO_STRING_FROM_FIELDS(WebApiAccessToken)

QByteArray WebApiAccessToken::toByteArray() const
{
    if (m_isNull)
        return QByteArray();
    ArgList args;
    args.appendInt64(m_userId);
    args.appendInt64(m_reservedValue);
    args.appendByteArray(m_tokenHash);
    return args.toByteArray();
}

WebApiAccessToken WebApiAccessToken::fromByteArray(const QByteArray &bytes)
{
    ArgList args;
    qint64 userId = 0;
    qint64 reservedValue = 0;
    QByteArray tokenHash;
    // The positions follow the order in which toByteArray() appends: user id, reserved value,
    // hash. The first element that fails ends the chain, and the values read so far are discarded.
    if (!ArgList::fromByteArray(bytes, &args) || !args.getInt64(0, &userId) || !args.getInt64(1, &reservedValue)
        || !args.getByteArray(2, &tokenHash)) {
        qCritical() << "Wrong args";
        return WebApiAccessToken();
    }
    return WebApiAccessToken(userId, reservedValue, tokenHash);
}

WebApiAccessTokens::WebApiAccessTokens(const QByteArray &bytes)
{
    // The result can be ignored because a failed read leaves the new object empty.
    fromByteArray(bytes, this);
}

bool WebApiAccessTokens::fromByteArray(const QByteArray &bytes, WebApiAccessTokens *out)
{
    ArgList args;
    if (!ArgList::fromByteArray(bytes, &args)) {
        qCritical() << "Wrong args";
        return false;
    }
    // Filling a local collection first means that a failure halfway leaves *out as it was.
    WebApiAccessTokens tokens;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QByteArray tokenBytes;
        if (!args.getByteArray(i, &tokenBytes)) {
            qCritical() << "Wrong args";
            return false;
        }
        const WebApiAccessToken token = WebApiAccessToken::fromByteArray(tokenBytes);
        // The failed read has already been logged, and insert() would log the null token a second
        // time. If two elements name the same user, the later one wins.
        if (!token.isNull())
            tokens.insert(token);
    }
    *out = tokens;
    return true;
}

QByteArray WebApiAccessTokens::toByteArray() const
{
    ArgList args;
    for (const WebApiAccessToken &token : m_userIdToTokenMap)
        args.appendByteArray(token.toByteArray());
    return args.toByteArray();
}

void WebApiAccessTokens::insert(const WebApiAccessToken &token)
{
    if (token.isNull()) {
        qCritical() << "token.isNull()";
        return;
    }
    // A renewed token replaces the previous one, which must no longer authenticate anyone.
    const auto previous = m_userIdToTokenMap.constFind(token.userId());
    // The old hash must be taken out before the map entry is overwritten, since that entry is the
    // only place to learn it from.
    if (previous != m_userIdToTokenMap.constEnd()) {
        const auto indexed = m_userIdByTokenHash.constFind(previous->tokenHash());
        // The owner is compared because the hash entry may belong to someone else by now. If users
        // 1 and 2 were inserted with the same hash, it points to 2, and replacing or removing the
        // token of user 1 must leave it.
        if (indexed != m_userIdByTokenHash.constEnd() && indexed.value() == token.userId())
            m_userIdByTokenHash.erase(indexed);
    }
    m_userIdToTokenMap.insert(token.userId(), token);
    m_userIdByTokenHash.insert(token.tokenHash(), token.userId());
}

bool WebApiAccessTokens::remove(qint64 userId)
{
    const auto token = m_userIdToTokenMap.constFind(userId);
    if (token == m_userIdToTokenMap.constEnd())
        return false;
    const auto indexed = m_userIdByTokenHash.constFind(token->tokenHash());
    if (indexed != m_userIdByTokenHash.constEnd() && indexed.value() == userId)
        m_userIdByTokenHash.erase(indexed);
    // This comes last because the iterator still supplies the hash for the lookup above.
    m_userIdToTokenMap.erase(token);
    return true;
}

qint64 WebApiAccessTokens::userIdByAccessToken(const QByteArray &tokenHash) const
{
    // Only the hash is matched here; whether the token's recorded end has come is a separate
    // question for isExpiredAt().
    return m_userIdByTokenHash.value(tokenHash, -1);
}

QString WebApiAccessTokens::toString() const
{
    ToStringBuilder builder(QStringLiteral("WebApiAccessTokens"));
    builder.add(QStringLiteral("m_userIdToTokenMap.size()"), QString::number(m_userIdToTokenMap.size()));
    return builder.toString();
}
