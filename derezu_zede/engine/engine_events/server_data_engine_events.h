#pragma once

// Events of the data that belongs to the server itself: local data items and server properties.

#include "engine_event.h"
#include "local_data_item.h"
#include "server_property.h"

class LocalDataItemCreatedEngineEvent : public EngineEvent
{
public:
    explicit LocalDataItemCreatedEngineEvent(const LocalDataItem &localDataItem)
        : EngineEvent(EngineEventType::LocalDataItemCreated)
        , m_localDataItem(localDataItem)
    {
    }

    const LocalDataItem &localDataItem() const { return m_localDataItem; }

    QString toString() const override;

private:
    LocalDataItem m_localDataItem;
};

class LocalDataItemDeletedEngineEvent : public EngineEvent
{
public:
    // localDataItem: the item as it was.
    explicit LocalDataItemDeletedEngineEvent(const LocalDataItem &localDataItem)
        : EngineEvent(EngineEventType::LocalDataItemDeleted)
        , m_localDataItem(localDataItem)
    {
    }

    const LocalDataItem &localDataItem() const { return m_localDataItem; }

    QString toString() const override;

private:
    LocalDataItem m_localDataItem;
};

class ServerPropertyChangedEngineEvent : public EngineEvent
{
public:
    // serverProperty: as stored; oldServerProperty: as it was before, null when the type had never been stored.
    ServerPropertyChangedEngineEvent(const ServerProperty &serverProperty, const ServerProperty &oldServerProperty)
        : EngineEvent(EngineEventType::ServerPropertyChanged)
        , m_serverProperty(serverProperty)
        , m_oldServerProperty(oldServerProperty)
    {
    }

    const ServerProperty &serverProperty() const { return m_serverProperty; }
    const ServerProperty &oldServerProperty() const { return m_oldServerProperty; }

    QString toString() const override;

private:
    ServerProperty m_serverProperty;
    ServerProperty m_oldServerProperty;
};
