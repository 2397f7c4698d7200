#include "directory_server_options.h"
#include "hex_bytes.h"
#include "self_signed_ssl_certificate_options.h"
#include "server_push_notification_options.h"
#include "smtp_server_options.h"
#include "user_self_registration_options.h"
#include "web_client_options.h"

#include "arg_list.h"
#include "log_capture.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

qsizetype elementCount(const QByteArray &bytes)
{
    ArgList args;
    EXPECT_TRUE(ArgList::fromByteArray(bytes, &args));
    return args.size();
}

const CustomPushOptionsForAndroid kCustomAndroid(QStringLiteral("project"), QStringLiteral("app"),
                                                 QStringLiteral("api-key"), QStringLiteral("key-id"),
                                                 QStringLiteral("-----BEGIN PRIVATE KEY-----"),
                                                 QStringLiteral("pusher@example.com"),
                                                 QStringLiteral("https://oauth2.example.com/token"));

} // namespace

TEST(DirectoryServerOptions, DefaultOptionsAndTheirExactByteForm)
{
    const DirectoryServerOptions &options = DirectoryServerOptions::defaultOptions();
    EXPECT_FALSE(options.isNull());
    EXPECT_FALSE(options.isDirectoryServerEnabled());
    EXPECT_FALSE(options.hostPort().isNull());
    EXPECT_EQ(options.hostPort().host(), QString());
    EXPECT_EQ(options.hostPort().port(), 636);
    EXPECT_TRUE(options.isSslEnabled());
    EXPECT_TRUE(options.isUserSyncEnabled());
    EXPECT_EQ(options.userSyncIntervalInMillis(), 3600000);
    EXPECT_EQ(options.fieldMapping(), DirectoryFieldMapping::defaultMapping());

    const QByteArray mapping = DirectoryFieldMapping::defaultMapping().toByteArray();
    QByteArray lengthBytes(4, '\0');
    qToLittleEndian<qint32>(qint32(mapping.size()), lengthBytes.data());
    const QByteArray expected = hex("01 00"                     // enabled false
                                    "1a 00000000 05 7c02"       // host "", port 636
                                    "01 01"                     // SSL on
                                    "1a 00000000 1a 00000000 1a 00000000 1a 00000000"
                                    "01 01"                     // user sync on
                                    "08 80ee360000000000 18")   // one hour, then the mapping
                                + lengthBytes + mapping;
    EXPECT_EQ(options.toByteArray().toHex(), expected.toHex());
    EXPECT_EQ(elementCount(options.toByteArray()), 11);
}

TEST(DirectoryServerOptions, NullRecordIsEmptyBytesAndBack)
{
    LogCapture log;
    EXPECT_TRUE(DirectoryServerOptions().toByteArray().isEmpty());
    EXPECT_TRUE(DirectoryServerOptions::fromByteArray(QByteArray()).isNull());
    EXPECT_EQ(log.criticalCount(), 0) << log.text().toStdString();
}

TEST(DirectoryServerOptions, RoundTripKeepsEveryFieldAndHidesThePassword)
{
    DirectoryFieldMapping mapping;
    mapping.setAttributeName(UserPropertyKey::LastName, QStringLiteral("surname"));
    const DirectoryServerOptions options(true, HostPort(QStringLiteral("ldap.example.com"), 389), false,
                                         QStringLiteral("cn=admin,dc=example"), QStringLiteral("s3cret!"),
                                         QStringLiteral("ou=people,dc=example"), QStringLiteral("uid"), false, 60000,
                                         mapping);
    const DirectoryServerOptions read = DirectoryServerOptions::fromByteArray(options.toByteArray());
    EXPECT_FALSE(read.isNull());
    EXPECT_TRUE(read.isDirectoryServerEnabled());
    EXPECT_EQ(read.hostPort().toAddressString(), "ldap.example.com:389");
    EXPECT_FALSE(read.isSslEnabled());
    EXPECT_EQ(read.adminDn(), "cn=admin,dc=example");
    EXPECT_EQ(read.adminPassword(), "s3cret!");
    EXPECT_EQ(read.baseDnForUserAuth(), "ou=people,dc=example");
    EXPECT_EQ(read.attrNameForUserAuth(), "uid");
    EXPECT_FALSE(read.isUserSyncEnabled());
    EXPECT_EQ(read.userSyncIntervalInMillis(), 60000);
    EXPECT_EQ(read.fieldMapping(), mapping);
    EXPECT_EQ(read.toByteArray(), options.toByteArray());

    const QString text = read.toString();
    EXPECT_TRUE(text.startsWith("DirectoryServerOptions[m_isDirectoryServerEnabled=true, "
                                "m_hostPort=HostPort[m_host=ldap.example.com, m_port=389], m_isSslEnabled=false, "
                                "m_adminDn=cn=admin,dc=example, m_adminPassword.size()=7, "))
        << text.toStdString();
    EXPECT_FALSE(text.contains("s3cret")) << text.toStdString();
    EXPECT_TRUE(text.contains("m_fieldMapping=DirectoryFieldMapping[Title=, ")) << text.toStdString();
}

