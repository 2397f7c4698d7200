/*
 * Reads and writes the server-wide settings, each kept as one ServerProperty record found by its
 * type. A getter fetches the record and decodes it; a setter encodes its value and hands it to
 * setServerProperty(), which skips a value that is already stored and otherwise writes it and
 * emits an event with the new and the old record. Two things are kept between calls: the last
 * decoded token list and the server id made here. serverId() is the one getter that can write.
 */
#include "server_property_engine_impl.h"

#include "engine.h"
#include "engine_text.h"
#include "random_util.h"
#include "server_data_engine_events.h"
#include "server_property.h"
#include "server_property_dao.h"
#include "storage.h"

namespace engine_impl {

ServerPropertyEngineImpl::ServerPropertyEngineImpl(Storage *storage, Engine *engine)
    : ServerPropertyEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
{
}

// A property never stored comes back null. The getters of the permissions, the tokens and the
// server id pass that on to the decoding method, while those of the option records test for it
// themselves.
ServerProperty ServerPropertyEngineImpl::serverProperty(ServerPropertyType::Value type)
{
    return m_storage->serverPropertyDao()->selectServerPropertyByType(ServerPropertyType(type));
}

void ServerPropertyEngineImpl::setServerProperty(const ServerProperty &serverProperty)
{
    ServerPropertyDao *dao = m_storage->serverPropertyDao();
    // Read before the write, since the event needs the replaced record too. The event comes last,
    // so a listener that reads the setting back finds the new value.
    const ServerProperty oldServerProperty = dao->selectServerPropertyByType(serverProperty.type());
    // Decided on the stored bytes: a value that serializes as the stored one is no change.
    if (oldServerProperty == serverProperty)
        return;
    dao->insertOrReplaceServerProperty(serverProperty);

    const ServerPropertyChangedEngineEvent event(serverProperty, oldServerProperty);
    emit engineEvent(event);
}

// The permission sets and the tokens: the readers turn a property never stored into the default.

GlobalPermissions ServerPropertyEngineImpl::basicGlobalPermissions()
{
    return serverProperty(ServerPropertyType::BasicGlobalPermissions).toBasicGlobalPermissions();
}

void ServerPropertyEngineImpl::setBasicGlobalPermissions(const GlobalPermissions &value)
{
    setServerProperty(ServerProperty::fromBasicGlobalPermissions(value));
}

RoomPermissions ServerPropertyEngineImpl::basicPublicRoomPermissions()
{
    return serverProperty(ServerPropertyType::BasicPublicRoomPermissions).toBasicPublicRoomPermissions();
}

void ServerPropertyEngineImpl::setBasicPublicRoomPermissions(const RoomPermissions &value)
{
    setServerProperty(ServerProperty::fromBasicPublicRoomPermissions(value));
}

RoomPermissions ServerPropertyEngineImpl::basicPrivateRoomPermissions()
{
    return serverProperty(ServerPropertyType::BasicPrivateRoomPermissions).toBasicPrivateRoomPermissions();
}

void ServerPropertyEngineImpl::setBasicPrivateRoomPermissions(const RoomPermissions &value)
{
    setServerProperty(ServerProperty::fromBasicPrivateRoomPermissions(value));
}

WebApiAccessTokens ServerPropertyEngineImpl::webApiAccessTokens()
{
    // Asked at every step of every request that came with a token: the list is decoded again only when the stored
    // bytes are others than those decoded last (the bytes kept here are never changed in place).
    const ServerProperty property = serverProperty(ServerPropertyType::WebApiAccessTokens);
    // isSharedWith() asks whether both arrays use the same memory block, not whether their bytes
    // are equal, so the test costs the same for a long list as for a short one. Equal bytes in
    // another block only cause one more decoding. Holding m_decodedTokensBytes also keeps its
    // block allocated, so other data cannot turn up at the same address and pass for the decoded
    // list.
    if (m_decodedTokensBytes.isNull() || !property.data().isSharedWith(m_decodedTokensBytes)) {
        m_decodedTokens = property.toWebApiAccessTokens();
        // Must be set together with m_decodedTokens: the list is valid only for exactly these
        // bytes.
        m_decodedTokensBytes = property.data();
    }
    return m_decodedTokens;
}

void ServerPropertyEngineImpl::setWebApiAccessTokens(const WebApiAccessTokens &value)
{
    setServerProperty(ServerProperty::fromWebApiAccessTokens(value));
}

// The option records: a property never stored gives the record's default, which its reader would not.

ServerPushNotificationOptions ServerPropertyEngineImpl::serverPushNotificationOptions()
{
    const ServerProperty property = serverProperty(ServerPropertyType::ServerPushNotificationOptions);
    // The test is on the record, not on the decoded options, so options that were stored are
    // returned as they are, however far they differ from the defaults.
    return property.isNull() ? ServerPushNotificationOptions::defaultOptions()
                             : property.toServerPushNotificationOptions();
}

void ServerPropertyEngineImpl::setServerPushNotificationOptions(const ServerPushNotificationOptions &value)
{
    setServerProperty(ServerProperty::fromServerPushNotificationOptions(value));
}

DirectoryServerOptions ServerPropertyEngineImpl::directoryServerOptions()
{
    const ServerProperty property = serverProperty(ServerPropertyType::DirectoryServerOptions);
    return property.isNull() ? DirectoryServerOptions::defaultOptions() : property.toDirectoryServerOptions();
}

void ServerPropertyEngineImpl::setDirectoryServerOptions(const DirectoryServerOptions &value)
{
    setServerProperty(ServerProperty::fromDirectoryServerOptions(value));
}

SmtpServerOptions ServerPropertyEngineImpl::smtpServerOptions()
{
    const ServerProperty property = serverProperty(ServerPropertyType::SmtpServerOptions);
    return property.isNull() ? SmtpServerOptions::defaultOptions() : property.toSmtpServerOptions();
}

void ServerPropertyEngineImpl::setSmtpServerOptions(const SmtpServerOptions &value)
{
    setServerProperty(ServerProperty::fromSmtpServerOptions(value));
}

UserSelfRegistrationOptions ServerPropertyEngineImpl::userSelfRegistrationOptions()
{
    const ServerProperty property = serverProperty(ServerPropertyType::UserSelfRegistrationOptions);
    return property.isNull() ? UserSelfRegistrationOptions::defaultOptions() : property.toUserSelfRegistrationOptions();
}

void ServerPropertyEngineImpl::setUserSelfRegistrationOptions(const UserSelfRegistrationOptions &value)
{
    setServerProperty(ServerProperty::fromUserSelfRegistrationOptions(value));
}

// Returns the stored id, or makes one when there is none. In a GUI application an empty id is
// returned as it is and nothing is written. Otherwise the first call makes 16 random bytes, stores
// them and emits the change event; the next call finds them stored and returns at the first test.
// Callers must therefore expect a write and an event from this read.
QByteArray ServerPropertyEngineImpl::serverId()
{
    QByteArray id = serverProperty(ServerPropertyType::ServerId).toServerId();
    if (!id.isEmpty() || isGuiApplication())
        return id;
    // Filled once and kept for the life of the engine: if the write below is rolled back, the next
    // call comes here with an empty stored id and stores the same 16 bytes again.
    if (m_madeServerId.isEmpty())
        m_madeServerId = RandomUtil::randomBytes(kServerIdSize);
    setServerProperty(ServerProperty::fromServerId(m_madeServerId));
    return m_madeServerId;
}

// m_madeServerId is left alone, since serverId() turns to it only when the stored id is empty.
void ServerPropertyEngineImpl::setServerId(const QByteArray &value)
{
    setServerProperty(ServerProperty::fromServerId(value));
}

SelfSignedSslCertificateOptions ServerPropertyEngineImpl::selfSignedSslCertificateOptions()
{
    const ServerProperty property = serverProperty(ServerPropertyType::SelfSignedSslCertificateOptions);
    // Unlike the other option records, this one falls back to a default-constructed record, not to
    // defaultOptions().
    return property.isNull() ? SelfSignedSslCertificateOptions() : property.toSelfSignedSslCertificateOptions();
}

void ServerPropertyEngineImpl::setSelfSignedSslCertificateOptions(const SelfSignedSslCertificateOptions &value)
{
    setServerProperty(ServerProperty::fromSelfSignedSslCertificateOptions(value));
}

WebClientOptions ServerPropertyEngineImpl::webClientOptions()
{
    const ServerProperty property = serverProperty(ServerPropertyType::WebClientOptions);
    return property.isNull() ? WebClientOptions::defaultOptions() : property.toWebClientOptions();
}

void ServerPropertyEngineImpl::setWebClientOptions(const WebClientOptions &value)
{
    setServerProperty(ServerProperty::fromWebClientOptions(value));
}

} // namespace engine_impl
