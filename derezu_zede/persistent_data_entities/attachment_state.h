#pragma once

// Where the transfer of an attachment's file and the check of its checksum stand.

#include "value_enum.h"

struct AttachmentStateTraits {
    enum Value : qint8 {
        Initial = 1,
        ChecksumCalculationOnClientSideInProgress = 5,
        ChecksumCalculationOnClientSideFailed = 7,
        UploadFromClientToServerInProgress = 8,
        UploadFromClientToServerFailed = 9,
        ChecksumVerificationOnServerSideInProgress = 12,
        ChecksumVerificationOnServerSideMismatch = 13,
        ChecksumVerificationOnServerSideFailed = 14,
        ReadyForDownloadFromServerToClient = 15
    };
    static constexpr ValueEnumName names[] = {
        {Initial, "Initial"},
        {ChecksumCalculationOnClientSideInProgress, "ChecksumCalculationOnClientSideInProgress"},
        {ChecksumCalculationOnClientSideFailed, "ChecksumCalculationOnClientSideFailed"},
        {UploadFromClientToServerInProgress, "UploadFromClientToServerInProgress"},
        {UploadFromClientToServerFailed, "UploadFromClientToServerFailed"},
        {ChecksumVerificationOnServerSideInProgress, "ChecksumVerificationOnServerSideInProgress"},
        {ChecksumVerificationOnServerSideMismatch, "ChecksumVerificationOnServerSideMismatch"},
        {ChecksumVerificationOnServerSideFailed, "ChecksumVerificationOnServerSideFailed"},
        {ReadyForDownloadFromServerToClient, "ReadyForDownloadFromServerToClient"}};
    static constexpr Value catchAll = Initial;
    static constexpr const char *fromIntText = "Unexpected intValue:";
};

class AttachmentState : public ValueEnum<AttachmentState, AttachmentStateTraits> {
public:
    using ValueEnum::ValueEnum;

    // The states of the client's own work, before the server has the whole file; the others record what the server
    // found. An upload in one of them is unfinished.
    bool isClientSide() const
    {
        switch (value()) {
        case Initial:
        case ChecksumCalculationOnClientSideInProgress:
        case ChecksumCalculationOnClientSideFailed:
        case UploadFromClientToServerInProgress:
        case UploadFromClientToServerFailed:
            return true;
        default:
            return false;
        }
    }
};