TEST(DirectoryServerOptions, UnreadableBytesGiveTheNullRecordWithTheReadersError)
{
    struct Case {
        QByteArray bytes;
        const char *logLine;
    };
    ArgList shortList;
    shortList.appendBool(true);
    shortList.appendString(QStringLiteral("host"));
    const Case cases[] = {
        {hex("ff"), "\"Cannot create ArgList from QByteArray\""},
        {shortList.toByteArray(), "\"Cannot read quint16 by index 2\""},
    };
    for (const Case &c : cases) {
        LogCapture log;
        EXPECT_TRUE(DirectoryServerOptions::fromByteArray(c.bytes).isNull());
        ASSERT_EQ(log.lines().size(), 1) << log.text().toStdString();
        EXPECT_EQ(log.lines().first().type, QtCriticalMsg);
        EXPECT_EQ(log.lines().first().text, QString::fromLatin1(c.logLine));
    }
}

TEST(ServerPushNotificationOptions, OneFlagFormOfEarlierVersionsReadsForBothPlatforms)
{
    ArgList legacy;
    legacy.appendBool(true);
    const ServerPushNotificationOptions options = ServerPushNotificationOptions::fromByteArray(legacy.toByteArray());
    EXPECT_FALSE(options.isNull());
    EXPECT_TRUE(options.isPushNotificationsEnabledForAndroid());
    EXPECT_TRUE(options.isPushNotificationsEnabledForIOS());
    EXPECT_FALSE(options.isUseCustomPushOptionsForAndroid());
    EXPECT_FALSE(options.isUseCustomPushOptionsForIOS());
    EXPECT_TRUE(options.customPushOptionsForAndroid().isNull());
    EXPECT_EQ(options.toByteArray().toHex(), hex("01 01 01 01 01 00 01 00 18 00000000 18 00000000").toHex());

    LogCapture log;
    ArgList wrongType;
    wrongType.appendInt8(1);
    EXPECT_TRUE(ServerPushNotificationOptions::fromByteArray(wrongType.toByteArray()).isNull());
    EXPECT_EQ(log.criticalCount(), 1);
}

TEST(ServerPushNotificationOptions, EmptyBytesAreAnErrorButTheNullRecordStillWritesSixElements)
{
    LogCapture log;
    const ServerPushNotificationOptions options = ServerPushNotificationOptions::fromByteArray(QByteArray());
    EXPECT_TRUE(options.isNull());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first().text, "\"Cannot read bool by index 0\"");
    EXPECT_EQ(options.toByteArray().toHex(), hex("01 00 01 00 01 00 01 00 18 00000000 18 00000000").toHex());
    EXPECT_EQ(options.toString(), "ServerPushNotificationOptions[Null]");
}

