#pragma once

#include <cstdint>
#include <string>

// Asked by the storage when a segmented archive needs another volume. The callback may change the
// path; returning false aborts the operation.
class ZipVolumeCallback
{
public:
    enum Reason {
        VolumeNeeded = 0,
        NewVolumeNeeded = 1,
        FileExists = 2,
        CannotSetLabel = 3,
        CannotCreate = 4,
        FileMissing = 5,
    };

    virtual ~ZipVolumeCallback() = default;
    virtual bool callback(uint64_t progress, unsigned volumeNumber) = 0;

    std::wstring m_path;
    unsigned m_volumeNeeded = 0;
    int m_reason = VolumeNeeded;
};
