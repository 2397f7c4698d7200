#pragma once

#include <QHash>

#include <memory>

class SQLiteDatabase;
class SQLiteStatement;

namespace storage_impl {

class TransactionAutomator;

// The prepared statements of the storage, keyed by the address of their constant SQL text (never by its
// content), so a lookup hashes one pointer. Looking up a statement that does not begin with "SELECT " opens
// the turn's transaction.
class StatementCache
{
public:
    explicit StatementCache(SQLiteDatabase *database);
    // Commits an open transaction, then finalizes every statement.
    ~StatementCache();

    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // sql must be a string constant of the program: its address is the key. The statement stays owned by
    // the cache.
    SQLiteStatement *statement(const char *sql);

    SQLiteDatabase *database() const { return m_database; }
    TransactionAutomator *transactionAutomator() const { return m_transactionAutomator.get(); }

private:
    SQLiteDatabase *m_database;
    QHash<const char *, SQLiteStatement *> m_statements;
    std::unique_ptr<TransactionAutomator> m_transactionAutomator;
};

} // namespace storage_impl
