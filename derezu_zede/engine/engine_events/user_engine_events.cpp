/*
 * Builds the debug texts of the user deletion and user picture events, adding the fields in print
 * order to a builder that starts with the class name.
 */
#include "user_engine_events.h"

#include "to_string_builder.h"

QString UserDeletedEngineEvent::toString() const
{
    ToStringBuilder builder(QStringLiteral("UserDeletedEngineEvent"));
    builder.add(QStringLiteral("m_userId"), QString::number(m_userId));
    // Only the count is printed, so the text stays short however many attachments went: two ids
    // give 2.
    builder.add(QStringLiteral("m_deletedAttachmentIds.size()"), QString::number(m_deletedAttachmentIds.size()));
    builder.addInt64List(QStringLiteral("m_usersToNotify"), m_usersToNotify);
    return builder.toString();
}

QString UserPictureChangedEngineEvent::toString() const
{
    ToStringBuilder builder(QStringLiteral("UserPictureChangedEngineEvent"));
    builder.add(QStringLiteral("m_userId"), QString::number(m_userId));
    return builder.toString();
}

QString UserPictureDeletedEngineEvent::toString() const
{
    ToStringBuilder builder(QStringLiteral("UserPictureDeletedEngineEvent"));
    builder.add(QStringLiteral("m_userId"), QString::number(m_userId));
    return builder.toString();
}
