/*
 * Declares the storage of server properties by type, working through a DaoContext that it points
 * to but does not delete.
 */
#pragma once

#include "server_property_dao.h"

namespace storage_impl {

class DaoContext;

class ServerPropertyDaoImpl : public ServerPropertyDao
{
public:
    explicit ServerPropertyDaoImpl(DaoContext *context);

    void insertOrReplaceServerProperty(const ServerProperty &serverProperty) override;
    ServerProperty selectServerPropertyByType(const ServerPropertyType &type) override;

private:
    DaoContext *m_context;
};

} // namespace storage_impl
