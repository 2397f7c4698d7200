/*
 * Turns the change of a server property into network events for the clients concerned. handle()
 * picks the event by the property's type and sends it through a TcpConnectionFinder; directory,
 * SMTP and push options reach the administrators with the password or key blanked. A change of the
 * Firebase options takes a longer path: Android connections are told at once, while Android
 * sessions without a connection are marked as ending and then settled by one of two callbacks
 * given to CommitGate, depending on whether the change is committed or rolled back.
 */
#include "server_property_changed_engine_event_handler.h"

#include "basic_global_permissions_changed_event.h"
#include "basic_private_room_permissions_changed_event.h"
#include "basic_public_room_permissions_changed_event.h"
#include "commit_gate.h"
#include "directory_server_options_changed_event.h"
#include "engine.h"
#include "firebase_options_changed_event.h"
#include "server_data_engine_events.h"
#include "server_property_engine.h"
#include "server_push_notification_options_changed_event.h"
#include "smtp_server_options_changed_event.h"
#include "tcp_connection_finder.h"
#include "tcp_connection_pool.h"
#include "user_engine.h"
#include "user_session.h"
#include "user_session_pool.h"
#include "user_session_preserver.h"
#include "user_session_snapshot_engine.h"
#include "user_set.h"
#include "web_client_options_changed_event.h"
#include "zuredu_dovado.h"

#include <QPointer>

using client_server_protocol::BasicGlobalPermissionsChangedEvent;
using client_server_protocol::BasicPrivateRoomPermissionsChangedEvent;
using client_server_protocol::BasicPublicRoomPermissionsChangedEvent;
using client_server_protocol::DirectoryServerOptionsChangedEvent;
using client_server_protocol::FirebaseOptionsChangedEvent;
using client_server_protocol::NetworkMessage;
using client_server_protocol::ServerPushNotificationOptionsChangedEvent;
using client_server_protocol::SmtpServerOptionsChangedEvent;
using client_server_protocol::WebClientOptionsChangedEvent;

namespace {

// Passwords never leave the server: administrators see the other fields and set a password only to change it.
DirectoryServerOptions withoutAdminPassword(const DirectoryServerOptions &options)
{
    // Null options go back as they are; only set ones are rebuilt field by field.
    if (options.isNull())
        return options;
    // The fifth argument, an empty QString(), takes the place of the admin password; the other
    // nine are copied in the constructor's order.
    return DirectoryServerOptions(options.isDirectoryServerEnabled(), options.hostPort(), options.isSslEnabled(),
                                  options.adminDn(), QString(), options.baseDnForUserAuth(),
                                  options.attrNameForUserAuth(), options.isUserSyncEnabled(),
                                  options.userSyncIntervalInMillis(), options.fieldMapping());
}

SmtpServerOptions withoutPassword(const SmtpServerOptions &options)
{
    if (options.isNull())
        return options;
    // Here the fourth argument is the blanked one.
    return SmtpServerOptions(options.smtpServerHost(), options.smtpServerPort(), options.userName(), QString(),
                             options.senderEmail(), options.senderDisplayName(), options.useSmtpsProtocol(),
                             options.isUnencryptedSmtpConnectionAllowed());
}

} // namespace

// The server is kept as a plain pointer and used unchecked for each event, so it must outlive this
// handler.
ServerPropertyChangedEngineEventHandler::ServerPropertyChangedEngineEventHandler(ZureduDovado *server,
                                                                                 QObject *parent)
    : QObject(parent)
    , m_server(server)
{
}

void ServerPropertyChangedEngineEventHandler::handle(const ServerPropertyChangedEngineEvent &event)
{
    ServerPropertyEngine *properties = m_server->engine()->serverPropertyEngine();
    const TcpConnectionFinder finder(m_server);
    // The permission, push and directory cases read the new value back from the property engine;
    // the SMTP and web client cases take it from the event itself.
    switch (event.serverProperty().type().value()) {
    case ServerPropertyType::BasicGlobalPermissions:
        finder.connectionsOfAllUserSessions().sendToClients(
            BasicGlobalPermissionsChangedEvent(properties->basicGlobalPermissions()));
        break;
    case ServerPropertyType::BasicPublicRoomPermissions:
        finder.connectionsOfAllUserSessions().sendToClients(
            BasicPublicRoomPermissionsChangedEvent(properties->basicPublicRoomPermissions()));
        break;
    case ServerPropertyType::BasicPrivateRoomPermissions:
        finder.connectionsOfAllUserSessions().sendToClients(
            BasicPrivateRoomPermissionsChangedEvent(properties->basicPrivateRoomPermissions()));
        break;
    case ServerPropertyType::ServerPushNotificationOptions:
        handleServerPushNotificationOptionsChanged(event);
        break;
    case ServerPropertyType::DirectoryServerOptions:
        sendToAdministrators(
            DirectoryServerOptionsChangedEvent(withoutAdminPassword(properties->directoryServerOptions())));
        break;
    case ServerPropertyType::SmtpServerOptions:
        sendToAdministrators(
            SmtpServerOptionsChangedEvent(withoutPassword(event.serverProperty().toSmtpServerOptions())));
        break;
    case ServerPropertyType::WebClientOptions:
        sendToAdministrators(WebClientOptionsChangedEvent(event.serverProperty().toWebClientOptions()));
        break;
    // A property type without a case is passed over silently, so a new type reaches no client
    // until it gets one here.
    default:
        break;
    }
}

