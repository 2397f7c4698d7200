#pragma once

#include <QString>

#include <stdexcept>

// The one exception type of the server: thrown by the SQLite layer and the storage when the database cannot be
// opened, prepared or executed, and caught by the application's event dispatch.
class DataLayerException : public std::runtime_error
{
public:
    // where: the place of the failure, "Class::method:line"; message: the failing layer's error text.
    DataLayerException(const QString &where, const QString &message);

    // The exception of a failure at a place in the source, thrown as `throw DataLayerException::at(...)`: the
    // where text is the qualified function name, a colon and the line in decimal ("SQLiteStatement::exec:81").
    static DataLayerException at(const char *function, int line, const QString &message);

    const QString &where() const { return m_where; }

    // "DataLayerException at <where> - <message>"
    QString toString() const;

private:
    QString m_where;
};
