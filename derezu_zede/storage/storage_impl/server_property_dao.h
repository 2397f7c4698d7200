#pragma once

#include "server_property.h"
#include "server_property_type.h"

// The SERVER_PROPERTY table: one row per server property type.
class ServerPropertyDao
{
public:
    virtual ~ServerPropertyDao() = default;

    virtual void insertOrReplaceServerProperty(const ServerProperty &serverProperty) = 0;
    // The null property when the type was never stored.
    virtual ServerProperty selectServerPropertyByType(const ServerPropertyType &type) = 0;
};
