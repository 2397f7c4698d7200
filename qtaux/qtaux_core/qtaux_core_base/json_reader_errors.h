#pragma once

#include <QString>
#include <QStringList>

// The problems a JsonReader found, in the order they were found.
class JsonReaderErrors
{
public:
    void add(const QString &text);

    bool isEmpty() const { return m_texts.isEmpty(); }
    const QStringList &texts() const { return m_texts; }

    // "JsonReaderErrors[" + the texts joined by "; " + "]"
    QString toString() const;

private:
    QStringList m_texts;
};
