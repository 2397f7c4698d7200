#include "impl/json_web_token.h"
#include "impl/signing_algorithm.h"
#include "token_mock_server.h"

#include "log_capture.h"

#include <QJsonDocument>

#include <openssl/bn.h>
#include <openssl/ecdsa.h>

#include <gtest/gtest.h>

using namespace push_token_provider_impl;

namespace {

QByteArray base64UrlDecode(const QString &text)
{
    return QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
}

class JsonWebTokenTest : public ::testing::Test
{
protected:
    PrivateKey load(const QByteArray &pem)
    {
        PrivateKey key;
        EXPECT_TRUE(key.loadFromString(QString::fromUtf8(pem)));
        return key;
    }

    static JsonWebToken sampleToken(int algorithm)
    {
        JsonWebToken token;
        token.setAlgorithm(algorithm);
        token.setKeyId(QStringLiteral("key-1"));
        token.setIssuer(QStringLiteral("pusher@example.iam"));
        token.setAudience(QStringLiteral("https://oauth.example/token"));
        token.setIssuedAt(1700000000);
        token.setExpiration(1700003600);
        return token;
    }

    OpensslTool m_openssl;
};

} // namespace

// Each algorithm signs with a key of its kind, and an independent verifier accepts the token: the signing input
// is the two Base64url parts joined by a dot, ECDSA signatures are r || s of twice the field size.
TEST_F(JsonWebTokenTest, SignedTokensVerifyWithThePublicKey)
{
    struct Case
    {
        int algorithm;
        const char *keyKind;
        const char *alg;
        int signatureSize; // 0: that of the RSA modulus
    };
    const Case cases[] = {
        {JsonWebToken::RS256, "rsa:2048", "RS256", 256}, {JsonWebToken::RS384, "rsa:2048", "RS384", 256},
        {JsonWebToken::RS512, "rsa:3072", "RS512", 384}, {JsonWebToken::ES256, "ec:P-256", "ES256", 64},
        {JsonWebToken::ES384, "ec:P-384", "ES384", 96},  {JsonWebToken::ES512, "ec:P-521", "ES512", 132},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.alg);
        const TestKeyPair keys = makeTestKeyPair(m_openssl, QString::fromLatin1(c.alg), QString::fromLatin1(c.keyKind));
        const QString encoded = sampleToken(c.algorithm).encode(load(keys.privatePem));
        const QStringList parts = encoded.split(QLatin1Char('.'));
        ASSERT_EQ(parts.size(), 3);
        EXPECT_EQ(base64UrlDecode(parts.at(2)).size(), c.signatureSize);
        EXPECT_FALSE(encoded.contains(QLatin1Char('=')));

        QString error;
        const QJsonObject verified = verifyJwt(encoded, keys.publicPem, m_openssl, &error);
        ASSERT_FALSE(verified.isEmpty()) << error.toStdString();
        EXPECT_EQ(verified.value("header").toObject(),
                  (QJsonObject{{"alg", c.alg}, {"kid", "key-1"}, {"typ", "JWT"}}));
        EXPECT_EQ(verified.value("claims").toObject(),
                  (QJsonObject{{"iss", "pusher@example.iam"},
                               {"aud", "https://oauth.example/token"},
                               {"iat", 1700000000},
                               {"exp", 1700003600}}));
    }
}

TEST_F(JsonWebTokenTest, UnsignedTokenEndsWithItsDot)
{
    JsonWebToken token;
    token.setClaim(QStringLiteral("iss"), QStringLiteral("me"));
    // No algorithm set: the header keeps only its type.
    EXPECT_EQ(token.encode(PrivateKey()), QStringLiteral("eyJ0eXAiOiJKV1QifQ.eyJpc3MiOiJtZSJ9."));
    token.setAlgorithm(JsonWebToken::None);
    EXPECT_EQ(token.encode(PrivateKey()).split(QLatin1Char('.')).size(), 3);
    EXPECT_TRUE(token.encode(PrivateKey()).endsWith(QLatin1Char('.')));
    EXPECT_EQ(base64UrlDecode(token.encode(PrivateKey()).section(QLatin1Char('.'), 0, 0)),
              QByteArray(R"({"alg":"none","typ":"JWT"})"));
}

