/*
 * Builds the debug texts of the local data item and server property events. Each method seeds a
 * builder with its class name, then adds its fields in the order they are to be printed.
 */
#include "server_data_engine_events.h"

#include "to_string_builder.h"

QString LocalDataItemCreatedEngineEvent::toString() const
{
    ToStringBuilder builder(QStringLiteral("LocalDataItemCreatedEngineEvent"));
    builder.add(QStringLiteral("m_localDataItem.toString()"), m_localDataItem.toString());
    return builder.toString();
}

QString LocalDataItemDeletedEngineEvent::toString() const
{
    ToStringBuilder builder(QStringLiteral("LocalDataItemDeletedEngineEvent"));
    builder.add(QStringLiteral("m_localDataItem.toString()"), m_localDataItem.toString());
    return builder.toString();
}

QString ServerPropertyChangedEngineEvent::toString() const
{
    ToStringBuilder builder(QStringLiteral("ServerPropertyChangedEngineEvent"));
    builder.add(QStringLiteral("m_serverProperty.toString()"), m_serverProperty.toString());
    // A null old property still prints, as m_oldServerProperty=ServerProperty[Null].
    builder.add(QStringLiteral("m_oldServerProperty.toString()"), m_oldServerProperty.toString());
    return builder.toString();
}
