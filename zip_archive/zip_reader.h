#pragma once

#include "zip_buffer.h"
#include "zip_codec.h"
#include "zip_directory.h"
#include "zip_volume_store.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class ZipCipher;
class ZipDevice;
class ZipEntryHeader;

// An archive object: opens a ZIP archive held in any ZipDevice, reads its central directory and
// extracts entries, decrypted and decompressed, into another ZipDevice. Failures throw ZipError.
class ZipReader
{
public:
    enum OpenMode { Open = 1, OpenReadOnly = 3, Create = 4, CreateAppend = 12 };
    enum OpenedEntry { NoEntry = 0, EntryForExtraction = -1 };
    static constexpr unsigned defaultBufferSize = 65536;

    ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;
    virtual ~ZipReader();

    // Refuses (false) a mode other than 1, 3, 4 and 12 and a second open; the file must outlive the archive.
    bool open(ZipDevice& file, int mode, bool fileManaged);
    bool isOpen() const { return m_store.isOpened(); }

    size_t entryCount() const;
    ZipEntryHeader* fileHeader(size_t index) const;
    bool extractFile(size_t index, ZipDevice& target, bool rewind, unsigned bufferSize);
    bool openFile(size_t index);
    int closeFile(const wchar_t* path = nullptr, bool afterException = false);

    // Set after open: encrypted entries need it.
    void setPassword(const std::string& password);
    int systemCompatibility() const { return m_systemCompatibility; }
    ZipVolumeStore& store() { return m_store; }
    ZipDirectory& directory() { return m_directory; }
    std::wstring archivePath() const { return m_store.filePath(); }

protected:
    virtual void createCipher(int encryptionMethod);
    virtual void createCompressor(int compressionMethod);

private:
    void loadDirectory(int mode);
    static bool isCompressionSupported(int method) { return method == 0 || method == 8 || method == 12; }

    bool m_exhaustiveRead = false;
    ZipVolumeStore m_store;
    ZipDirectory m_directory;
    int m_openedEntry = NoEntry;
    int m_systemCompatibility = 0;
    ZipBuffer m_password;
    std::unique_ptr<ZipCipher> m_cipher;
    std::unique_ptr<ZipCodec> m_compressor;
    ZipCodec::OptionsMap m_compressorOptions;
};
