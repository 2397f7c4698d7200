#pragma once

// Two members of the room "one", ann and bob, and carl, who is not in it, over a real server with the processor
// attached.

#include "processor_fixture.h"

class RoomMembersFixture : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        m_ann = insertUser(QStringLiteral("ann")).userId();
        m_bob = insertUser(QStringLiteral("bob")).userId();
        m_carl = insertUser(QStringLiteral("carl")).userId();
        m_room = insertRoom(QStringLiteral("one")).roomId();
        addMember(m_ann, m_room);
        addMember(m_bob, m_room);
    }

    qint64 m_ann = 0;
    qint64 m_bob = 0;
    qint64 m_carl = 0;
    qint64 m_room = 0;
};
