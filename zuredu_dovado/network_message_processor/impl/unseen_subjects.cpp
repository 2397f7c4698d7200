#include "unseen_subjects.h"

#include "attachment.h"
#include "attachment_engine.h"
#include "engine.h"
#include "engine_text.h"
#include "requester_standing.h"
#include "room.h"
#include "room_engine.h"
#include "text_message.h"
#include "text_message_engine.h"

namespace network_message_processor_impl {

UnseenSubjects::UnseenSubjects(const RuleInputs &inputs)
    : m_requester(inputs.requesterUserId)
    , m_engine(inputs.engine)
{
}

bool UnseenSubjects::seesRoom(qint64 roomId) const
{
    if (RequesterStanding::isRoomMember(m_engine, m_requester, roomId))
        return true;
    // A room that lets every user join is open to him: he reads why he was refused there.
    const Room room = m_engine->roomEngine()->roomByRoomId(roomId);
    return !room.isNull() && room.roomType() == RoomType::Public && room.properties().canUserSelfAddToThisRoom();
}

QString UnseenSubjects::room(qint64 roomId) const
{
    if (roomId < 1 || seesRoom(roomId))
        return QString();
    return EngineText::roomNotFound(roomId);
}

template <class Entity>
QString UnseenSubjects::unlessInSeenRoom(const Entity &entity, const QString &missingWords) const
{
    return !entity.isNull() && seesRoom(entity.roomId()) ? QString() : missingWords;
}

QString UnseenSubjects::textMessage(qint64 textMessageId) const
{
    if (textMessageId < 1)
        return QString();
    return unlessInSeenRoom(m_engine->textMessageEngine()->textMessageByTextMessageId(textMessageId),
                            EngineText::textMessageNotFound(textMessageId));
}

QString UnseenSubjects::attachment(qint64 attachmentId) const
{
    if (attachmentId < 1)
        return QString();
    return unlessInSeenRoom(m_engine->attachmentEngine()->attachmentByAttachmentId(attachmentId),
                            EngineText::attachmentNotFound(attachmentId));
}

RuleVerdict UnseenSubjects::hiding(const RuleVerdict &verdict, const QString &missingWords) const
{
    if (verdict.isGranted() || missingWords.isEmpty())
        return verdict;
    // An administrator acts on every room as its moderator: the rooms he is not in are no secret to him, and he
    // reads why he was refused.
    if (RequesterStanding::isActiveAdmin(m_engine, m_requester))
        return verdict;
    const Permission missing = Permission::denied(missingWords);
    const QString text = verdict.wording.isEmpty() ? verdict.permission.toString() : verdict.wording;
    if (text == missingWords || text == missing.toString())
        return verdict;
    return missing;
}

} // namespace network_message_processor_impl
