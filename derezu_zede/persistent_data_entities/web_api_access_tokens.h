#pragma once

// The access tokens of the JSON web API: at most one per user. The server keeps only the SHA-1 of a token's raw
// bytes, the key by which a presented token is found; the token itself is handed to the client once and never
// stored. All users' tokens together are stored as one server property.

#include "value_fields.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>

class WebApiAccessToken
{
#define WebApiAccessToken_FIELDS(F)                                                                                    \
    F(qint64, userId, {}, Value)                                                                                       \
    /* The end of the token's validity, UTC milliseconds since the epoch, as its renewal asked; -1 (what renewals */   \
    /* stored before the end was kept) for a token without a recorded end. */                                          \
    F(qint64, reservedValue, {}, Value)                                                                                \
    /* Finds the token's owner, so the text gives its length only. */                                                  \
    F(QByteArray, tokenHash, {}, Size)
    TESMAR_VALUE_FIELDS(WebApiAccessToken)

public:
    // Empty bytes for the null token, otherwise Int64 user id, Int64 reserved value, ByteArray hash.
    QByteArray toByteArray() const;
    // Bytes that cannot be read give the null token with one critical line.
    static WebApiAccessToken fromByteArray(const QByteArray &bytes);

    // Whether the token's recorded end has come at that time; a token without a recorded end never expires.
    bool isExpiredAt(qint64 utcMillis) const
    {
        return m_reservedValue >= 0 && utcMillis >= m_reservedValue;
    }

    friend bool operator==(const WebApiAccessToken &, const WebApiAccessToken &) = default;
};

class WebApiAccessTokens
{
public:
    WebApiAccessTokens() = default;
    // Reads the byte form; bytes that cannot be read give no tokens.
    explicit WebApiAccessTokens(const QByteArray &bytes);

    // False, with *out untouched and one critical line, for bytes that cannot be read as a collection; a single
    // unreadable token inside a readable collection is skipped.
    static bool fromByteArray(const QByteArray &bytes, WebApiAccessTokens *out);
    // One ByteArray element per token in ascending user id order; no tokens give empty bytes.
    QByteArray toByteArray() const;

    // Stores the token under its user id; a user's previous token stops working at once.
    void insert(const WebApiAccessToken &token);
    // Removes the user's token, which stops working at once; false when the user had none.
    bool remove(qint64 userId);
    // The owner of the token with that hash, or -1.
    qint64 userIdByAccessToken(const QByteArray &tokenHash) const;

    const QMap<qint64, WebApiAccessToken> &userIdToTokenMap() const { return m_userIdToTokenMap; }

    QString toString() const;

private:
    QMap<qint64, WebApiAccessToken> m_userIdToTokenMap;
    QHash<QByteArray, qint64> m_userIdByTokenHash;
};