TEST(ServerPushNotificationOptions, RoundTripWithCustomAndroidOptions)
{
    const ServerPushNotificationOptions options(false, true, true, false, kCustomAndroid, CustomPushOptionsForIOS());
    const ServerPushNotificationOptions read = ServerPushNotificationOptions::fromByteArray(options.toByteArray());
    EXPECT_FALSE(read != options);
    EXPECT_EQ(read.customPushOptionsForAndroid(), kCustomAndroid);
    EXPECT_TRUE(read.isPushNotificationsEnabledForAnyPlatform());
    EXPECT_EQ(read.firebaseOptions(), FirebaseOptions("project", "app", "api-key"));

    const QString text = read.toString();
    EXPECT_TRUE(text.contains("m_customPushOptionsForAndroid=CustomPushOptionsForAndroid[m_projectId=project"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("m_customPushOptionsForIOS=CustomPushOptionsForIOS[]]")) << text.toStdString();
    EXPECT_FALSE(text.contains("PRIVATE KEY")) << text.toStdString();
    EXPECT_FALSE(text.contains("api-key")) << text.toStdString();
}

TEST(ServerPushNotificationOptions, FirebaseOptionsOnlyFromCustomOptionsInUse)
{
    const ServerPushNotificationOptions unused(true, true, false, false, kCustomAndroid, CustomPushOptionsForIOS());
    EXPECT_EQ(unused.firebaseOptions(), FirebaseOptions());
    const ServerPushNotificationOptions disabled(false, false, true, false, kCustomAndroid, CustomPushOptionsForIOS());
    EXPECT_FALSE(disabled.isPushNotificationsEnabledForAnyPlatform());
    EXPECT_EQ(disabled.firebaseOptions().projectId(), "project");
}

TEST(ServerPushNotificationOptions, ReplaceCustomAndroidPrivateKey)
{
    ServerPushNotificationOptions withoutCustom = ServerPushNotificationOptions::defaultOptions();
    ServerPushNotificationOptions::replaceCustomAndroidPrivateKey(QString(), &withoutCustom);
    EXPECT_FALSE(withoutCustom.customPushOptionsForAndroid().isNull());
    EXPECT_EQ(withoutCustom.customPushOptionsForAndroid(),
              CustomPushOptionsForAndroid("", "", "", "", "", "", ""));
    EXPECT_TRUE(withoutCustom.isPushNotificationsEnabledForAndroid());

    ServerPushNotificationOptions withCustom(true, false, true, false, kCustomAndroid, CustomPushOptionsForIOS());
    ServerPushNotificationOptions::replaceCustomAndroidPrivateKey(QString(), &withCustom);
    const CustomPushOptionsForAndroid &stripped = withCustom.customPushOptionsForAndroid();
    EXPECT_TRUE(stripped.privateKey().isEmpty());
    EXPECT_EQ(stripped.projectId(), kCustomAndroid.projectId());
    EXPECT_EQ(stripped.privateKeyId(), kCustomAndroid.privateKeyId());
    EXPECT_EQ(stripped.tokenUri(), kCustomAndroid.tokenUri());
    EXPECT_TRUE(withCustom.isUseCustomPushOptionsForAndroid());

    ServerPushNotificationOptions::replaceCustomAndroidPrivateKey(kCustomAndroid.privateKey(), &withCustom);
    EXPECT_EQ(withCustom.customPushOptionsForAndroid(), kCustomAndroid);
}

TEST(ServerPushNotificationOptions, InequalityLooksAtTheNullFlagFlagsAndCustomAndroidOptions)
{
    const ServerPushNotificationOptions nullOptions;
    const ServerPushNotificationOptions allOff(false, false, false, false, CustomPushOptionsForAndroid(),
                                               CustomPushOptionsForIOS());
    EXPECT_TRUE(nullOptions != allOff);
    EXPECT_TRUE(nullOptions.toByteArray() == allOff.toByteArray());

    const ServerPushNotificationOptions custom(false, false, false, false, kCustomAndroid, CustomPushOptionsForIOS());
    EXPECT_TRUE(custom != allOff);
    EXPECT_TRUE(ServerPushNotificationOptions(false, false, false, true, CustomPushOptionsForAndroid(),
                                              CustomPushOptionsForIOS())
                != allOff);
    EXPECT_FALSE(allOff != ServerPushNotificationOptions(false, false, false, false, CustomPushOptionsForAndroid(),
                                                         CustomPushOptionsForIOS()));
}

TEST(SmtpServerOptions, DefaultsAndByteForm)
{
    EXPECT_FALSE(SmtpServerOptions::defaultOptions().isNull());
    EXPECT_EQ(SmtpServerOptions::defaultOptions().smtpServerPort(), 587);
    EXPECT_EQ(SmtpServerOptions().toByteArray().toHex(),
              hex("1a 00000000 05 0000 1a 00000000 1a 00000000 1a 00000000 1a 00000000 01 00 01 00").toHex());

    const SmtpServerOptions options(QStringLiteral("smtp.example.com"), 465, QStringLiteral("mailer"),
                                    QStringLiteral("pa55wd"), QStringLiteral("noreply@example.com"),
                                    QStringLiteral("Tesmar"), true, false);
    const SmtpServerOptions read = SmtpServerOptions::fromByteArray(options.toByteArray());
    EXPECT_EQ(read.toByteArray(), options.toByteArray());
    EXPECT_EQ(read.password(), "pa55wd");
    EXPECT_EQ(read.toString(), "SmtpServerOptions[m_smtpServerHost=smtp.example.com, m_smtpServerPort=465, "
                               "m_userName=mailer, m_password.size()=6, m_senderEmail=noreply@example.com, "
                               "m_senderDisplayName=Tesmar, m_useSmtpsProtocol=true, "
                               "m_isUnencryptedSmtpConnectionAllowed=false]");
}

TEST(SmtpServerOptions, SevenElementsOrEmptyBytesGiveTheNullRecord)
{
    ArgList seven;
    ASSERT_TRUE(ArgList::fromByteArray(SmtpServerOptions::defaultOptions().toByteArray(), &seven));
    seven.removeLast();
    const struct {
        QByteArray bytes;
        const char *logLine;
    } cases[] = {{seven.toByteArray(), "\"Cannot read bool by index 7\""},
                 {QByteArray(), "\"Cannot read QString by index 0\""}};
    for (const auto &c : cases) {
        LogCapture log;
        const SmtpServerOptions read = SmtpServerOptions::fromByteArray(c.bytes);
        EXPECT_TRUE(read.isNull());
        EXPECT_EQ(read.smtpServerPort(), 0);
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_EQ(log.lines().first().text, QString::fromLatin1(c.logLine));
    }
}

TEST(UserSelfRegistrationOptions, ByteFormAndErrors)
{
    EXPECT_FALSE(UserSelfRegistrationOptions::defaultOptions().isNull());
    EXPECT_FALSE(UserSelfRegistrationOptions::defaultOptions().isUserSelfRegistrationEnabled());
    EXPECT_EQ(UserSelfRegistrationOptions().toByteArray().toHex(), hex("01 00 01 00").toHex());
    const UserSelfRegistrationOptions read =
        UserSelfRegistrationOptions::fromByteArray(UserSelfRegistrationOptions(true, false).toByteArray());
    EXPECT_TRUE(read.isUserSelfRegistrationEnabled());
    EXPECT_FALSE(read.isEmailVerificationRequired());
    EXPECT_EQ(read.toString(),
              "UserSelfRegistrationOptions[m_isUserSelfRegistrationEnabled=true, m_isEmailVerificationRequired=false]");

    LogCapture log;
    EXPECT_TRUE(UserSelfRegistrationOptions::fromByteArray(QByteArray()).isNull());
    EXPECT_EQ(log.criticalCount(), 1);
}

TEST(SelfSignedSslCertificateOptions, ByteFormAndDebugTextWithoutPem)
{
    LogCapture log;
    EXPECT_TRUE(SelfSignedSslCertificateOptions().toByteArray().isEmpty());
    EXPECT_TRUE(SelfSignedSslCertificateOptions::fromByteArray(QByteArray()).isNull());
    EXPECT_EQ(log.criticalCount(), 0);

    const SelfSignedSslCertificateOptions options(QByteArray(1200, 'C'), QByteArray(240, 'K'));
    const SelfSignedSslCertificateOptions read = SelfSignedSslCertificateOptions::fromByteArray(options.toByteArray());
    EXPECT_EQ(read.caCertificateInPem(), options.caCertificateInPem());
    EXPECT_EQ(read.privateKeyInPem(), options.privateKeyInPem());
    EXPECT_EQ(read.toString(),
              "SelfSignedSslCertificateOptions[m_caCertificateInPem.size()=1200, m_privateKeyInPem.size()=240]");
    EXPECT_EQ(hex("18 00000000 18 00000000"), SelfSignedSslCertificateOptions({}, {}).toByteArray());
}

TEST(WebClientOptions, DefaultsAndTruncatedBytes)
{
    EXPECT_TRUE(WebClientOptions::defaultOptions().isWebApiEnabled());
    EXPECT_TRUE(WebClientOptions::defaultOptions().isWebClientEnabled());
    EXPECT_EQ(WebClientOptions::defaultOptions().toByteArray().toHex(), hex("01 01 01 01").toHex());
    EXPECT_TRUE(WebClientOptions().toByteArray().isEmpty());

    LogCapture log;
    ArgList oneBool;
    oneBool.appendBool(true);
    const WebClientOptions read = WebClientOptions::fromByteArray(oneBool.toByteArray());
    EXPECT_TRUE(read.isNull());
    EXPECT_FALSE(read.isWebApiEnabled());
    EXPECT_FALSE(read.isWebClientEnabled());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().first().text, "\"Cannot read bool by index 1\"");
    EXPECT_TRUE(WebClientOptions::fromByteArray(QByteArray()).isNull());
    EXPECT_EQ(log.lines().size(), 1);
}

TEST(ServerPropertyOptionRecords, NullRecordsPrintAsNull)
{
    EXPECT_EQ(DirectoryServerOptions().toString(), "DirectoryServerOptions[Null]");
    EXPECT_EQ(ServerPushNotificationOptions().toString(), "ServerPushNotificationOptions[Null]");
    EXPECT_EQ(SmtpServerOptions().toString(), "SmtpServerOptions[Null]");
    EXPECT_EQ(UserSelfRegistrationOptions().toString(), "UserSelfRegistrationOptions[Null]");
    EXPECT_EQ(SelfSignedSslCertificateOptions().toString(), "SelfSignedSslCertificateOptions[Null]");
    EXPECT_EQ(WebClientOptions().toString(), "WebClientOptions[Null]");
    EXPECT_EQ(WebClientOptions::defaultOptions().toString(),
              "WebClientOptions[m_isWebApiEnabled=true, m_isWebClientEnabled=true]");
}
