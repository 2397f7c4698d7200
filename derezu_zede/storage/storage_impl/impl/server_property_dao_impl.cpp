/*
 * Keeps server properties as rows of a type number and a blob of data. Writing replaces the row
 * that conflicts on a unique key, and reading looks a row up by its type. The constructor creates
 * the table, which both statements need.
 */
#include "server_property_dao_impl.h"

#include "dao_context.h"
#include "sqlite_statement_cursor.h"
#include "storage_schema.h"

namespace storage_impl {

namespace {
const char kInsertOrReplace[] = "INSERT OR REPLACE INTO SERVER_PROPERTY (TYPE, DATA) VALUES (?, ?)";
const char kSelectByType[] = "SELECT * FROM SERVER_PROPERTY WHERE TYPE = ?";
} // namespace

ServerPropertyDaoImpl::ServerPropertyDaoImpl(DaoContext *context)
    : m_context(context)
{
    m_context->exec(StorageSchema::kCreateServerPropertyTable);
}

void ServerPropertyDaoImpl::insertOrReplaceServerProperty(const ServerProperty &serverProperty)
{
    SQLiteStatementCursor cursor(m_context->statement(kInsertOrReplace));
    cursor.bindNextInt(serverProperty.type().toInt());
    cursor.bindNextByteArray(serverProperty.data());
    cursor.exec();
}

ServerProperty ServerPropertyDaoImpl::selectServerPropertyByType(const ServerPropertyType &type)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectByType));
    cursor.bindNextInt(type.toInt());
    // A type that was never stored gives a default-constructed property.
    if (!cursor.nextRow())
        return ServerProperty();
    // The type is read before the data, as the columns come in that order; the local keeps the two
    // reads in sequence.
    const ServerPropertyType storedType = ServerPropertyType::fromInt(cursor.readNextInt());
    return ServerProperty::fromTypeAndData(storedType, cursor.readNextByteArray());
}

} // namespace storage_impl
