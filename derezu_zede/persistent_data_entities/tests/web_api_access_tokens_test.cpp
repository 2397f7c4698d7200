/*
 * Checks a single access token and the collection that keeps at most one token per user. The
 * collection answers two questions, which token a user has and which user a hash belongs to, and
 * inserting, removing and reading must keep both answers in step. The tests therefore look up old
 * and new hashes after each change. Reading is tested at two levels: a broken collection is
 * refused as a whole, while a broken token inside a readable one costs only itself.
 */
#include "web_api_access_tokens.h"

#include "arg_list.h"
#include "log_capture.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <limits>

namespace {

QByteArray hashOf(const char *token)
{
    // The hash is the raw 20 bytes, not hex text.
    return QCryptographicHash::hash(QByteArray(token), QCryptographicHash::Sha1);
}

} // namespace

TEST(WebApiAccessToken, ByteFormAndReader)
{
    const WebApiAccessToken token(5, -1, hashOf("a"));
    const QByteArray bytes = token.toByteArray();
    // Two 64-bit numbers with the mark 08, where -1 is eight ff bytes, then the mark 18 with the
    // length 0x14 = 20 before the hash.
    EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("080500000000000000" "08ffffffffffffffff" "1814000000")));
    EXPECT_EQ(bytes.size(), 9 + 9 + 5 + 20);
    EXPECT_EQ(WebApiAccessToken::fromByteArray(bytes), token);
    EXPECT_TRUE(WebApiAccessToken().toByteArray().isEmpty());
    // The hash finds the token's owner: the text gives its length only.
    EXPECT_EQ(token.toString(), "WebApiAccessToken[m_userId=5, m_reservedValue=-1, m_tokenHash.size()=20]");

    ArgList four;
    ASSERT_TRUE(ArgList::fromByteArray(bytes, &four));
    // Elements after the third are ignored, but fewer than three make the token unreadable, as
    // below.
    four.appendBool(true);
    EXPECT_EQ(WebApiAccessToken::fromByteArray(four.toByteArray()), token);

    LogCapture log;
    ArgList two;
    two.appendInt64(5);
    two.appendInt64(-1);
    EXPECT_TRUE(WebApiAccessToken::fromByteArray(two.toByteArray()).isNull());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first().text, "Wrong args");
}

TEST(WebApiAccessTokens, RenewalReplacesTheUsersTokenAndRetiresTheOldHash)
{
    WebApiAccessTokens tokens;
    tokens.insert(WebApiAccessToken(5, -1, hashOf("first")));
    tokens.insert(WebApiAccessToken(7, -1, hashOf("other")));
    // The second token of user 5 replaces the first, and the hash of the first must leave the
    // lookup, or the old token would still find the user.
    tokens.insert(WebApiAccessToken(5, -1, hashOf("second")));

    EXPECT_EQ(tokens.userIdToTokenMap().size(), 2);
    EXPECT_EQ(tokens.userIdByAccessToken(hashOf("second")), 5);
    EXPECT_EQ(tokens.userIdByAccessToken(hashOf("other")), 7);
    EXPECT_EQ(tokens.userIdByAccessToken(hashOf("first")), -1);
    EXPECT_EQ(tokens.userIdByAccessToken(hashOf("never")), -1);

    ArgList args;
    ASSERT_TRUE(ArgList::fromByteArray(tokens.toByteArray(), &args));
    ASSERT_EQ(args.size(), 2);
    QByteArray firstToken;
    ASSERT_TRUE(args.getByteArray(0, &firstToken));
    // Tokens are written in order of user id, so user 5 comes before 7 and its renewed token is
    // element 0.
    EXPECT_EQ(WebApiAccessToken::fromByteArray(firstToken).tokenHash(), hashOf("second"));
    EXPECT_EQ(tokens.toString(), "WebApiAccessTokens[m_userIdToTokenMap.size()=2]");
}

TEST(WebApiAccessTokens, ARemovedTokenNoLongerFindsItsUserAndItsEndIsKept)
{
    WebApiAccessTokens tokens;
    tokens.insert(WebApiAccessToken(5, 2000, hashOf("ending")));
    tokens.insert(WebApiAccessToken(7, -1, hashOf("without an end")));
    EXPECT_FALSE(tokens.userIdToTokenMap().value(5).isExpiredAt(1999));
    // The end itself already counts as expired: 1999 is still valid, 2000 is not.
    EXPECT_TRUE(tokens.userIdToTokenMap().value(5).isExpiredAt(2000));
    // An end never recorded (tokens renewed before one was kept) never comes.
    EXPECT_FALSE(tokens.userIdToTokenMap().value(7).isExpiredAt(std::numeric_limits<qint64>::max()));
    EXPECT_EQ(WebApiAccessTokens(tokens.toByteArray()).userIdToTokenMap().value(5).reservedValue(), 2000);

    // The result tells whether there was a token to remove, so a second call returns false.
    EXPECT_TRUE(tokens.remove(5));
    EXPECT_FALSE(tokens.remove(5));
    EXPECT_EQ(tokens.userIdByAccessToken(hashOf("ending")), -1);
    EXPECT_EQ(tokens.userIdByAccessToken(hashOf("without an end")), 7);
    EXPECT_EQ(tokens.userIdToTokenMap().keys(), QList<qint64>{7});
}

