#pragma once

#include <string>

// A path taken apart into prefix, drive, directory, title and extension, so that the extension of a
// volume file can be replaced. Both separators are recognised; the parts are joined with this
// platform's separator. A rooted path without drive or prefix keeps its root in the directory.
class ZipPathParts
{
public:
    ZipPathParts() = default;
    explicit ZipPathParts(const std::wstring& fullPath) { setFullPath(fullPath); }
    virtual ~ZipPathParts() = default;

    void setFullPath(const std::wstring& fullPath);

    std::wstring fileName() const;
    std::wstring filePath() const;
    std::wstring fullPath() const;

    const std::wstring& directory() const { return m_directory; }
    const std::wstring& fileTitle() const { return m_fileTitle; }
    const std::wstring& extension() const { return m_extension; }
    const std::wstring& drive() const { return m_drive; }
    const std::wstring& prefix() const { return m_prefix; }

    void setExtension(const std::wstring& extension);
    void setFileTitle(const std::wstring& title) { m_fileTitle = title; }

private:
    std::wstring m_directory;
    std::wstring m_fileTitle;
    std::wstring m_extension;
    std::wstring m_drive;
    std::wstring m_prefix;
};
