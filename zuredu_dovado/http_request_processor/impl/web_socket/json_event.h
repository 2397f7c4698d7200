#pragma once

// One event of the WebSocket stream: a kind and its data, sent as one text message {"type": name, "data": {...}}.

#include <QJsonObject>
#include <QList>
#include <QString>

namespace http_request_processor_impl {

class JsonEventType
{
public:
    enum Value : int {
        TextMessagesCreated = 0,
        TextMessagesUpdated = 1,
        TextMessageDeleted = 2,
        RoomCreated = 3,
        RoomUpdated = 4,
        RoomDeleted = 5
    };

    constexpr JsonEventType(Value value)
        : m_value(value)
    {
    }
    // Holds any number; name() tells one outside the list.
    static constexpr JsonEventType fromInt(int value) { return JsonEventType(value); }

    constexpr int toInt() const { return m_value; }
    // The constant's name; any other number logs one critical line and gives the number in decimal.
    QString name() const;

    friend constexpr bool operator==(JsonEventType a, JsonEventType b) { return a.m_value == b.m_value; }

private:
    explicit constexpr JsonEventType(int value)
        : m_value(value)
    {
    }

    int m_value;
};

class JsonEvent
{
public:
    JsonEvent(JsonEventType type, const QJsonObject &data)
        : m_type(type)
        , m_data(data)
    {
    }

    JsonEventType type() const { return m_type; }
    const QJsonObject &data() const { return m_data; }

    // Indented JSON (four spaces, keys sorted), as the browser receives it.
    QString toString() const;

private:
    JsonEventType m_type;
    QJsonObject m_data;
};

using JsonEventList = QList<JsonEvent>;

} // namespace http_request_processor_impl
