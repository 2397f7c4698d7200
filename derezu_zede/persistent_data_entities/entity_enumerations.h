/*
 * Defines each enumeration as a pair: a traits struct with the numbers, their names, a catchAll
 * value and a message text, and a class that hands these traits to ValueEnum and inherits its
 * constructors. The name tables are more than display text, because the allValues functions walk
 * them to collect the values. A new enumerator therefore needs a row in its table to show up
 * there. The numbers are written out, so reordering the enumerators changes no value.
 */
#pragma once

// The enumerations of the stored entities: account status, permission state, markup, priority, message kind,
// issue type and status, room type.

#include "flat_set.h"
#include "value_enum.h"

#include <QList>

struct UserStatusTraits {
    // isTransitionAllowed switches over these values; a new one needs a case there, or every move
    // to it is logged and refused.
    enum Value : qint8 { Active = 0, Suspended = 1, DeletionInProgress = 2 };
    static constexpr ValueEnumName names[] = {
        {Active, "Active"}, {Suspended, "Suspended"}, {DeletionInProgress, "DeletionInProgress"}};
    // Not the zero value: 0 is Active, while catchAll is Suspended.
    static constexpr Value catchAll = Suspended;
    static constexpr const char *fromIntText = "Unexpected intValue:";
};

class UserStatus : public ValueEnum<UserStatus, UserStatusTraits> {
public:
    using ValueEnum::ValueEnum;
    // In the order of the names table; all callers share one list.
    static const QList<UserStatus> &allValues();
    // Whether an account in this status may be moved to newValue; never into itself.
    bool isTransitionAllowed(Value newValue) const;
};

struct PermissionStateTraits {
    // Denied and Granted are decisions; Inherited is the one value that overriddenBy passes over.
    enum Value : qint8 { Denied = 0, Granted = 1, Inherited = 2 };
    static constexpr ValueEnumName names[] = {{Denied, "Denied"}, {Granted, "Granted"}, {Inherited, "Inherited"}};
    static constexpr Value catchAll = Inherited;
    static constexpr const char *fromIntText = "Unexpected intValue:";
};

class PermissionState : public ValueEnum<PermissionState, PermissionStateTraits> {
public:
    using ValueEnum::ValueEnum;
    static const QList<PermissionState> &allValues();
    // Layers of settings combine so that the later layer wins unless it inherits.
    PermissionState overriddenBy(const PermissionState &next) const
    {
        // Call it on the earlier layer with the later one as argument, since the order matters:
        // Granted overridden by Denied is Denied, Granted overridden by Inherited stays Granted,
        // and Inherited twice stays Inherited.
        return next.value() == Inherited ? *this : next;
    }
};

struct TextMarkupTypeTraits {
    // Numbering starts at 1, so 0 is no markup type.
    enum Value : qint8 { TextPlain = 1, TextHtml = 2, TextMarkdown = 3, TextCode = 4, TextLatex = 5 };
    static constexpr ValueEnumName names[] = {{TextPlain, "TextPlain"},
                                              {TextHtml, "TextHtml"},
                                              {TextMarkdown, "TextMarkdown"},
                                              {TextCode, "TextCode"},
                                              {TextLatex, "TextLatex"}};
    static constexpr Value catchAll = TextPlain;
    static constexpr const char *fromIntText = "Unexpected value:";
};

class TextMarkupType : public ValueEnum<TextMarkupType, TextMarkupTypeTraits> {
public:
    using ValueEnum::ValueEnum;
};

struct TextMessagePriorityTraits {
    enum Value : qint8 { Blocker = 0, Critical = 1, High = 2, Normal = 3, Low = 4, Trivial = 5 };
    static constexpr ValueEnumName names[] = {{Blocker, "Blocker"}, {Critical, "Critical"}, {High, "High"},
                                              {Normal, "Normal"},   {Low, "Low"},           {Trivial, "Trivial"}};
    // Normal is 3, so a priority number of 0 means Blocker and not the catchAll.
    static constexpr Value catchAll = Normal;
    static constexpr const char *fromIntText = "Unexpected value:";
};

class TextMessagePriority : public ValueEnum<TextMessagePriority, TextMessagePriorityTraits> {
public:
    using ValueEnum::ValueEnum;
};

struct TextMessageTypeTraits {
    // 256 and 512 do not fit into a qint8, which ends at 127; hence the wider qint16 here.
    enum Value : qint16 { Regular = 0, Issue = 256, Meeting = 512 };
    static constexpr ValueEnumName names[] = {{Regular, "Regular"}, {Issue, "Issue"}, {Meeting, "Meeting"}};
    static constexpr Value catchAll = Regular;
    static constexpr const char *fromIntText = "Unexpected value:";
};

class TextMessageType : public ValueEnum<TextMessageType, TextMessageTypeTraits> {
public:
    using ValueEnum::ValueEnum;
};

struct IssueTypeTraits {
    // Starts at 1 like the markup types: 0 names no issue type.
    enum Value : qint8 { Task = 1, Subtask = 2, Bug = 3, Epic = 4, Story = 5, FeatureRequest = 6, MergeRequest = 7 };
    static constexpr ValueEnumName names[] = {{Task, "Task"},   {Subtask, "Subtask"},
                                              {Bug, "Bug"},     {Epic, "Epic"},
                                              {Story, "Story"}, {FeatureRequest, "FeatureRequest"},
                                              {MergeRequest, "MergeRequest"}};
    static constexpr Value catchAll = Task;
    static constexpr const char *fromIntText = "Unexpected value:";
};

class IssueType : public ValueEnum<IssueType, IssueTypeTraits> {
public:
    using ValueEnum::ValueEnum;
    static const FlatSet<IssueType> &allValues();
};

struct IssueStatusTraits {
    // The numbers have a gap, since 6 is no status. Go through allValues() instead of counting
    // from Backlog to Declined.
    enum Value : qint8 { Backlog = 1, ToDo = 2, InProgress = 3, ToVerify = 4, Done = 5, Declined = 7 };
    static constexpr ValueEnumName names[] = {{Backlog, "Backlog"},   {ToDo, "ToDo"}, {InProgress, "InProgress"},
                                              {ToVerify, "ToVerify"}, {Done, "Done"}, {Declined, "Declined"}};
    static constexpr Value catchAll = Backlog;
    static constexpr const char *fromIntText = "Unexpected value:";
};

class IssueStatus : public ValueEnum<IssueStatus, IssueStatusTraits> {
public:
    using ValueEnum::ValueEnum;
    static const FlatSet<IssueStatus> &allValues();
};

struct RoomTypeTraits {
    enum Value : qint8 { Private = 0, Public = 1 };
    static constexpr ValueEnumName names[] = {{Private, "Private"}, {Public, "Public"}};
    // Private is both the zero value and the catchAll.
    static constexpr Value catchAll = Private;
    static constexpr const char *fromIntText = "Unexpected value:";
};

class RoomType : public ValueEnum<RoomType, RoomTypeTraits> {
public:
    using ValueEnum::ValueEnum;
};
