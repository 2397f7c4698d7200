#include "engine_text.h"

#include <QCoreApplication>

namespace {

QString idText(QLatin1StringView prefix, qint64 id)
{
    return prefix + QString::number(id) + QLatin1Char('.');
}

} // namespace

QString EngineText::attachmentNotFound(qint64 attachmentId)
{
    return idText(QLatin1StringView("Attachment not found by attachmentId="), attachmentId);
}

QString EngineText::roomNotFound(qint64 roomId)
{
    return idText(QLatin1StringView("Room not found by roomId="), roomId);
}

QString EngineText::textMessageAlreadyExists(qint64 textMessageId)
{
    return idText(QLatin1StringView("TextMessage already exists with textMessageId="), textMessageId);
}

QString EngineText::textMessageNotFound(qint64 textMessageId)
{
    return idText(QLatin1StringView("TextMessage not found by textMessageId="), textMessageId);
}

QString EngineText::topLevelTextMessageExpected(qint64 textMessageId)
{
    return idText(QLatin1StringView("Top level TextMessage expected by textMessageId="), textMessageId);
}

QString EngineText::userNotFound(qint64 userId)
{
    return idText(QLatin1StringView("User not found by userId="), userId);
}

QString EngineText::userToRoomRelationNotFound(qint64 userId, qint64 roomId)
{
    return QLatin1StringView("UserToRoomRelation not found by userId=") + QString::number(userId)
        + QLatin1StringView(" and roomId=") + QString::number(roomId) + QLatin1Char('.');
}

bool isGuiApplication()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application != nullptr && application->inherits("QGuiApplication");
}
