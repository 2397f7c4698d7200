#pragma once

#include "server_property_engine.h"
#include "server_property_type.h"
#include "web_api_access_tokens.h"

class Engine;
class EngineEvent;
class ServerProperty;
class Storage;

namespace engine_impl {

// Keeps nothing in memory but the last decoded token list: every read asks the storage cache.
class ServerPropertyEngineImpl : public ServerPropertyEngine
{
    Q_OBJECT

public:
    // engine: the facade, which is also the parent.
    ServerPropertyEngineImpl(Storage *storage, Engine *engine);

    GlobalPermissions basicGlobalPermissions() override;
    void setBasicGlobalPermissions(const GlobalPermissions &value) override;
    RoomPermissions basicPublicRoomPermissions() override;
    void setBasicPublicRoomPermissions(const RoomPermissions &value) override;
    RoomPermissions basicPrivateRoomPermissions() override;
    void setBasicPrivateRoomPermissions(const RoomPermissions &value) override;
    WebApiAccessTokens webApiAccessTokens() override;
    void setWebApiAccessTokens(const WebApiAccessTokens &value) override;
    ServerPushNotificationOptions serverPushNotificationOptions() override;
    void setServerPushNotificationOptions(const ServerPushNotificationOptions &value) override;
    DirectoryServerOptions directoryServerOptions() override;
    void setDirectoryServerOptions(const DirectoryServerOptions &value) override;
    SmtpServerOptions smtpServerOptions() override;
    void setSmtpServerOptions(const SmtpServerOptions &value) override;
    UserSelfRegistrationOptions userSelfRegistrationOptions() override;
    void setUserSelfRegistrationOptions(const UserSelfRegistrationOptions &value) override;
    QByteArray serverId() override;
    void setServerId(const QByteArray &value) override;
    SelfSignedSslCertificateOptions selfSignedSslCertificateOptions() override;
    void setSelfSignedSslCertificateOptions(const SelfSignedSslCertificateOptions &value) override;
    WebClientOptions webClientOptions() override;
    void setWebClientOptions(const WebClientOptions &value) override;

    static constexpr int kServerIdSize = 16;

signals:
    void engineEvent(const EngineEvent &event);

private:
    ServerProperty serverProperty(ServerPropertyType::Value type);
    // Stores the property and announces it, unless the stored bytes are the same.
    void setServerProperty(const ServerProperty &serverProperty);

    Storage *m_storage;
    Engine *m_engine;
    // The id this engine made and handed out: a turn that stored it and was then rolled back must not cost the id
    // that clients and push recipients already carry, so the next read stores the same one again.
    QByteArray m_madeServerId;
    // The access tokens as last decoded, and the stored bytes they were decoded from.
    WebApiAccessTokens m_decodedTokens;
    QByteArray m_decodedTokensBytes;
};

} // namespace engine_impl
