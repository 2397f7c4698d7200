#pragma once

#include <string>

// Names the volume files of a split archive.
class ZipVolumeNamer
{
public:
    enum Flags { LastVolume = 0x1, ExistingArchive = 0x2 };

    virtual void initialize(const std::wstring& archivePath);
    // volumeNumber is 1-based.
    virtual std::wstring volumeName(const std::wstring& archivePath, unsigned volumeNumber, int flags) = 0;
    virtual unsigned volumeNumber(const std::wstring& path) const;
    virtual ~ZipVolumeNamer() = default;
};

// The PKZIP naming: data.z01 ... data.z99, data.z100 ..., and the last volume data.zip.
class ZipRegularVolumeNamer : public ZipVolumeNamer
{
public:
    explicit ZipRegularVolumeNamer(std::wstring lastExtension = L"zip") : m_lastExtension(std::move(lastExtension)) {}

    void initialize(const std::wstring& archivePath) override;
    std::wstring volumeName(const std::wstring& archivePath, unsigned volumeNumber, int flags) override;

private:
    std::wstring m_lastExtension;
};

// Binary split naming: data.001 ... data.999, data.1000 ... (data.zip.001 while being created).
class ZipBinaryVolumeNamer : public ZipVolumeNamer
{
public:
    std::wstring volumeName(const std::wstring& archivePath, unsigned volumeNumber, int flags) override;
    unsigned volumeNumber(const std::wstring& path) const override;
};
