/*
 * Builds the file names of an archive's volumes and, for binary splits, reads the number back from
 * a name. Both schemes put the number in the extension; the regular one gives the last volume the
 * archive's own extension.
 */
#include "zip_volume_namer.h"

#include "zip_error.h"
#include "zip_path_parts.h"

#include <cwctype>

void ZipVolumeNamer::initialize(const std::wstring&) {}

unsigned ZipVolumeNamer::volumeNumber(const std::wstring&) const
{
    return 0;
}

void ZipRegularVolumeNamer::initialize(const std::wstring& archivePath)
{
    // For data.zipx the last volume is then data.zipx, whatever extension the constructor
    // received.
    m_lastExtension = ZipPathParts(archivePath).extension();
}

std::wstring ZipRegularVolumeNamer::volumeName(const std::wstring& archivePath, unsigned volumeNumber, int flags)
{
    ZipPathParts parts(archivePath);
    if (flags & LastVolume) {
        parts.setExtension(m_lastExtension);
    } else {
        std::wstring extension;
        formatWide(extension, volumeNumber < 100 ? L"z%.2u" : L"z%u", volumeNumber);
        parts.setExtension(extension);
    }
    return parts.fullPath();
}

std::wstring ZipBinaryVolumeNamer::volumeName(const std::wstring& archivePath, unsigned volumeNumber, int flags)
{
    std::wstring number;
    formatWide(number, volumeNumber < 1000 ? L"%.3u" : L"%u", volumeNumber);
    // The path of an existing archive already ends in a volume number, so data.001 becomes
    // data.002; during creation data.zip becomes data.zip.002.
    if (flags & ExistingArchive) {
        ZipPathParts parts(archivePath);
        parts.setExtension(number);
        return parts.fullPath();
    }
    return archivePath + L'.' + number;
}

unsigned ZipBinaryVolumeNamer::volumeNumber(const std::wstring& path) const
{
    std::wstring extension = ZipPathParts(path).extension();
    for (wchar_t& c : extension)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    // volumeName() writes at least three digits, so a shorter extension is no volume number and
    // gives 0.
    if (extension.size() <= 2)
        return 0;
    unsigned long long value = 0;
    for (wchar_t c : extension) {
        if (c < L'0' || c > L'9')
            return 0;
        value = value * 10 + static_cast<unsigned>(c - L'0');
        // Checking after each digit keeps the 64-bit value from overflowing, however long the
        // extension is.
        if (value > 4294967295ULL)
            return 0;
    }
    return static_cast<unsigned>(value);
}
