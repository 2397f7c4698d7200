#pragma once

// What a stranger may learn from a refusal: nothing. A request about a room, a message or an attachment that the
// requester may not see (a missing one, or one in a room he is not in) is refused in the words for a missing one of
// that kind (EngineText), naming no other id, so that walking the ids tells nobody which exist and where. The
// rules decide as ever; this only words their refusals. Inside the rooms he is in, and in a public room that lets
// every user join, a requester reads the rules' own words (another author's message is refused as not his).

#include "request_registry.h"

#include <QString>

class Engine;

namespace network_message_processor_impl {

class UnseenSubjects
{
public:
    explicit UnseenSubjects(const RuleInputs &inputs);

    // The words for a missing one of the kind when the requester may not see it, else empty. Ids below 1 name
    // nothing (0 is "no parent", -1 the requester's latest message) and are left to the rule.
    QString room(qint64 roomId) const;
    QString textMessage(qint64 textMessageId) const;
    QString attachment(qint64 attachmentId) const;

    // The verdict, or for a refusal while missingWords is not empty, the refusal of the missing one. A refusal
    // already in those words is kept as the rule words it.
    RuleVerdict hiding(const RuleVerdict &verdict, const QString &missingWords) const;

private:
    bool seesRoom(qint64 roomId) const;
    // Empty for an entity that exists in a room the requester sees, else the missing one's words.
    template <class Entity>
    QString unlessInSeenRoom(const Entity &entity, const QString &missingWords) const;

    qint64 m_requester;
    Engine *m_engine;
};

// The words of the first room, message or attachment the message names (by its fields of these names: roomId,
// roomIds, roomIdToBeCloned, then textMessageId, parentTextMessageId, textMessageIdToMoveInto, then attachmentId,
// attachmentIds, attachmentIdToBeMoved) that the requester may not see; empty when he sees all it names. It stops at
// that first one: the ids after it cost no look-up, however many a list names.
template <class Message>
QString firstUnseenSubject(const Message &message, const UnseenSubjects &unseen)
{
    QString words;
    // Each looks its ids up only while none before was found unseen.
    using LookUp = QString (UnseenSubjects::*)(qint64) const;
    const auto check = [&words, &unseen](qint64 id, LookUp lookUp) {
        if (words.isEmpty())
            words = (unseen.*lookUp)(id);
    };
    const auto checkAll = [&words, &check](const auto &ids, LookUp lookUp) {
        for (auto id = ids.begin(); words.isEmpty() && id != ids.end(); ++id)
            check(*id, lookUp);
    };
    if constexpr (requires { message.roomId(); })
        check(message.roomId(), &UnseenSubjects::room);
    if constexpr (requires { message.roomIds(); })
        checkAll(message.roomIds(), &UnseenSubjects::room);
    if constexpr (requires { message.roomIdToBeCloned(); })
        check(message.roomIdToBeCloned(), &UnseenSubjects::room);
    if constexpr (requires { message.textMessageId(); })
        check(message.textMessageId(), &UnseenSubjects::textMessage);
    if constexpr (requires { message.parentTextMessageId(); })
        check(message.parentTextMessageId(), &UnseenSubjects::textMessage);
    if constexpr (requires { message.textMessageIdToMoveInto(); })
        check(message.textMessageIdToMoveInto(), &UnseenSubjects::textMessage);
    if constexpr (requires { message.attachmentId(); })
        check(message.attachmentId(), &UnseenSubjects::attachment);
    if constexpr (requires { message.attachmentIds(); })
        checkAll(message.attachmentIds(), &UnseenSubjects::attachment);
    if constexpr (requires { message.attachmentIdToBeMoved(); })
        check(message.attachmentIdToBeMoved(), &UnseenSubjects::attachment);
    return words;
}

// The rule's verdict on the message, its refusal worded as above.
template <class Message>
RuleVerdict hidingUnseenSubjects(const RuleVerdict &verdict, const Message &message, const RuleInputs &inputs)
{
    if (verdict.isGranted())
        return verdict;
    const UnseenSubjects unseen(inputs);
    return unseen.hiding(verdict, firstUnseenSubject(message, unseen));
}

} // namespace network_message_processor_impl
