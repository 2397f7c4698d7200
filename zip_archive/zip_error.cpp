/*
 * Turns error codes into readable text and throws them as ZipError. One number range serves system
 * errors, the library's own conditions and the compression libraries, so describeCode first looks
 * for a fixed text and falls back to the system's message. describeCode and systemErrorText call
 * each other, and the noSystemFallback argument is what ends that chain. Texts built from parts go
 * through formatWide, which finds the buffer size by trying.
 */
#include "zip_error.h"

#include "zip_code_pages.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

// Returns null for a code without a text of its own, which describeCode takes as the sign to look
// further. Low numbers are errno values, those from 101 the library's conditions, from 500 zlib's
// and from 600 bzip2's.
const wchar_t* fixedText(int code)
{
    switch (code) {
    case 1: return L"Not super-user.";
    case 2: return L"No such file or directory.";
    case 4: return L"Interrupted system call.";
    case 5: return L"I/O error.";
    case 6: return L"No such device or address.";
    case 9: return L"Bad file number.";
    case 12: return L"Not enough space.";
    case 13: return L"Permission denied.";
    case 14: return L"Bad address.";
    case 17: return L"File exists.";
    case 18: return L"Cross-device link.";
    case 19: return L"No such device.";
    case 20: return L"Not a directory.";
    case 21: return L"Is a directory.";
    case 22: return L"Invalid argument.";
    case 23: return L"File table overflow.";
    case 24: return L"Too many open files.";
    case 27: return L"File too large.";
    case 28: return L"No space left on device.";
    case 29: return L"Illegal seek.";
    case 30: return L"Read-only file system.";
    case 101: return L"Damaged or not a zip file.";
    case 102: return L"Crc is mismatched.";
    case 103: return L"There is no spanned archive callback object set.";
    case 104: return L"The volume size was not defined for a split archive.";
    case 105: return L"Volume change aborted in a segmented archive.";
    case 106: return L"Action aborted.";
    case 107: return L"Action aborted safely.";
    case 108: return L"The device selected for the spanned archive is not removable.";
    case 109: return L"The limit of the maximum number of volumes has been reached.";
    case 110: return L"The limit of the maximum number of files in an archive has been reached.";
    case 111:
        return L"The filename, the comment or local or central extra field of the file added to the archive is "
               L"too long.";
    case 112: return L"The file size is too large to be supported.";
    case 113: return L"An incorrect password set for the file being decrypted.";
    case 114: return L"The directory with a non-zero size found while testing.";
    case 115: return L"An internal error.";
    case 116: return L"A file error occurred";
    case 117: return L"Error while removing a file";
    case 118: return L"Error while renaming a file";
    case 119: return L"Cannot create a file for the specified platform.";
    case 120:
        return L"The central directory was not found in the archive (or you were trying to open not the last "
               L"volume of a segmented archive).";
    case 121: return L"The Zip64 central directory signature was not found in the archive where expected.";
    case 122: return L"The number of bytes before a zip archive must be zero in the Zip64 format.";
    case 123: return L"Mismatched authentication code in WinZip AEC decrypted data.";
    case 124: return L"The Zip64 format has not been enabled for the library, but is required to use the archive.";
    case 125:
        return L"WinZip AES encryption has not been enabled for the library, but is required to decompress the "
               L"archive.";
    case 126: return L"The collection is empty and the bounds do not exist.";
    case 500: return L"Zlib library error (end of stream).";
    case 503: return L"Zlib library error (stream error).";
    case 504: return L"Zlib library error (data error).";
    case 505: return L"Not enough memory.";
    case 506: return L"Zlib library error (buffer error).";
    case 507: return L"Zlib library error (version error).";
    case 600: return L"Bzlib library sequence error.";
    case 601: return L"Bzlib library parameters error.";
    case 602: return L"Bzlib library memory error.";
    case 603: return L"Bzlib library data error.";
    case 604: return L"Bzlib library error (invalid magic value).";
    case 605: return L"Bzlib library IO error.";
    case 606: return L"Bzlib library error (unexpected EOF).";
    case 607: return L"Bzlib library error (buffer full).";
    case 608: return L"Bzlib library configuration error.";
    case 609: return L"Bzlib library internal error.";
    default: return nullptr;
    }
}

} // namespace

