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
    F(TextMessageSet, textMessages, {}, Text)                                                                          \
    /* True for one message written by a client now, false for a batch stored as it came. */                           \
    F(bool, isNewlyCreated, {}, Value)
    TESMAR_ENGINE_EVENT_FIELDS(TextMessagesCreated)
};

class TextMessagesUpdatedEngineEvent : public EngineEvent
{
#define TextMessagesUpdatedEngineEvent_FIELDS(F)                                                                       \
    /* As stored. */                                                                                                   \
    F(TextMessageSet, textMessages, {}, Text)                                                                          \
    /* As they were before. */                                                                                         \
    F(TextMessageSet, oldTextMessages, {}, Text)
    TESMAR_ENGINE_EVENT_FIELDS(TextMessagesUpdated)
};

class TextMessageDeletedEngineEvent : public EngineEvent
{
#define TextMessageDeletedEngineEvent_FIELDS(F)                                                                        \
    /* The message as it was. */                                                                                       \
    F(TextMessage, deletedTextMessage, {}, Hidden)
    TESMAR_ENGINE_EVENT_FIELDS(TextMessageDeleted)
};

class TextMessagesMarkedAsReadEngineEvent : public EngineEvent
{
#define TextMessagesMarkedAsReadEngineEvent_FIELDS(F)                                                                  \
    /* The reader. */                                                                                                  \
    F(qint64, userId, {}, Hidden)
    TESMAR_ENGINE_EVENT_FIELDS(TextMessagesMarkedAsRead)
};
