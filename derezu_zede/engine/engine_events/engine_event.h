#pragma once

// The base of every engine event: one stored change, announced by the engine operation that made it. An event
// is a local object of that operation and lives only while it is emitted: a listener copies what it needs.

#include "engine_event_type.h"

#include <QString>

class EngineEvent
{
public:
    explicit EngineEvent(EngineEventType type)
        : m_type(type)
    {
    }
    virtual ~EngineEvent();

    EngineEventType type() const { return m_type; }

    // The kind's name followed by "[]"; events whose listeners read their fields print them in their own text.
    virtual QString toString() const;

protected:
    EngineEvent(const EngineEvent &) = default;
    EngineEvent &operator=(const EngineEvent &) = default;

private:
    EngineEventType m_type;
};
