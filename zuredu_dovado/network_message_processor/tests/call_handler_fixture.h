#pragma once

// Calls, intercom and media relays: users ann, bob and cid in room "talk", dan in room "other" only; rooms are
// made with the restrictions a test needs. Relayed messages go to the relay as the processor hands them over.

#include "session_handler_fixture.h"

#include "call/relayed_message_handlers.h"

#include "entity_enumerations.h"
#include "room.h"
#include "room_permissions.h"
#include "room_properties.h"
#include "storage_cache.h"
#include "user_to_room_relation.h"
#include "user_to_room_relation_properties.h"

class CallHandlerFixture : public SessionHandlerFixture
{
protected:
    void SetUp() override
    {
        SessionHandlerFixture::SetUp();
        m_ann = insertUser(QStringLiteral("ann")).userId();
        m_bob = insertUser(QStringLiteral("bob")).userId();
        m_cid = insertUser(QStringLiteral("cid")).userId();
        m_dan = insertUser(QStringLiteral("dan")).userId();
        m_talk = insertRoomWith(RoomPermissions());
        m_other = insertRoomWith(RoomPermissions());
        for (const qint64 userId : {m_ann, m_bob, m_cid})
            addMember(userId, m_talk);
        addMember(m_dan, m_other);
        finishTurn();
    }

    // A public room whose own restrictions are these.
    qint64 insertRoomWith(const RoomPermissions &restrictions)
    {
        RoomProperties properties;
        properties.setSpecificRoomPermissions(restrictions);
        const qint64 id = m_cache->roomDao()->nextRoomId();
        m_cache->roomDao()->insertOrReplaceRoom(Room(id, RoomType::Public, QString(), properties, 100, 200));
        return id;
    }

    // A broadcast or command of the client, taken as the processor takes one from its connection: judged by its
    // row's rule, whose refusal the sender reads as an error event, then relayed. False for a request.
    bool relay(const LoggedInClient &client, const client_server_protocol::NetworkMessage &message)
    {
        if (message.isRequest())
            return false;
        m_processor->onNetworkMessage(message, client.connection);
        return true;
    }

    // The texts of the error events the client received.
    QStringList errorsOf(const Client &client)
    {
        QStringList texts;
        for (const auto &event : eventsOf<client_server_protocol::ServerErrorEvent>(client))
            texts.append(event.explanation());
        return texts;
    }

    qint64 m_ann = 0;
    qint64 m_bob = 0;
    qint64 m_cid = 0;
    qint64 m_dan = 0;
    qint64 m_talk = 0;
    qint64 m_other = 0;
};