// errno is copied while the exception is being built, so later system calls cannot change
// m_systemError.
ZipError::ZipError(int cause, std::wstring filePath)
    : m_filePath(std::move(filePath)), m_cause(cause), m_systemError(static_cast<uint32_t>(errno))
{
}

std::wstring& ZipError::errorText(std::wstring& text) const
{
    describeCode(m_cause, text, false);
    return text;
}

std::wstring ZipError::errorText() const
{
    std::wstring text;
    return errorText(text);
}

// Returns false only when no text was found and the system may not be asked; text then holds a
// general phrase.
bool ZipError::describeCode(int code, std::wstring& text, bool noSystemFallback)
{
    // These codes say what failed but not why, so the system's message for the current errno is
    // added in brackets. The format also supplies the full stop, which is why the fixed text must
    // not end in one.
    if (code == FileError || code == NotRemoved || code == NotRenamed) {
        std::wstring systemText;
        systemErrorText(systemText);
        formatWide(text, L"%ls (%ls).", fixedText(code), systemText.c_str());
        return true;
    }
    if (const wchar_t* fixed = fixedText(code)) {
        text = fixed;
        return true;
    }
    if (code == ZlibErrno) {
        // zlib reported a system error: the current errno tells which one.
        const int current = errno;
        // If errno happened to equal ZlibErrno, the call would come back here without end; Generic
        // breaks the loop.
        return describeCode(current == ZlibErrno ? Generic : current, text, false);
    }
    // Reached from systemErrorText when errno is 0. Asking the system again would only return to
    // that function.
    if (noSystemFallback) {
        text = L"Unspecified error";
        return false;
    }
    systemErrorText(text);
    return true;
}

// Reads errno at the time of the call, not the m_systemError value kept in an exception.
std::wstring& ZipError::systemErrorText(std::wstring& text)
{
    // On this platform the last system error and errno are one and the same number.
    const int current = errno;
    if (current != 0) {
        char buffer[256];
        // This is the GNU form of strerror_r: it returns the message, which may be a static
        // string, so buffer itself may stay unused.
        const char* message = strerror_r(current, buffer, sizeof buffer);
        text = zipUtf8ToWide(message ? std::string_view(message) : std::string_view());
        return text;
    }
    // No system error is pending, so the general text is used; true keeps describeCode from
    // calling back here.
    describeCode(Generic, text, true);
    return text;
}

void ZipError::throwException(int cause, const std::wstring& filePath)
{
    throw ZipError(cause, filePath);
}

// Unlike vsnprintf, vswprintf does not report the length it needs but returns a negative value
// when the text does not fit. The buffer therefore grows in steps of 1024 characters up to 7168,
// at most seven attempts.
void formatWide(std::wstring& out, const wchar_t* format, ...)
{
    constexpr size_t step = 1024;
    constexpr size_t limit = 7168;
    std::vector<wchar_t> buffer;
    for (size_t size = step;; size += step) {
        buffer.assign(size, L'\0');
        va_list args;
        // Started anew in each round, because vswprintf uses up the argument list.
        va_start(args, format);
        const int written = std::vswprintf(buffer.data(), size, format, args);
        va_end(args);
        // A text that fills the buffer up to its last character may have been cut: try a larger one.
        if (written >= 0 && static_cast<size_t>(written) < size - 1) {
            out.assign(buffer.data(), static_cast<size_t>(written));
            return;
        }
        // At the limit the text is cut instead of failing. The terminator has to be set by hand,
        // since a failed call need not leave one, and assign reads up to it.
        if (size >= limit) {
            buffer[size - 1] = L'\0';
            out.assign(buffer.data());
            return;
        }
    }
}
