#pragma once

// Events of text messages and their read marks.

#include "engine_event.h"
#include "text_message.h"
#include "text_message_set.h"

#include <QList>
#include <QtGlobal>

class TextMessagesCreatedEngineEvent : public EngineEvent
{
#define TextMessagesCreatedEngineEvent_FIELDS(F)                                                                       \
    F(TextMessageSet, textMessages, {}, "m_textMessages.toString()")                                                   \
    /* True for one message written by a client now, false for a batch stored as it came. */                           \
    F(bool, isNewlyCreated, {}, "m_isNewlyCreated")
    TESMAR_ENGINE_EVENT_FIELDS(TextMessagesCreated)
};

class TextMessagesUpdatedEngineEvent : public EngineEvent
{
#define TextMessagesUpdatedEngineEvent_FIELDS(F)                                                                       \
    /* As stored. */                                                                                                   \
    F(TextMessageSet, textMessages, {}, "m_textMessages.toString()")                                                   \
    /* As they were before. */                                                                                         \
    F(TextMessageSet, oldTextMessages, {}, "m_oldTextMessages.toString()")
    TESMAR_ENGINE_EVENT_FIELDS(TextMessagesUpdated)
};

class TextMessageDeletedEngineEvent : public EngineEvent
{
#define TextMessageDeletedEngineEvent_FIELDS(F)                                                                        \
    /* The message as it was. */                                                                                       \
    F(TextMessage, deletedTextMessage, {}, "")
    TESMAR_ENGINE_EVENT_FIELDS(TextMessageDeleted)
};

class TextMessagesMarkedAsReadEngineEvent : public EngineEvent
{
#define TextMessagesMarkedAsReadEngineEvent_FIELDS(F)                                                                  \
    /* The reader. */                                                                                                  \
    F(qint64, userId, {}, "")
    TESMAR_ENGINE_EVENT_FIELDS(TextMessagesMarkedAsRead)
};
