#pragma once

#include <QObject>

class ServerPropertyChangedEngineEvent;
class ZureduDovado;

namespace client_server_protocol {
class NetworkMessage;
}

// Tells the interested clients the new value of a changed server property: permission defaults to everybody,
// administrative options to the administrators (without their secrets), and the Firebase options to the Android
// clients, whose sessions without a connection it ends. Main thread only.
class ServerPropertyChangedEngineEventHandler : public QObject
{
    Q_OBJECT

public:
    ServerPropertyChangedEngineEventHandler(ZureduDovado *server, QObject *parent);

    void handle(const ServerPropertyChangedEngineEvent &event);
    void sendToAdministrators(const client_server_protocol::NetworkMessage &networkMessage);

private:
    void handleServerPushNotificationOptionsChanged(const ServerPropertyChangedEngineEvent &event);

    ZureduDovado *m_server;
};
