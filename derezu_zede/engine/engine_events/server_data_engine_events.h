#pragma once

// Events of the data that belongs to the server itself: local data items and server properties.

#include "engine_event.h"
#include "local_data_item.h"
#include "server_property.h"

#include <QList>
#include <QtGlobal>

class LocalDataItemCreatedEngineEvent : public EngineEvent
{
#define LocalDataItemCreatedEngineEvent_FIELDS(F) F(LocalDataItem, localDataItem, {}, Text)
    TESMAR_ENGINE_EVENT_FIELDS(LocalDataItemCreated)
};

class LocalDataItemDeletedEngineEvent : public EngineEvent
{
#define LocalDataItemDeletedEngineEvent_FIELDS(F)                                                                      \
    /* The item as it was. */                                                                                          \
    F(LocalDataItem, localDataItem, {}, Text)
    TESMAR_ENGINE_EVENT_FIELDS(LocalDataItemDeleted)
};

class ServerPropertyChangedEngineEvent : public EngineEvent
{
#define ServerPropertyChangedEngineEvent_FIELDS(F)                                                                     \
    /* As stored. */                                                                                                   \
    F(ServerProperty, serverProperty, {}, Text)                                                                        \
    /* As it was before, null when the type had never been stored. */                                                  \
    F(ServerProperty, oldServerProperty, {}, Text)
    TESMAR_ENGINE_EVENT_FIELDS(ServerPropertyChanged)
};
