#include "statement_cache.h"

#include "sqlite_statement.h"
#include "transaction_automator.h"

#include <cstring>

namespace storage_impl {

namespace {

// The whole test of what counts as a write: anything that does not begin with "SELECT " exactly.
bool isWrite(const char *sql)
{
    return sql == nullptr || std::strncmp(sql, "SELECT ", 7) != 0;
}

} // namespace

StatementCache::StatementCache(SQLiteDatabase *database)
    : m_database(database)
    , m_transactionAutomator(std::make_unique<TransactionAutomator>(database))
{
}

StatementCache::~StatementCache()
{
    m_transactionAutomator.reset();
    qDeleteAll(m_statements);
}

SQLiteStatement *StatementCache::statement(const char *sql)
{
    if (isWrite(sql))
        m_transactionAutomator->beginIfNeeded();
    const auto it = m_statements.constFind(sql);
    if (it != m_statements.constEnd())
        return it.value();
    auto statement = std::make_unique<SQLiteStatement>(QString::fromUtf8(sql), m_database);
    m_statements.insert(sql, statement.get());
    return statement.release();
}

} // namespace storage_impl
