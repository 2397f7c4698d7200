#pragma once

// Events of text messages and their read marks.

#include "engine_event.h"
#include "text_message.h"
#include "text_message_set.h"

#include <QtGlobal>

class TextMessagesCreatedEngineEvent : public EngineEvent
{
public:
    // isNewlyCreated: true for one message written by a client now, false for a batch stored as it came.
    TextMessagesCreatedEngineEvent(const TextMessageSet &textMessages, bool isNewlyCreated)
        : EngineEvent(EngineEventType::TextMessagesCreated)
        , m_textMessages(textMessages)
        , m_isNewlyCreated(isNewlyCreated)
    {
    }

    const TextMessageSet &textMessages() const { return m_textMessages; }
    bool isNewlyCreated() const { return m_isNewlyCreated; }

    QString toString() const override;

private:
    TextMessageSet m_textMessages;
    bool m_isNewlyCreated;
};

class TextMessagesUpdatedEngineEvent : public EngineEvent
{
public:
    // textMessages: as stored; oldTextMessages: as they were before.
    TextMessagesUpdatedEngineEvent(const TextMessageSet &textMessages, const TextMessageSet &oldTextMessages)
        : EngineEvent(EngineEventType::TextMessagesUpdated)
        , m_textMessages(textMessages)
        , m_oldTextMessages(oldTextMessages)
    {
    }

    const TextMessageSet &textMessages() const { return m_textMessages; }
    const TextMessageSet &oldTextMessages() const { return m_oldTextMessages; }

    QString toString() const override;

private:
    TextMessageSet m_textMessages;
    TextMessageSet m_oldTextMessages;
};

class TextMessageDeletedEngineEvent : public EngineEvent
{
public:
    // deletedTextMessage: the message as it was.
    explicit TextMessageDeletedEngineEvent(const TextMessage &deletedTextMessage)
        : EngineEvent(EngineEventType::TextMessageDeleted)
        , m_deletedTextMessage(deletedTextMessage)
    {
    }

    const TextMessage &deletedTextMessage() const { return m_deletedTextMessage; }

private:
    TextMessage m_deletedTextMessage;
};

class TextMessagesMarkedAsReadEngineEvent : public EngineEvent
{
public:
    // userId: the reader.
    explicit TextMessagesMarkedAsReadEngineEvent(qint64 userId)
        : EngineEvent(EngineEventType::TextMessagesMarkedAsRead)
        , m_userId(userId)
    {
    }

    qint64 userId() const { return m_userId; }

private:
    qint64 m_userId;
};
