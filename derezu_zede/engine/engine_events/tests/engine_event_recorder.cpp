/*
 * Copies engine events into an owned list so that tests can read them after the originals are
 * gone. A recorded event passes through a switch on its type, which picks the concrete class, and
 * then through a checked cast and that class's copy constructor. An event that fails either step
 * raises a test failure and is not stored, so the list holds only full copies, in the order they
 * were recorded.
 */
#include "engine_event_recorder.h"

#include "attachment_engine_events.h"
#include "room_engine_events.h"
#include "server_data_engine_events.h"
#include "text_message_engine_events.h"
#include "user_engine_events.h"

namespace {

// Casting a pointer gives null on a mismatch, where a reference cast would throw, so a wrong class
// becomes a test failure. Copying as Event keeps the derived fields, which a copy of the base
// would slice off.
template <typename Event>
std::unique_ptr<EngineEvent> copyAs(const EngineEvent &event)
{
    const Event *concrete = dynamic_cast<const Event *>(&event);
    if (concrete == nullptr) {
        ADD_FAILURE() << "event of type " << event.type().name().toStdString() << " has another class";
        return nullptr;
    }
    return std::make_unique<Event>(*concrete);
}

std::unique_ptr<EngineEvent> copyEvent(const EngineEvent &event)
{
// For UserCreated this pastes the label EngineEventType::UserCreated and the class
// UserCreatedEngineEvent. Each case returns, so none falls through into the next.
#define TESMAR_COPY_ENGINE_EVENT(constant)                                                                             \
    case EngineEventType::constant:                                                                                    \
        return copyAs<constant##EngineEvent>(event);

    switch (event.type().value()) {
        TESMAR_COPY_ENGINE_EVENT(UserCreated)
        TESMAR_COPY_ENGINE_EVENT(UserUpdated)
        TESMAR_COPY_ENGINE_EVENT(UserDeleted)
        TESMAR_COPY_ENGINE_EVENT(UserPictureChanged)
        TESMAR_COPY_ENGINE_EVENT(UserPictureDeleted)
        TESMAR_COPY_ENGINE_EVENT(RoomCreated)
        TESMAR_COPY_ENGINE_EVENT(RoomUpdated)
        TESMAR_COPY_ENGINE_EVENT(RoomDeleted)
        TESMAR_COPY_ENGINE_EVENT(RoomPictureUpdated)
        TESMAR_COPY_ENGINE_EVENT(RoomPictureDeleted)
        TESMAR_COPY_ENGINE_EVENT(ChatHistoryCleared)
        TESMAR_COPY_ENGINE_EVENT(UserToRoomRelationCreated)
        TESMAR_COPY_ENGINE_EVENT(UserToRoomRelationUpdated)
        TESMAR_COPY_ENGINE_EVENT(UserToRoomRelationDeleted)
        TESMAR_COPY_ENGINE_EVENT(TextMessagesCreated)
        TESMAR_COPY_ENGINE_EVENT(TextMessagesUpdated)
        TESMAR_COPY_ENGINE_EVENT(TextMessageDeleted)
        TESMAR_COPY_ENGINE_EVENT(AttachmentCreated)
        TESMAR_COPY_ENGINE_EVENT(AttachmentUpdated)
        TESMAR_COPY_ENGINE_EVENT(AttachmentDeleted)
        TESMAR_COPY_ENGINE_EVENT(AttachmentUploadTaskCreated)
        TESMAR_COPY_ENGINE_EVENT(AttachmentUploadTaskUpdated)
        TESMAR_COPY_ENGINE_EVENT(AttachmentUploadTaskDeleted)
        TESMAR_COPY_ENGINE_EVENT(AttachmentDownloadTaskCreated)
        TESMAR_COPY_ENGINE_EVENT(AttachmentDownloadTaskUpdated)
        TESMAR_COPY_ENGINE_EVENT(AttachmentDownloadTaskDeleted)
        TESMAR_COPY_ENGINE_EVENT(LocalDataItemCreated)
        TESMAR_COPY_ENGINE_EVENT(LocalDataItemDeleted)
        TESMAR_COPY_ENGINE_EVENT(ServerPropertyChanged)
        TESMAR_COPY_ENGINE_EVENT(TextMessagesMarkedAsRead)
    default:
        // A type without a line above ends here and fails the test; a new event class needs its
        // own line.
        break;
    }
#undef TESMAR_COPY_ENGINE_EVENT
    ADD_FAILURE() << "no event class for type " << event.type().name().toStdString();
    return nullptr;
}

} // namespace

void EngineEventRecorder::record(const EngineEvent &event)
{
    std::unique_ptr<EngineEvent> copy = copyEvent(event);
    // A failed copy is skipped, so the events after it move up one index.
    if (copy)
        m_events.push_back(std::move(copy));
}

QStringList EngineEventRecorder::names() const
{
    QStringList names;
    for (const std::unique_ptr<EngineEvent> &event : m_events)
        names.append(event->type().name());
    return names;
}

QStringList EngineEventRecorder::texts() const
{
    QStringList texts;
    for (const std::unique_ptr<EngineEvent> &event : m_events)
        texts.append(event->toString());
    return texts;
}