TEST(WebApiAccessTokens, RenewalDoesNotRetireAHashThatNowBelongsToAnotherUser)
{
    WebApiAccessTokens tokens;
    tokens.insert(WebApiAccessToken(5, -1, hashOf("shared")));
    // One hash leads to one user, so this insertion hands the shared hash to user 7.
    tokens.insert(WebApiAccessToken(7, -1, hashOf("shared")));
    // Renewal drops the old hash of user 5 only if it still leads to user 5. Without that check
    // user 7 would no longer be found.
    tokens.insert(WebApiAccessToken(5, -1, hashOf("new")));
    EXPECT_EQ(tokens.userIdByAccessToken(hashOf("shared")), 7);
    EXPECT_EQ(tokens.userIdByAccessToken(hashOf("new")), 5);
}

TEST(WebApiAccessTokens, InsertRefusesTheNullToken)
{
    LogCapture log;
    WebApiAccessTokens tokens;
    tokens.insert(WebApiAccessToken());
    EXPECT_TRUE(tokens.userIdToTokenMap().isEmpty());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first().text, "token.isNull()");
}

TEST(WebApiAccessTokens, RoundTripAndEmptyBytes)
{
    WebApiAccessTokens tokens;
    for (qint64 userId : {9, 2, 4})
        tokens.insert(WebApiAccessToken(userId, -1, hashOf(QByteArray::number(userId).constData())));

    WebApiAccessTokens read;
    ASSERT_TRUE(WebApiAccessTokens::fromByteArray(tokens.toByteArray(), &read));
    EXPECT_EQ(read.userIdToTokenMap(), tokens.userIdToTokenMap());
    // The bytes hold just the tokens, so finding users by hash shows that reading rebuilds the
    // lookup.
    for (qint64 userId : {9, 2, 4})
        EXPECT_EQ(read.userIdByAccessToken(hashOf(QByteArray::number(userId).constData())), userId);
    EXPECT_EQ(read.userIdToTokenMap().firstKey(), 2);

    LogCapture log;
    EXPECT_TRUE(WebApiAccessTokens().toByteArray().isEmpty());
    // Empty bytes are a valid empty collection, and a successful read replaces the three tokens
    // the target held.
    ASSERT_TRUE(WebApiAccessTokens::fromByteArray(QByteArray(), &read));
    EXPECT_TRUE(read.userIdToTokenMap().isEmpty());
    EXPECT_EQ(log.criticalCount(), 0);
}

TEST(WebApiAccessTokens, UnreadableCollectionsLeaveTheTargetUntouched)
{
    WebApiAccessTokens target;
    target.insert(WebApiAccessToken(1, -1, hashOf("kept")));

    // The first element is a good token and the second has the wrong type. The token of user 2
    // must not reach the target, so a result may be handed over only once the whole list has been
    // read.
    ArgList secondIsInt64;
    secondIsInt64.appendByteArray(WebApiAccessToken(2, -1, hashOf("x")).toByteArray());
    secondIsInt64.appendInt64(3);
    const QByteArray cases[] = {secondIsInt64.toByteArray(), QByteArray("\xff", 1)};
    for (const QByteArray &bytes : cases) {
        LogCapture log;
        EXPECT_FALSE(WebApiAccessTokens::fromByteArray(bytes, &target));
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_EQ(log.lines().first().text, "Wrong args");
        EXPECT_EQ(target.userIdByAccessToken(hashOf("kept")), 1);
        EXPECT_EQ(target.userIdToTokenMap().size(), 1);
        // The constructor has no way to report failure and gives an empty collection instead.
        EXPECT_TRUE(WebApiAccessTokens(bytes).userIdToTokenMap().isEmpty());
    }
}

TEST(WebApiAccessTokens, AnUnreadableTokenIsSkipped)
{
    // This element has the right type, a byte array, but holds two values instead of three. It is
    // passed over with one critical line, and the token of user 4 after it is still read.
    ArgList twoElements;
    twoElements.appendInt64(3);
    twoElements.appendInt64(-1);
    ArgList collection;
    collection.appendByteArray(twoElements.toByteArray());
    collection.appendByteArray(WebApiAccessToken(4, -1, hashOf("good")).toByteArray());

    LogCapture log;
    WebApiAccessTokens read;
    ASSERT_TRUE(WebApiAccessTokens::fromByteArray(collection.toByteArray(), &read));
    EXPECT_EQ(read.userIdToTokenMap().keys(), QList<qint64>({4}));
    EXPECT_EQ(log.criticalCount(), 1);
}
