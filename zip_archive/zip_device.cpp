/*
 * Gives devices default behavior on top of their own seek and length, and refuses to open by path
 * unless a device overrides open.
 */
#include "zip_device.h"

#include <limits>

bool ZipDevice::open(const wchar_t*, unsigned, bool)
{
    return false;
}

void ZipDevice::seekToBegin()
{
    seek(0, Begin);
}

void ZipDevice::seekToEnd()
{
    seek(0, End);
}

std::wstring ZipDevice::filePath() const
{
    return {};
}

uint64_t ZipDevice::safeSeek(uint64_t offset, bool fromBeginning)
{
    constexpr uint64_t signedMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (offset > signedMax) {
        // Offset o from the beginning equals length minus o back from the end, which fits the
        // signed argument.
        offset = length() - offset;
        fromBeginning = !fromBeginning;
    }
    if (fromBeginning)
        return seek(static_cast<int64_t>(offset), Begin);
    return seek(-static_cast<int64_t>(offset & signedMax), End);
}
