#include "custom_push_options.h"
#include "directory_field_mapping.h"
#include "firebase_options.h"

#include "arg_list.h"
#include "log_capture.h"

#include <gtest/gtest.h>

TEST(DirectoryFieldMapping, AttributeNamesOfTheDefaultMapping)
{
    const DirectoryFieldMapping &mapping = DirectoryFieldMapping::defaultMapping();
    EXPECT_EQ(mapping.attributeName(UserPropertyKey::LastName), "sn");
    EXPECT_EQ(mapping.attributeName(UserPropertyKey::UserAvatar), "thumbnailPhoto");
    EXPECT_EQ(mapping.attributeName(UserPropertyKey::Title), "");
    EXPECT_EQ(mapping.attributeName(UserPropertyKey::IsUserFromDirectoryServer), "");
    EXPECT_EQ(mapping.attributeNameByUserPropertyKey().size(), 14);
    EXPECT_EQ(DirectoryFieldMapping::mappableUserPropertyKeys().size(), 14);
    EXPECT_EQ(DirectoryFieldMapping::mappableUserPropertyKeys().first(), UserPropertyKey(UserPropertyKey::FirstName));
    EXPECT_EQ(DirectoryFieldMapping(), DirectoryFieldMapping::emptyMapping());
    EXPECT_FALSE(DirectoryFieldMapping::emptyMapping() == DirectoryFieldMapping::defaultMapping());
}

TEST(DirectoryFieldMapping, ByteFormHoldsFourteenPairsInKeyOrderAndReadsBack)
{
    const QByteArray bytes = DirectoryFieldMapping::defaultMapping().toByteArray();
    ArgList args;
    ASSERT_TRUE(ArgList::fromByteArray(bytes, &args));
    ASSERT_EQ(args.size(), 28);
    const qint16 expectedKeys[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17};
    for (int i = 0; i < 14; ++i) {
        qint16 key = 0;
        ASSERT_TRUE(args.getInt16(2 * i, &key));
        EXPECT_EQ(key, expectedKeys[i]);
    }
    // Title comes first with an empty name, then FirstName.
    EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("0401001a00000000" "0402001a09000000") + "givenName"));

    LogCapture log;
    EXPECT_EQ(DirectoryFieldMapping::fromByteArray(bytes), DirectoryFieldMapping::defaultMapping());
    EXPECT_EQ(DirectoryFieldMapping::fromByteArray(QByteArray()), DirectoryFieldMapping::emptyMapping());
    EXPECT_EQ(log.criticalCount(), 0);
}

TEST(DirectoryFieldMapping, PartialAndBrokenBytes)
{
    ArgList onePair;
    onePair.appendInt16(2);
    onePair.appendString(QStringLiteral("cn"));
    {
        LogCapture log;
        DirectoryFieldMapping expected;
        expected.setAttributeName(UserPropertyKey::FirstName, QStringLiteral("cn"));
        EXPECT_EQ(DirectoryFieldMapping::fromByteArray(onePair.toByteArray()), expected);
        EXPECT_EQ(log.criticalCount(), 0);
    }
    {
        ArgList dangling = onePair;
        dangling.appendInt16(4);
        LogCapture log;
        EXPECT_EQ(DirectoryFieldMapping::fromByteArray(dangling.toByteArray()), DirectoryFieldMapping::emptyMapping());
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_EQ(log.lines().first().text, "\"Cannot read QString by index 3\"");
    }
    {
        // A key number outside the enumeration is kept under Undefined after the enumeration's own line.
        ArgList unknownKey;
        unknownKey.appendInt16(99);
        unknownKey.appendString(QStringLiteral("x"));
        LogCapture log;
        const DirectoryFieldMapping mapping = DirectoryFieldMapping::fromByteArray(unknownKey.toByteArray());
        EXPECT_EQ(mapping.attributeName(UserPropertyKey::Undefined), "x");
        EXPECT_EQ(log.criticalCount(), 1);
        EXPECT_TRUE(mapping.toString().startsWith("DirectoryFieldMapping[Undefined=x, Title=, FirstName=, "))
            << mapping.toString().toStdString();
    }
}

TEST(CustomPushOptionsForAndroid, ByteFormAndReader)
{
    const CustomPushOptionsForAndroid options("p", "a", "k", "i", "PRIVATE", "e", "u");
    EXPECT_FALSE(options.isNull());
    const QByteArray bytes = options.toByteArray();
    EXPECT_EQ(bytes.toHex(), QByteArray("1a0100000070" "1a0100000061" "1a010000006b" "1a0100000069"
                                         "1a07000000" "50524956415445" "1a0100000065" "1a0100000075"));
    EXPECT_EQ(CustomPushOptionsForAndroid::fromByteArray(bytes), options);
    EXPECT_TRUE(CustomPushOptionsForAndroid().toByteArray().isEmpty());

    ArgList eight;
    ASSERT_TRUE(ArgList::fromByteArray(bytes, &eight));
    eight.appendString(QStringLiteral("extra"));
    EXPECT_EQ(CustomPushOptionsForAndroid::fromByteArray(eight.toByteArray()), options);

    LogCapture log;
    EXPECT_TRUE(CustomPushOptionsForAndroid::fromByteArray(QByteArray()).isNull());
    EXPECT_EQ(log.criticalCount(), 0);
    ArgList six;
    ASSERT_TRUE(ArgList::fromByteArray(bytes, &six));
    six.removeLast();
    EXPECT_TRUE(CustomPushOptionsForAndroid::fromByteArray(six.toByteArray()).isNull());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first().text, "\"Cannot read QString by index 6\"");
}

TEST(CustomPushOptionsForAndroid, DebugTextShowsSecretsOnlyByLength)
{
    const CustomPushOptionsForAndroid options("proj", "app", "AIzaSecretApiKey", "keyid123", QString(50, 'K'),
                                              "svc@proj.example", "https://token.example/");
    EXPECT_EQ(options.toString(), "CustomPushOptionsForAndroid[m_projectId=proj, m_applicationId=app, "
                                  "m_apiKey.size()=16, m_privateKeyId.size()=8, m_privateKey.size()=50, "
                                  "m_clientEmail=svc@proj.example, m_tokenUri=https://token.example/]");
    EXPECT_EQ(CustomPushOptionsForAndroid().toString(), "CustomPushOptionsForAndroid[Null]");
    EXPECT_FALSE(CustomPushOptionsForAndroid() == CustomPushOptionsForAndroid("", "", "", "", "", "", ""));
}

TEST(CustomPushOptionsForIOS, HasNoFields)
{
    EXPECT_TRUE(CustomPushOptionsForIOS().toByteArray().isEmpty());
    EXPECT_EQ(CustomPushOptionsForIOS::fromByteArray("anything"), CustomPushOptionsForIOS());
    EXPECT_EQ(CustomPushOptionsForIOS().toString(), "CustomPushOptionsForIOS[]");
}

TEST(FirebaseOptions, InequalityAndDebugText)
{
    const FirebaseOptions options("proj", "app", "key-1");
    EXPECT_TRUE(options != FirebaseOptions("proj", "app", "key-2"));
    EXPECT_FALSE(options != FirebaseOptions("proj", "app", "key-1"));
    EXPECT_EQ(options.toString(), "FirebaseOptions[m_projectId=proj, m_applicationId=app, m_apiKey.size()=5]");
    EXPECT_EQ(FirebaseOptions().toString(), "FirebaseOptions[m_projectId=, m_applicationId=, m_apiKey.size()=0]");
}
