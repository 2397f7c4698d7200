/*
 * Declares two parallel value classes, each made of an attachment id, a file path and a state. The
 * traits structs supply ValueEnum with the numbers and names of the states, and the field lists
 * supply TESMAR_VALUE_FIELDS with the members. The two kinds of task differ in their state types:
 * only a download can be Completed.
 */
#pragma once

// The rows of the two attachment transfer-task tables: which file an upload or a download of an attachment works
// on, and whether it runs.

#include "value_enum.h"
#include "value_fields.h"

#include <QString>
#include <QtGlobal>

struct AttachmentUploadTaskStateTraits {
    // The numbers start at 1, so 0 belongs to no state.
    enum Value : qint8 { Active = 1, Paused = 2 };
    static constexpr ValueEnumName names[] = {{Active, "Active"}, {Paused, "Paused"}};
    static constexpr Value catchAll = Active;
    static constexpr const char *fromIntText = "Unexpected value:";
};

class AttachmentUploadTaskState : public ValueEnum<AttachmentUploadTaskState, AttachmentUploadTaskStateTraits>
{
public:
    using ValueEnum::ValueEnum;
};

struct AttachmentDownloadTaskStateTraits {
    // Active and Paused have the same numbers as for uploads; 3 has no upload counterpart.
    enum Value : qint8 { Active = 1, Paused = 2, Completed = 3 };
    static constexpr ValueEnumName names[] = {{Active, "Active"}, {Paused, "Paused"}, {Completed, "Completed"}};
    static constexpr Value catchAll = Active;
    static constexpr const char *fromIntText = "Unexpected value:";
};

class AttachmentDownloadTaskState : public ValueEnum<AttachmentDownloadTaskState, AttachmentDownloadTaskStateTraits>
{
public:
    using ValueEnum::ValueEnum;
};

class AttachmentUploadTask
{
// The order here is also the argument order of the constructor in the source file. That
// constructor and the text template are written by hand, so a new field has to be added there too.
#define AttachmentUploadTask_FIELDS(F)                                                                                 \
    F(qint64, attachmentId, {}, Value)                                                                                 \
    F(QString, filePathName, {}, Value)                                                                                \
    F(AttachmentUploadTaskState, state, {AttachmentUploadTaskState::Active}, Name)
    TESMAR_VALUE_FIELDS(AttachmentUploadTask)
};

class AttachmentDownloadTask
{
// The accessor names must stay the same as those of the upload task, because one template prints
// both.
#define AttachmentDownloadTask_FIELDS(F)                                                                               \
    F(qint64, attachmentId, {}, Value)                                                                                 \
    F(QString, filePathName, {}, Value)                                                                                \
    F(AttachmentDownloadTaskState, state, {AttachmentDownloadTaskState::Active}, Name)
    TESMAR_VALUE_FIELDS(AttachmentDownloadTask)
};
