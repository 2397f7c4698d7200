/*
 * Builds the texts from prefixes and recognises some of them again by the same prefixes. The
 * shared prefixes are constants, so rewording one changes the builder and isNotFound together; a
 * text whose prefix is written inline in its builder does not count as a missing entity.
 */
#include "engine_text.h"

#include <QCoreApplication>

namespace {

// Ends before the equals sign, so that isNotFound also accepts a text with a period in that place;
// attachmentNotFound adds the sign itself.
const QLatin1StringView kAttachmentNotFound("Attachment not found by attachmentId");
const QLatin1StringView kRoomNotFound("Room not found by roomId=");
const QLatin1StringView kTextMessageNotFound("TextMessage not found by textMessageId=");
const QLatin1StringView kUserNotFound("User not found by userId=");
const QLatin1StringView kUserToRoomRelationNotFound("UserToRoomRelation not found by userId=");

// With kRoomNotFound and 42 this gives "Room not found by roomId=42."
QString idText(QLatin1StringView prefix, qint64 id)
{
    return prefix + QString::number(id) + QLatin1Char('.');
}

} // namespace

QString EngineText::attachmentNotFound(qint64 attachmentId)
{
    return kAttachmentNotFound + QLatin1Char('=') + QString::number(attachmentId) + QLatin1Char('.');
}

QString EngineText::roomNotFound(qint64 roomId)
{
    return idText(kRoomNotFound, roomId);
}

QString EngineText::textMessageAlreadyExists(qint64 textMessageId)
{
    return idText(QLatin1StringView("TextMessage already exists with textMessageId="), textMessageId);
}

QString EngineText::textMessageNotFound(qint64 textMessageId)
{
    return idText(kTextMessageNotFound, textMessageId);
}

QString EngineText::topLevelTextMessageExpected(qint64 textMessageId)
{
    return idText(QLatin1StringView("Top level TextMessage expected by textMessageId="), textMessageId);
}

QString EngineText::userNotFound(qint64 userId)
{
    return idText(kUserNotFound, userId);
}

QString EngineText::userToRoomRelationNotFound(qint64 userId, qint64 roomId)
{
    return kUserToRoomRelationNotFound + QString::number(userId)
        + QLatin1StringView(" and roomId=") + QString::number(roomId) + QLatin1Char('.');
}

QString EngineText::readMarksNotSet(qint64 readerUserId, const QStringList &textMessageIds)
{
    return QStringLiteral("Read marks not set for text messages the reader may not see: readerUserId=%1, "
                          "textMessageIds=%2")
        .arg(readerUserId)
        .arg(textMessageIds.join(QLatin1String(", ")));
}

bool EngineText::isNotFound(const QString &text)
{
    for (const QLatin1StringView prefix :
         {kAttachmentNotFound, kRoomNotFound, kTextMessageNotFound, kUserNotFound, kUserToRoomRelationNotFound}) {
        // Only the start of the text counts, and case matters.
        if (text.startsWith(prefix))
            return true;
    }
    return false;
}

bool isGuiApplication()
{
    const QCoreApplication *application = QCoreApplication::instance();
    // inherits() compares class names along the meta-object chain, so QApplication counts too and
    // no GUI header is needed. Without an application object the answer is false.
    return application != nullptr && application->inherits("QGuiApplication");
}
