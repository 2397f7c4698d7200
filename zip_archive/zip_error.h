#pragma once

#include <cstdint>
#include <exception>
#include <string>

// The one exception type of the ZIP archive library: a cause code, the path of the file concerned
// (empty for an archive in memory) and the system error number at the time it was raised.
class ZipError : public std::exception
{
public:
    enum Code {
        Generic = 100,
        BadZipFile = 101,
        BadCrc = 102,
        NoCallback = 103,
        NoVolumeSize = 104,
        AbortedDiskChange = 105,
        Aborted = 106,
        AbortedSafely = 107,
        NonRemovable = 108,
        TooManyVolumes = 109,
        TooManyFiles = 110,
        TooLongData = 111,
        TooBigSize = 112,
        BadPassword = 113,
        DirWithSize = 114,
        InternalError = 115,
        FileError = 116,
        NotRemoved = 117,
        NotRenamed = 118,
        PlatformNotSupported = 119,
        CentralDirNotFound = 120,
        Zip64CentralDirNotFound = 121,
        BytesBeforeInZip64 = 122,
        BadAuthCode = 123,
        Zip64NotEnabled = 124,
        AesNotEnabled = 125,
        NoBounds = 126,
        ZlibStreamEnd = 500,
        ZlibNeedDict = 501,
        ZlibErrno = 502,
        ZlibStreamError = 503,
        ZlibDataError = 504,
        NotEnoughMemory = 505,
        ZlibBufferError = 506,
        ZlibVersionError = 507,
        BzSequenceError = 600,
        BzParamError = 601,
        BzMemError = 602,
        BzDataError = 603,
        BzDataErrorMagic = 604,
        BzIoError = 605,
        BzUnexpectedEof = 606,
        BzOutbuffFull = 607,
        BzConfigError = 608,
        BzInternalError = 609,
    };

    explicit ZipError(int cause, std::wstring filePath = {});

    int cause() const { return m_cause; }
    const std::wstring& filePath() const { return m_filePath; }
    uint32_t systemError() const { return m_systemError; }

    std::wstring& errorText(std::wstring& text) const;
    std::wstring errorText() const;

    // Fills text with the description of code; returns false when the code has no text of its own
    // and noSystemFallback gave "Unspecified error".
    static bool describeCode(int code, std::wstring& text, bool noSystemFallback);
    static std::wstring& systemErrorText(std::wstring& text);

    [[noreturn]] static void throwException(int cause, const std::wstring& filePath = {});

private:
    std::wstring m_filePath;
    int m_cause = 0;
    uint32_t m_systemError = 0;
};

// printf-style formatting of wide strings ("%ls" for wide arguments); the buffer starts at 1024
// characters and grows up to 7168, where the text is used as cut off.
void formatWide(std::wstring& out, const wchar_t* format, ...);