// A token that cannot be signed as its header says is no token: the result is empty and the failure logged.
TEST_F(JsonWebTokenTest, SigningFailuresGiveNoToken)
{
    const PrivateKey rsaKey = load(makeTestKeyPair(m_openssl, "rsa", "rsa:2048").privatePem);
    const PrivateKey ecKey = load(makeTestKeyPair(m_openssl, "ec", "ec:P-256").privatePem);
    struct Case
    {
        const char *name;
        int algorithm;
        PrivateKey key;
        const char *warning;
    };
    const Case cases[] = {
        {"no key", JsonWebToken::RS256, PrivateKey(), "Can't init sign context."},
        {"EC key for RS256", JsonWebToken::RS256, ecKey, "Can't init sign context."},
        {"RSA key for ES256", JsonWebToken::ES256, rsaKey, "Can't init sign context."},
        {"unknown algorithm", 7, rsaKey, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        JsonWebToken token = sampleToken(c.algorithm);
        EXPECT_EQ(token.encode(c.key), QString());
        if (c.warning) {
            EXPECT_TRUE(log.contains(QtWarningMsg, QString::fromLatin1(c.warning))) << log.text().toStdString();
        } else {
            EXPECT_EQ(token.header().value("alg").toString(), QStringLiteral("none"));
        }
    }
}

TEST_F(JsonWebTokenTest, PrivateKeyLoadsPemOnly)
{
    const TestKeyPair keys = makeTestKeyPair(m_openssl, "ec", "ec:P-384");
    PrivateKey key;
    ASSERT_TRUE(key.loadFromString(QString::fromUtf8(keys.privatePem)));
    EXPECT_EQ(key.primeSize(), 48);

    LogCapture log;
    EXPECT_FALSE(key.loadFromString(QStringLiteral("-----BEGIN PRIVATE KEY-----\nnot a key\n-----END PRIVATE KEY-----\n")));
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("PEM_read_bio_PrivateKey failed.")));
    // A failed load keeps the key it had.
    EXPECT_EQ(key.primeSize(), 48);

    PrivateKey rsa;
    ASSERT_TRUE(rsa.loadFromString(QString::fromUtf8(makeTestKeyPair(m_openssl, "rsa", "rsa:2048").privatePem)));
    EXPECT_EQ(rsa.primeSize(), 0);
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("Key is not an Elliptic Curve key.")));
}

// The JWS form of an ECDSA signature: r and s right-aligned in halves of the field size, so short values are
// padded with zeros and the length never varies; a part too long for its half gives no signature.
TEST_F(JsonWebTokenTest, EcdsaUnpackPadsAndRefusesOversizedParts)
{
    ECDSA ecdsa(SigningAlgorithm::Sha256);
    ecdsa.setPrivateKey(load(makeTestKeyPair(m_openssl, "p256", "ec:P-256").privatePem));

    const auto der = [](const QByteArray &r, const QByteArray &s) {
        ECDSA_SIG *sig = ECDSA_SIG_new();
        ECDSA_SIG_set0(sig, BN_bin2bn(reinterpret_cast<const unsigned char *>(r.constData()), int(r.size()), nullptr),
                       BN_bin2bn(reinterpret_cast<const unsigned char *>(s.constData()), int(s.size()), nullptr));
        unsigned char *out = nullptr;
        const int length = i2d_ECDSA_SIG(sig, &out);
        QByteArray bytes(reinterpret_cast<const char *>(out), length);
        OPENSSL_free(out);
        ECDSA_SIG_free(sig);
        return bytes;
    };
    const QByteArray full(32, '\x7f');
    EXPECT_EQ(ecdsa.unpack(der("\x01", full)), QByteArray(31, '\0') + '\x01' + full);
    EXPECT_EQ(ecdsa.unpack(der(full, QByteArray("\x00\x02", 2))), full + QByteArray(31, '\0') + '\x02');

    LogCapture log;
    EXPECT_EQ(ecdsa.unpack(der(QByteArray(33, '\x11'), full)), QByteArray());
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("(p: 32, r: 33, s: 32)"))) << log.text().toStdString();
    EXPECT_EQ(ecdsa.unpack(QByteArray("\x30\x03\x02\x01", 4)), QByteArray());
    EXPECT_TRUE(log.contains(QtWarningMsg, QStringLiteral("Can't unpack DER-encoded signature.")));

    // Real signatures over many inputs, some of whose r or s are shorter than 32 bytes, keep 64 bytes.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(ecdsa.sign(QByteArray::number(i)).size(), 64) << i;
}
