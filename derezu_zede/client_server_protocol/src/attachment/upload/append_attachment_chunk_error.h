#pragma once

// The outcome of storing one uploaded chunk, as AppendAttachmentChunkResponse carries it.

#include "value_enum.h"

struct AppendAttachmentChunkErrorTraits {
    enum Value : qint8 {
        NoError = 0,
        AttachmentNotFoundByAttachmentIdError = 1,
        WrongAttachmentStateError = 2,
        WrongChunkOffsetError = 3,
        ChunkDataTooLongError = 4,
        FileWriteError = 5,
        UnknownError = 6
    };
    static constexpr ValueEnumName names[] = {
        {NoError, "NoError"},
        {AttachmentNotFoundByAttachmentIdError, "AttachmentNotFoundByAttachmentIdError"},
        {WrongAttachmentStateError, "WrongAttachmentStateError"},
        {WrongChunkOffsetError, "WrongChunkOffsetError"},
        {ChunkDataTooLongError, "ChunkDataTooLongError"},
        {FileWriteError, "FileWriteError"},
        {UnknownError, "UnknownError"}};
    // A number the client does not know must not read as a stored chunk: the upload would go on past a chunk
    // the server never wrote.
    static constexpr Value catchAll = UnknownError;
    static constexpr const char *fromIntText = "Unexpected value:";
};

class AppendAttachmentChunkError : public ValueEnum<AppendAttachmentChunkError, AppendAttachmentChunkErrorTraits>
{
public:
    using ValueEnum::ValueEnum;
};
