#pragma once

#include <cstdint>
#include <string>

// The few file-system services of the platform that segmented archives need.

// -1 a directory, 1 a file, 0 nothing at the path.
int zipFileExists(const std::wstring& path);
// Free bytes on the file system holding the path; 0 when it cannot be asked.
uint64_t zipDeviceFreeSpace(const std::wstring& path);
// Removable-media detection does not exist here: every segmented archive counts as split.
bool zipIsDriveRemovable(const std::wstring& path);
// File systems carry no volume labels that this library could set.
bool zipSetVolumeLabel(const std::wstring& path, const std::wstring& label);

// The host system this library runs on, as the ZIP format numbers it (3, Unix).
constexpr int zipPlatformSystem = 3;
constexpr wchar_t zipPathSeparator = L'/';
