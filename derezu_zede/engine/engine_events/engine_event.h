#pragma once

// The base of every engine event: one stored change, announced by the engine operation that made it. An event
// is a local object of that operation and lives only while it is emitted: a listener copies what it needs.

#include "engine_event_type.h"
#include "to_string_builder.h"
#include "value_fields.h"

#include <QString>

#include <memory>

class EngineEvent
{
public:
    explicit EngineEvent(EngineEventType type)
        : m_type(type)
    {
    }
    virtual ~EngineEvent();

    EngineEventType type() const { return m_type; }

    // The kind's name followed by "[]"; events whose listeners read their fields print them (their labels say
    // which).
    virtual QString toString() const;

    // A copy that outlives the operation: for the delivery of the event once its turn has committed.
    virtual std::shared_ptr<const EngineEvent> clone() const = 0;

protected:
    EngineEvent(const EngineEvent &) = default;
    EngineEvent &operator=(const EngineEvent &) = default;

private:
    EngineEventType m_type;
};

// The body of an event class Kind##EngineEvent from its field list Kind##EngineEvent_FIELDS (see value_fields.h):
// the value constructor, the accessors, the text (the kind's name with the fields whose label is not empty) and,
// private, the members.
// clang-format off
#define TESMAR_ENGINE_EVENT_FIELDS(Kind)                                                                               \
public:                                                                                                                \
    TESMAR_VALUE_CONSTRUCTOR_(Kind##EngineEvent, EngineEvent(EngineEventType::Kind))                                   \
    Kind##EngineEvent_FIELDS(TESMAR_FIELD_ACCESSOR_)                                                                   \
                                                                                                                       \
    QString toString() const override                                                                                  \
    {                                                                                                                  \
        ToStringBuilder builder(type().name());                                                                        \
        TESMAR_FIELDS_TEXT_(Kind##EngineEvent)                                                                         \
        return builder.toString();                                                                                     \
    }                                                                                                                  \
                                                                                                                       \
    std::shared_ptr<const EngineEvent> clone() const override                                                          \
    {                                                                                                                  \
        return std::make_shared<Kind##EngineEvent>(*this);                                                             \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    Kind##EngineEvent_FIELDS(TESMAR_FIELD_MEMBER_)
// clang-format on
