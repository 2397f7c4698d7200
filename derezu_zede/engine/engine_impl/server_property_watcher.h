#pragma once

// Tells a component that cares about one server property type when that type's stored value changes, once the
// change is committed. It carries no value: the receiver reads the new one from the server property engine.

#include "server_property_type.h"

#include <QObject>

class Engine;
class EngineEvent;

class ServerPropertyWatcher : public QObject
{
    Q_OBJECT

public:
    ServerPropertyWatcher(const ServerPropertyType &serverPropertyType, Engine *engine, QObject *parent);

signals:
    // Once per change of the watched type, inside the setter that made it.
    void serverPropertyChanged();

public slots:
    void onEngineEvent(const EngineEvent &engineEvent);

private:
    ServerPropertyType m_serverPropertyType;
};
