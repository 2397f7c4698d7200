/*
 * Narrows the engine's committed events to one property type: the constructor subscribes the slot,
 * and the slot compares first the event's type, then the property's, before it emits.
 */
#include "server_property_watcher.h"

#include "engine.h"
#include "server_data_engine_events.h"

ServerPropertyWatcher::ServerPropertyWatcher(const ServerPropertyType &serverPropertyType, Engine *engine,
                                             QObject *parent)
    : QObject(parent)
    , m_serverPropertyType(serverPropertyType)
{
    // Its listeners act outside the database (timers, requests to push services): on committed changes only.
    connect(engine, &Engine::committedEngineEvent, this, &ServerPropertyWatcher::onEngineEvent);
}

void ServerPropertyWatcher::onEngineEvent(const EngineEvent &engineEvent)
{
    // This check must come before the static_cast below, which verifies nothing at run time.
    if (engineEvent.type().value() != EngineEventType::ServerPropertyChanged)
        return;
    const auto &changed = static_cast<const ServerPropertyChangedEngineEvent &>(engineEvent);
    if (changed.serverProperty().type() == m_serverPropertyType)
        emit serverPropertyChanged();
}
