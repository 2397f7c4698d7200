#pragma once

// Request handling of one user's sessions: the requests answered by their handlers as the processor makes them
// for a session, and what the other clients receive meanwhile. A marker sent behind everything else shows when a
// client has received all that was sent to it, so a test can also tell that an event did not come.

#include "processor_fixture.h"
#include "request_handler.h"

#include "server_error_event.h"
#include "tcp_connection.h"
#include "user_session.h"

#include <QList>

class SessionHandlerFixture : public ProcessorFixture
{
protected:
    // A logged-in client that has shaken hands, so the server's events reach it.
    LoggedInClient listeningClient(qint64 userId, ClientType::Value clientType = ClientType::Windows)
    {
        LoggedInClient client = loggedInClient(userId, clientType);
        if (client.connection)
            client.connection->setClientProtocolVersion(kClientProtocolVersion);
        return client;
    }

    // The response of the handler the processor makes for the request of the user's session, started as the
    // processor starts it; null when the handler answered something else or nothing.
    template <class ResponseType>
    std::shared_ptr<ResponseType> answer(qint64 userId, const QByteArray &userSessionId,
                                         const client_server_protocol::Request &request)
    {
        return answerOf<ResponseType>(m_processor->createLoggedInRequestHandler(request, userId, userSessionId));
    }
    template <class ResponseType>
    std::shared_ptr<ResponseType> answer(const LoggedInClient &client, const client_server_protocol::Request &request)
    {
        return answer<ResponseType>(client.userId, client.session->userSessionId(), request);
    }
    // The same as the processor gives it, the rule of the request's row first.
    template <class ResponseType>
    std::shared_ptr<ResponseType> dispatched(const LoggedInClient &client,
                                             const client_server_protocol::Request &request)
    {
        return dispatchedAnswer<ResponseType>(client.userId, client.session->userSessionId(), request);
    }

    // Every event of that class the client has received, once deferred work has run and everything sent to the
    // client until now has arrived.
    template <class Event>
    QList<Event> eventsOf(const Client &client)
    {
        processEvents();
        const qsizetype markers = markerCount(client);
        if (client.connection)
            client.connection->sendToClient(client_server_protocol::ServerErrorEvent(kMarker));
        EXPECT_TRUE(waitFor([&] { return markerCount(client) > markers; }));
        QList<Event> events;
        for (const auto &message : received(client)) {
            if (const auto *event = dynamic_cast<const Event *>(message.get()); event && !isMarker(*message))
                events.append(*event);
        }
        return events;
    }

    static constexpr int kClientProtocolVersion = 21;

private:
    static inline const QString kMarker = QStringLiteral("test marker: all sent before has arrived");

    static bool isMarker(const client_server_protocol::NetworkMessage &message)
    {
        const auto *event = dynamic_cast<const client_server_protocol::ServerErrorEvent *>(&message);
        return event && event->explanation() == kMarker;
    }

    static qsizetype markerCount(const Client &client)
    {
        qsizetype count = 0;
        for (const auto &message : received(client))
            count += isMarker(*message) ? 1 : 0;
        return count;
    }
};

// ann and bob share a room; dan shares none; root is an administrator outside every room.
class SharedRoomSessionFixture : public SessionHandlerFixture
{
protected:
    void SetUp() override
    {
        SessionHandlerFixture::SetUp();
        m_ann = insertUser(QStringLiteral("ann")).userId();
        m_bob = insertUser(QStringLiteral("bob")).userId();
        m_dan = insertUser(QStringLiteral("dan")).userId();
        m_root = insertUser(QStringLiteral("root"), true).userId();
        const qint64 room = insertRoom().roomId();
        addMember(m_ann, room);
        addMember(m_bob, room);
        finishTurn();
    }

    qint64 m_ann = 0;
    qint64 m_bob = 0;
    qint64 m_dan = 0;
    qint64 m_root = 0;
};
