#pragma once

#include <QString>

#include <stdexcept>

// The one exception type of the server: thrown by the SQLite layer and the storage when the database cannot be
// opened, prepared or executed, and caught by the application's event dispatch.
class DataLayerException : public std::runtime_error
{
public:
    // where: the place of the failure, "Class::method:line"; message: the failing layer's error text;
    // resultCode: the database engine's result code of the failure, 0 when there is none.
    DataLayerException(const QString &where, const QString &message, qint32 resultCode = 0);

    // The exception of a failure at a place in the source, thrown as `throw DataLayerException::at(...)`: the
    // where text is the qualified function name, a colon and the line in decimal ("SQLiteStatement::exec:81").
    static DataLayerException at(const char *function, int line, const QString &message, qint32 resultCode = 0);

    const QString &where() const { return m_where; }
    // The SQLite result code (extended) that the failure came with; 0 for a failure of the layer's own. Callers
    // that explain a failure to a person go by it, never by the text.
    qint32 resultCode() const { return m_resultCode; }

    // "DataLayerException at <where> - <message>"
    QString toString() const;

private:
    QString m_where;
    qint32 m_resultCode = 0;
};
