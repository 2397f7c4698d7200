/*
 * Checks how the engine stores, caches and announces server-wide properties, by calling its
 * getters and setters and then looking at events, rows and log lines. A table of cases, one for
 * each of ten stored types, drives the tests of defaults and of setters, while the server id has
 * tests of its own because reading it can write. Engine events are there as soon as a setter
 * returns. Rows counted by SQL and watcher signals are looked at after finishTurn(), which ends
 * the turn, so the place of that call in a test matters.
 */
#include "engine_fixture.h"
#include "commit_gate.h"
#include "log_capture.h"

#include "local_data_item_engine.h"

#include "server_data_engine_events.h"
#include "server_property_engine.h"
#include "server_property_watcher.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

class ServerPropertyEngineTest : public EngineFixture
{
protected:
    // Looked up anew on each call, so a test can go on after reopen() without a pointer kept from
    // before.
    ServerPropertyEngine *properties() const { return m_engine->serverPropertyEngine(); }

    // One stored type: its getter as debug text, its default, and a setter of a value other than the default.
    struct TypeCase {
        ServerPropertyType::Value type;
        std::function<QString()> read;
        // Values are compared as text, so that one struct can serve ten different C++ types.
        QString defaultText;
        std::function<void()> write;
        QString writtenText;
    };

    // The server id is left out on purpose: its first read stores a row and sends an event, which
    // would break the test that reading writes nothing. The closures copy the option objects and
    // the engine pointer, so the list may outlive this call but not the engine it was made from.
    QList<TypeCase> typeCases() const
    {
        ServerPropertyEngine *e = properties();
        WebApiAccessTokens tokens;
        tokens.insert(WebApiAccessToken(5, 0, QByteArray(20, 't')));
        // This and the values below must print differently from their defaults, or reading them
        // back would prove nothing about the setter.
        const ServerPushNotificationOptions push(false, true, false, false, CustomPushOptionsForAndroid(),
                                                 CustomPushOptionsForIOS());
        const DirectoryServerOptions directory(true, HostPort(QStringLiteral("ldap.example.com"), 389), false,
                                               QStringLiteral("cn=admin"), QStringLiteral("secret"),
                                               QStringLiteral("ou=people"), QStringLiteral("uid"), false, 60000,
                                               DirectoryServerOptions::defaultOptions().fieldMapping());
        // The port alone sets this value apart: 465 here against the default of 587.
        const SmtpServerOptions smtp(QStringLiteral("mail.example.com"), 465, QStringLiteral("u"), QStringLiteral("p"),
                                     QStringLiteral("a@example.com"), QStringLiteral("A"), true, false);
        const UserSelfRegistrationOptions selfRegistration(true, true);
        const SelfSignedSslCertificateOptions certificate("CERT", "KEY");
        const WebClientOptions webClient(false, false);
        return {
            {ServerPropertyType::BasicGlobalPermissions, [=] { return e->basicGlobalPermissions().toString(); },
             GlobalPermissions::allGranted().toString(),
             [=] { e->setBasicGlobalPermissions(GlobalPermissions::allDenied()); },
             GlobalPermissions::allDenied().toString()},
            {ServerPropertyType::BasicPublicRoomPermissions, [=] { return e->basicPublicRoomPermissions().toString(); },
             RoomPermissions::allGranted().toString(),
             [=] { e->setBasicPublicRoomPermissions(RoomPermissions::allDenied()); },
             RoomPermissions::allDenied().toString()},
            {ServerPropertyType::BasicPrivateRoomPermissions,
             [=] { return e->basicPrivateRoomPermissions().toString(); }, RoomPermissions::allGranted().toString(),
             [=] { e->setBasicPrivateRoomPermissions(RoomPermissions::allDenied()); },
             RoomPermissions::allDenied().toString()},
            {ServerPropertyType::WebApiAccessTokens, [=] { return e->webApiAccessTokens().toString(); },
             WebApiAccessTokens().toString(), [=] { e->setWebApiAccessTokens(tokens); }, tokens.toString()},
            {ServerPropertyType::ServerPushNotificationOptions,
             [=] { return e->serverPushNotificationOptions().toString(); },
             ServerPushNotificationOptions::defaultOptions().toString(),
             [=] { e->setServerPushNotificationOptions(push); }, push.toString()},
            {ServerPropertyType::DirectoryServerOptions, [=] { return e->directoryServerOptions().toString(); },
             DirectoryServerOptions::defaultOptions().toString(), [=] { e->setDirectoryServerOptions(directory); },
             directory.toString()},
            {ServerPropertyType::SmtpServerOptions, [=] { return e->smtpServerOptions().toString(); },
             SmtpServerOptions::defaultOptions().toString(), [=] { e->setSmtpServerOptions(smtp); }, smtp.toString()},
            {ServerPropertyType::UserSelfRegistrationOptions,
             [=] { return e->userSelfRegistrationOptions().toString(); },
             UserSelfRegistrationOptions::defaultOptions().toString(),
             [=] { e->setUserSelfRegistrationOptions(selfRegistration); }, selfRegistration.toString()},
            {ServerPropertyType::SelfSignedSslCertificateOptions,
             [=] { return e->selfSignedSslCertificateOptions().toString(); },
             SelfSignedSslCertificateOptions().toString(), [=] { e->setSelfSignedSslCertificateOptions(certificate); },
             certificate.toString()},
            {ServerPropertyType::WebClientOptions, [=] { return e->webClientOptions().toString(); },
             WebClientOptions::defaultOptions().toString(), [=] { e->setWebClientOptions(webClient); },
             webClient.toString()},
        };
    }

