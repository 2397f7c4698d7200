#pragma once

#include "json_reader_errors.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// Reads values out of one JSON document by paths such as a.b[2].c. Every problem is collected as a text
// in errors() and reading goes on with empty, null or zero results, so a caller reads everything it
// needs and then reports all problems at once.
class JsonReader
{
public:
    enum StringReadMode : int {
        NotBlank = 0,  // absent or blank is an error; the value is trimmed
        Required = 1,  // absent is an error; blank is allowed and kept as it is
        Optional = 2,  // absent gives a null text without error
    };

    explicit JsonReader(const QByteArray &json);

    QString readString(const QString &path, StringReadMode mode);
    qint64 readInt64(const QString &path);

    // The value at the path; JSON null after an error. A missing last member gives the undefined value.
    QJsonValue valueAt(const QString &path);

    bool hasErrors() const { return !m_errors.isEmpty(); }
    const JsonReaderErrors &errors() const { return m_errors; }

private:
    // Turns a path into its keys and index texts; false (with the error recorded) for a malformed path.
    bool parsePath(const QString &path, QStringList *parts);

    QJsonValue m_root;
    JsonReaderErrors m_errors;
};
