/*
 * Defines the base destructor and the text without any fields.
 */
#include "engine_event.h"

EngineEvent::~EngineEvent() = default;

QString EngineEvent::toString() const
{
    return m_type.name() + QLatin1String("[]");
}
