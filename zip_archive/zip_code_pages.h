#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Conversions of entry names and paths. The OEM and ANSI code pages of archives made on Windows are
// decoded with fixed tables (CP437 and CP1252); invalid UTF-8 sequences become U+FFFD.
std::wstring zipUtf8ToWide(std::string_view bytes);
std::string zipWideToUtf8(std::wstring_view text);
std::wstring zipCp437ToWide(std::string_view bytes);
std::wstring zipCp1252ToWide(std::string_view bytes);

// The code pages that an entry name can be stored in.
enum class ZipCodePage { Utf8, Oem, Ansi };
std::wstring zipDecode(std::string_view bytes, ZipCodePage codePage);
