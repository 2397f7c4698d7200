/*
 * Turns one list of kinds into an enum, a table of names and the value class that events store as
 * their type. The list macro is expanded twice with different helper macros, so constants and
 * names cannot drift apart: adding a line to the list extends both. The traits struct gathers
 * these results and passes them to ValueEnum as a template argument, and EngineEventType adds the
 * conversion from a plain number. The numbers are written out, so reordering lines does not change
 * the number of a kind.
 */
#pragma once

// What kind of change an engine event announces. The name of a kind is also the class name of its event, where
// one exists; three kinds (a created user picture, a created room picture, an updated local data item) are named
// but never emitted: a new picture is announced as a changed one, and local data items are never updated.

#include "value_enum.h"

// One line per kind: its constant and its number. The names are the constant followed by "EngineEvent".
#define TESMAR_ENGINE_EVENT_TYPES(X)                                                                                   \
    X(UserCreated, 0)                                                                                                  \
    X(UserUpdated, 1)                                                                                                  \
    X(UserDeleted, 2)                                                                                                  \
    X(UserPictureCreated, 3)                                                                                           \
    X(UserPictureChanged, 4)                                                                                           \
    X(UserPictureDeleted, 5)                                                                                           \
    X(RoomCreated, 6)                                                                                                  \
    X(RoomUpdated, 7)                                                                                                  \
    X(RoomDeleted, 8)                                                                                                  \
    X(RoomPictureCreated, 9)                                                                                           \
    X(RoomPictureUpdated, 10)                                                                                          \
    X(RoomPictureDeleted, 11)                                                                                          \
    X(ChatHistoryCleared, 12)                                                                                          \
    X(UserToRoomRelationCreated, 13)                                                                                   \
    X(UserToRoomRelationUpdated, 14)                                                                                   \
    X(UserToRoomRelationDeleted, 15)                                                                                   \
    X(TextMessagesCreated, 16)                                                                                         \
    X(TextMessagesUpdated, 17)                                                                                         \
    X(TextMessageDeleted, 18)                                                                                          \
    X(AttachmentCreated, 19)                                                                                           \
    X(AttachmentUpdated, 20)                                                                                           \
    X(AttachmentDeleted, 21)                                                                                           \
    X(AttachmentUploadTaskCreated, 22)                                                                                 \
    X(AttachmentUploadTaskUpdated, 23)                                                                                 \
    X(AttachmentUploadTaskDeleted, 24)                                                                                 \
    X(AttachmentDownloadTaskCreated, 25)                                                                               \
    X(AttachmentDownloadTaskUpdated, 26)                                                                               \
    X(AttachmentDownloadTaskDeleted, 27)                                                                               \
    X(LocalDataItemCreated, 28)                                                                                        \
    X(LocalDataItemUpdated, 29)                                                                                        \
    X(LocalDataItemDeleted, 30)                                                                                        \
    X(ServerPropertyChanged, 31)                                                                                       \
    X(TextMessagesMarkedAsRead, 32)

// Everything here is a compile-time constant or a type; the struct has no state of its own and
// serves ValueEnum as a parameter.
struct EngineEventTypeTraits {
// Keeps both columns of a list line: X(RoomCreated, 6) becomes "RoomCreated = 6,". The comma left
// after the last constant is allowed in an enum.
#define TESMAR_ENGINE_EVENT_TYPE_CONSTANT(constant, number) constant = number,
    // The fixed underlying type int lets a Value hold an int that matches no constant, such as 40,
    // without undefined behaviour. Two lines with the same number would still compile and make
    // their kinds equal, so a new kind needs a number not yet used; the list runs from 0 to 32
    // without gaps.
    enum Value : int { TESMAR_ENGINE_EVENT_TYPES(TESMAR_ENGINE_EVENT_TYPE_CONSTANT) };
#undef TESMAR_ENGINE_EVENT_TYPE_CONSTANT

// The # operator turns the constant into a literal, and the compiler joins it with the one beside
// it: RoomCreated gives {RoomCreated, "RoomCreatedEngineEvent"}. Renaming a constant therefore
// changes the printed name as well. The number is not used in this expansion.
#define TESMAR_ENGINE_EVENT_TYPE_NAME(constant, number) {constant, #constant "EngineEvent"},
    // The array takes its size from the list, one entry per kind in list order, so no count has to
    // be kept up to date.
    static constexpr ValueEnumName names[] = {TESMAR_ENGINE_EVENT_TYPES(TESMAR_ENGINE_EVENT_TYPE_NAME)};
#undef TESMAR_ENGINE_EVENT_TYPE_NAME

    // This is a real kind with number 0, not one set aside for the purpose, so by value alone the
    // catch-all cannot be told from a created user.
    static constexpr Value catchAll = UserCreated;
    static constexpr const char *fromIntText = "Unexpected value:";
};

// The inherited constructors let a bare constant become an EngineEventType implicitly, which
// TESMAR_ENGINE_EVENT_FIELDS relies on when it passes EngineEventType::Kind to the EngineEvent
// constructor. The constructor from int is explicit, so a plain number has to be converted on
// purpose, and it goes through the Unchecked path of the base.
class EngineEventType : public ValueEnum<EngineEventType, EngineEventTypeTraits>
{
public:
    using ValueEnum::ValueEnum;
    // Holds any number: only name() tells a number outside the list, with one critical line.
    explicit constexpr EngineEventType(int value)
        : ValueEnum(Unchecked(), value)
    {
    }
};