void ServerPropertyChangedEngineEventHandler::handleServerPushNotificationOptionsChanged(
    const ServerPropertyChangedEngineEvent &event)
{
    // The new value comes from the engine and the old one from the event. They are compared twice:
    // as a whole for the administrators, then by their Firebase part alone for the Android
    // clients.
    const ServerPushNotificationOptions options =
        m_server->engine()->serverPropertyEngine()->serverPushNotificationOptions();
    const ServerPushNotificationOptions oldOptions = event.oldServerProperty().toServerPushNotificationOptions();

    if (options != oldOptions) {
        // The key is blanked in a copy, because the full options are still read below.
        ServerPushNotificationOptions withoutKey = options;
        ServerPushNotificationOptions::replaceCustomAndroidPrivateKey(QString(), &withoutKey);
        sendToAdministrators(ServerPushNotificationOptionsChangedEvent(withoutKey));
    }

    // A change outside the Firebase part ends here and leaves the Android sessions alone.
    if (options.firebaseOptions() == oldOptions.firebaseOptions())
        return;
    const ClientType android(ClientType::Android);
    TcpConnectionFinder(m_server).connectionsOfClientType(android).sendToClients(
        FirebaseOptionsChangedEvent(options.firebaseOptions()));
    // An Android session without a connection is reached only by pushes, which the old project's tokens no longer
    // bring: its client logs in anew. Its stored snapshot goes with the new options, so no restart brings it back;
    // the session itself ends once they are committed. A rolled-back change leaves the sessions their project and
    // their snapshots, and so does a connection that reached the session before the commit.
    QList<QPointer<UserSession>> unreachable;
    UserSessionSnapshotEngine *snapshots = m_server->engine()->userSessionSnapshotEngine();
    for (UserSession *session : m_server->userSessionPool()->allByClientType(android)) {
        // One connection is enough to keep a session out of the steps below.
        if (m_server->tcpConnectionPool()->firstByUserSessionId(session->userSessionId()) != nullptr)
            continue;
        snapshots->deleteUserSessionSnapshotByUserSessionId(session->userSessionId());
        session->markEnding();
        // Each session marked above is also listed, so that the callbacks can either end it or
        // take the mark back. The list holds QPointers because a session may be destroyed before
        // they run.
        unreachable.append(session);
    }
    if (unreachable.isEmpty())
        return;
    // The first callback serves a committed change, the second a rolled-back one. They capture the
    // list by value and not this handler, since they may run after the method has returned.
    CommitGate::afterCommit(
        [server = QPointer<ZureduDovado>(m_server), unreachable] {
            for (const QPointer<UserSession> &session : unreachable) {
                if (!server || !session)
                    continue;
                // The connection is looked up again because a client may have come back between
                // the marking and the commit.
                if (server->tcpConnectionPool()->firstByUserSessionId(session->userSessionId()) == nullptr) {
                    // deleteLater() leaves the destruction to the event loop, so the session is
                    // not destroyed in the middle of this loop.
                    session->deleteLater();
                    continue;
                }
                // It stays, and is stored again: a restart before the next save brings it back.
                session->unmarkEnding();
                // The deletion of the old snapshot was committed with the options, so a new one
                // has to be written; a session that isPreservable() refuses gets none.
                if (UserSessionPreserver::isPreservable(session))
                    server->engine()->userSessionSnapshotEngine()->createOrReplaceUserSessionSnapshot(
                        UserSessionPreserver::userSessionSnapshot(session));
            }
        },
        [unreachable] {
            // Only the mark needs undoing by hand: the rollback itself keeps the stored snapshots.
            for (const QPointer<UserSession> &session : unreachable) {
                if (session)
                    session->unmarkEnding();
            }
        });
}

void ServerPropertyChangedEngineEventHandler::sendToAdministrators(const NetworkMessage &networkMessage)
{
    // The administrators are looked up at each send, so a user who has gained or lost the role
    // since the last event is treated by the present state.
    const FlatSet<qint64> administratorIds =
        m_server->engine()->userEngine()->allUsers().filteredByIsAdmin(true).userIds();
    TcpConnectionFinder(m_server).connectionsOfUsers(administratorIds.values()).sendToClients(networkMessage);
}
