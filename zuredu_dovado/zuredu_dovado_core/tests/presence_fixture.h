#pragma once

// The server fixture with its presence and intercom managers, and the events a client has received in order: a
// marker that the server sends behind everything else shows when a client has received all that was sent to it
// before, so a test can also tell that an event did not come.

#include "server_fixture.h"

#include "intercom_summary_manager.h"
#include "presence_status_changed_event.h"
#include "presence_status_manager.h"
#include "tcp_connection.h"
#include "user_intercom_summary_changed_event.h"
#include "user_session.h"
#include "zuredu_dovado.h"

#include <QMap>

#include <algorithm>

class PresenceFixture : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        // The server's own managers once it builds them, otherwise ours, made in the server's order.
        m_presence = managerOf<PresenceStatusManager>();
        m_intercom = managerOf<IntercomSummaryManager>();
    }

    // A connected client that has completed its handshake, so broadcasts reach it.
    Client handshakenClient()
    {
        Client client = connectClient();
        if (client.connection)
            client.connection->setClientProtocolVersion(kClientProtocolVersion);
        return client;
    }

    // A new session bound to the client in the same turn, as a login makes it.
    UserSession *logIn(const Client &client, qint64 userId, ClientType::Value clientType = ClientType::Windows,
                       const QString &clientDeviceToken = QString())
    {
        UserSession *session = createSession(userId, clientType, clientDeviceToken);
        if (client.connection)
            client.connection->setUserSessionId(session->userSessionId());
        return session;
    }

    // A new client bound to an existing session.
    Client bindNewClient(UserSession *session)
    {
        Client client = handshakenClient();
        if (client.connection)
            client.connection->setUserSessionId(session->userSessionId());
        return client;
    }

    // Every event of that class that the client has received, once deferred work has run and everything sent to
    // the client until now has arrived. The markers are left out.
    template <typename Event>
    QList<Event> eventsOf(const Client &client)
    {
        processEvents();
        const qsizetype markers = markerCount(client);
        client.connection->sendToClient(markerEvent());
        EXPECT_TRUE(waitFor([&] { return markerCount(client) > markers; }));
        QList<Event> events;
        for (const auto &message : received(client)) {
            if (const auto *event = dynamic_cast<const Event *>(message.get()); event && !isMarker(*message))
                events.append(*event);
        }
        return events;
    }

    QList<QMap<qint64, PresenceStatus>> presenceEventsOf(const Client &client)
    {
        QList<QMap<qint64, PresenceStatus>> maps;
        for (const auto &event : eventsOf<client_server_protocol::PresenceStatusChangedEvent>(client))
            maps.append(event.presenceStatuses());
        return maps;
    }

    QList<UserIntercomSummary> intercomEventsOf(const Client &client)
    {
        QList<UserIntercomSummary> summaries;
        for (const auto &event : eventsOf<client_server_protocol::UserIntercomSummaryChangedEvent>(client))
            summaries.append(event.userIntercomSummary());
        return summaries;
    }

    static QMap<qint64, PresenceStatus> presence(qint64 userId, PresenceStatus::Value status)
    {
        return {{userId, PresenceStatus(status)}};
    }

    static constexpr int kClientProtocolVersion = 1;

    PresenceStatusManager *m_presence = nullptr;
    IntercomSummaryManager *m_intercom = nullptr;

private:
    template <typename Manager>
    Manager *managerOf()
    {
        if (auto *manager = server()->findChild<Manager *>(QString(), Qt::FindDirectChildrenOnly))
            return manager;
        return new Manager(server());
    }

    static constexpr qint64 kMarkerUserId = -1;

    static client_server_protocol::PresenceStatusChangedEvent markerEvent()
    {
        return client_server_protocol::PresenceStatusChangedEvent(presence(kMarkerUserId, PresenceStatus::Undefined));
    }

    static bool isMarker(const client_server_protocol::NetworkMessage &message)
    {
        const auto *event = dynamic_cast<const client_server_protocol::PresenceStatusChangedEvent *>(&message);
        return event && event->presenceStatuses().contains(kMarkerUserId);
    }

    static qsizetype markerCount(const Client &client)
    {
        const auto messages = received(client);
        return std::count_if(messages.cbegin(), messages.cend(),
                             [](const auto &message) { return isMarker(*message); });
    }
};