    qint64 storedRows()
    {
        // The turn is ended first so that the count includes what it wrote.
        finishTurn();
        return queryInt(QStringLiteral("SELECT COUNT(*) FROM SERVER_PROPERTY"));
    }
};

} // namespace

// Reading a type that has no row must fall back to its default and leave no trace: no row, no
// event and no log line.
TEST_F(ServerPropertyEngineTest, AnEmptyDatabaseGivesTheDefaultsWithoutWritingAnything)
{
    LogCapture log;
    for (const TypeCase &c : typeCases()) {
        SCOPED_TRACE(ServerPropertyType(c.type).name().toStdString());
        EXPECT_EQ(c.read(), c.defaultText);
    }
    // The loop compares with defaultOptions() itself and would follow any change made there, so
    // this one default is pinned by its number.
    EXPECT_EQ(properties()->smtpServerOptions().smtpServerPort(), 587);
    EXPECT_EQ(storedRows(), 0);
    EXPECT_TRUE(events().isEmpty());
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
}

TEST_F(ServerPropertyEngineTest, EachSetterStoresItsOwnTypeOnceAndAnnouncesTheChange)
{
    const QList<TypeCase> cases = typeCases();
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(ServerPropertyType(c.type).name().toStdString());
        // Drops the event of the previous case, so that the count of one below belongs to this
        // write alone.
        events().clear();
        c.write();
        ASSERT_EQ(events().size(), 1);
        const auto *changed = events().as<ServerPropertyChangedEngineEvent>(0);
        ASSERT_NE(changed, nullptr);
        EXPECT_EQ(changed->serverProperty().type().value(), c.type);
        // With no row stored before, the old property is null; the default that the getter gave
        // until now is not reported as the old value.
        EXPECT_TRUE(changed->oldServerProperty().isNull());
        EXPECT_EQ(c.read(), c.writtenText);

        // The same value again is no change.
        c.write();
        EXPECT_EQ(events().size(), 1);
    }
    // Each setter wrote its own row and no other.
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(ServerPropertyType(c.type).name().toStdString());
        EXPECT_EQ(c.read(), c.writtenText);
    }
    // Ten types written twice each give ten rows, so the repeated write added none.
    EXPECT_EQ(storedRows(), cases.size());
}

