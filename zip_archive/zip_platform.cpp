/*
 * Answers the file-system questions of segmented archives with the POSIX calls stat() and
 * statvfs(), converting each path to UTF-8 first. The two services for removable volumes always
 * answer false.
 */
#include "zip_platform.h"

#include "zip_code_pages.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

int zipFileExists(const std::wstring& path)
{
    struct stat info {};
    // Any failure of stat() counts as nothing there, including a path that may not be searched.
    if (::stat(zipWideToUtf8(path).c_str(), &info) != 0)
        return 0;
    return S_ISDIR(info.st_mode) ? -1 : 1;
}

uint64_t zipDeviceFreeSpace(const std::wstring& path)
{
    auto ask = [](const std::wstring& where, uint64_t* result) {
        // f_bavail is the space open to unprivileged processes, counted in units of f_frsize.
        struct statvfs info {};
        if (::statvfs(zipWideToUtf8(where).c_str(), &info) != 0)
            return false;
        *result = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
        return true;
    };
    uint64_t result = 0;
    if (ask(path, &result))
        return result;
    // The file itself may not exist yet: ask for the directory that holds it.
    std::wstring directory = path;
    while (!directory.empty() && (directory.back() == L'/' || directory.back() == L'\\'))
        directory.pop_back();
    const size_t cut = directory.find_last_of(L"/\\");
    // Keeping the separator makes "/a.zip" ask for "/" instead of an empty path; a bare name asks
    // for ".".
    directory = cut == std::wstring::npos ? std::wstring(L".") : directory.substr(0, cut + 1);
    if (ask(directory, &result))
        return result;
    return 0;
}

bool zipIsDriveRemovable(const std::wstring&)
{
    return false;
}

bool zipSetVolumeLabel(const std::wstring&, const std::wstring&)
{
    return false;
}