TEST_F(ServerPropertyEngineTest, AChangeCarriesTheStoredPropertyBeforeIt)
{
    // Both flags flip between the two writes, so an event with old and new swapped could not pass.
    properties()->setWebClientOptions(WebClientOptions(false, true));
    events().clear();

    properties()->setWebClientOptions(WebClientOptions(true, false));

    ASSERT_EQ(events().size(), 1);
    const auto *changed = events().as<ServerPropertyChangedEngineEvent>(0);
    ASSERT_NE(changed, nullptr);
    // Unlike a first write, which reports a null old property, this one finds a stored row and
    // reports its value.
    EXPECT_EQ(changed->oldServerProperty(), ServerProperty::fromWebClientOptions(WebClientOptions(false, true)));
    EXPECT_EQ(changed->serverProperty(), ServerProperty::fromWebClientOptions(WebClientOptions(true, false)));
}

// This getter has a side effect: with no id stored it makes one, stores it and announces it like a
// setter would.
TEST_F(ServerPropertyEngineTest, TheFirstReadOfTheServerIdMakesAndStoresItOnce)
{
    const QByteArray id = properties()->serverId();

    EXPECT_EQ(id.size(), 16);
    ASSERT_EQ(events().size(), 1);
    const auto *changed = events().as<ServerPropertyChangedEngineEvent>(0);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->serverProperty(), ServerProperty::fromServerId(id));
    EXPECT_TRUE(changed->oldServerProperty().isNull());

    EXPECT_EQ(properties()->serverId(), id);
    // Still the one event from the first read, so the second read found the id and made no other.
    EXPECT_EQ(events().size(), 1);
    // Asked again after reopening, the id must come from storage and not from what the engine
    // remembered.
    reopen();
    EXPECT_EQ(properties()->serverId(), id);

    properties()->setServerId("0123456789abcdef");
    EXPECT_EQ(properties()->serverId(), QByteArray("0123456789abcdef"));
}

TEST_F(ServerPropertyEngineTest, AServerIdMadeInATurnThatIsRolledBackIsStoredAgainTheSame)
{
    const QByteArray id = properties()->serverId();
    // Marks the open turn to fail, so it has to come before the finishTurn() that ends it.
    CommitGate::rollBack();
    finishTurn();
    EXPECT_EQ(properties()->serverId(), id) << "clients already hold the id the rolled-back turn made";
    // This turn is not rolled back. The read before it must have written the remembered id again,
    // or the reopened engine would make a different one.
    finishTurn();
    reopen();
    EXPECT_EQ(properties()->serverId(), id);
}

TEST_F(ServerPropertyEngineTest, AWatcherSignalsOnlyRealChangesOfItsOwnType)
{
    ServerPropertyWatcher smtpWatcher(ServerPropertyType::SmtpServerOptions, m_engine, nullptr);
    ServerPropertyWatcher directoryWatcher(ServerPropertyType::DirectoryServerOptions, m_engine, nullptr);
    // The spies are attached before the first write, since a signal sent earlier would not be
    // counted.
    QSignalSpy smtpSpy(&smtpWatcher, &ServerPropertyWatcher::serverPropertyChanged);
    QSignalSpy directorySpy(&directoryWatcher, &ServerPropertyWatcher::serverPropertyChanged);
    const SmtpServerOptions smtp(QStringLiteral("mail.example.com"), 25, QString(), QString(), QString(), QString(),
                                 false, true);

    properties()->setSmtpServerOptions(smtp);
    EXPECT_EQ(smtpSpy.count(), 0) << "not before the change is committed";
    finishTurn();
    EXPECT_EQ(smtpSpy.count(), 1);
    // An equal value of the watched type and a new value of an unwatched type: neither may reach
    // the two watchers.
    properties()->setSmtpServerOptions(smtp);
    properties()->setWebClientOptions(WebClientOptions(false, false));
    // Another kind of event passes by unnoticed.
    m_engine->localDataItemEngine()->createTextMessagesReadTimestampsLocalDataItems({1}, 5000);
    // Signals come at the end of the turn, so the counts below would prove nothing without this
    // call.
    finishTurn();

    EXPECT_EQ(smtpSpy.count(), 1);
    EXPECT_EQ(directorySpy.count(), 0);
}
