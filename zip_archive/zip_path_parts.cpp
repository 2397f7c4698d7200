/*
 * Takes a path apart from the outside in: prefix, drive, then directory and name at the last
 * separator, and finally title and extension at the last dot. The getters join the parts again,
 * adding the separators and the dot that setFullPath() stripped, so one part can be exchanged in
 * between. The result may therefore be spelled differently from the input.
 */
#include "zip_path_parts.h"

#include "zip_platform.h"

#include <cwctype>

namespace {

// The long network path prefix; its first 4 characters are the long-path prefix and its first 2 the
// network path prefix.
const std::wstring longUncPrefix = L"\\\\?\\unc\\";

bool isSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

std::wstring withoutLeadingDots(const std::wstring& extension)
{
    const size_t first = extension.find_first_not_of(L'.');
    return first == std::wstring::npos ? std::wstring() : extension.substr(first);
}

} // namespace

void ZipPathParts::setFullPath(const std::wstring& fullPath)
{
    size_t matched = 0;
    // Counts how far the path agrees with the prefix, ignoring case; only matches of 2, 4 or 8
    // characters count as one. "\\server\share" stops at 2, "\\?\C:\a.zip" at 4.
    while (matched < longUncPrefix.size() && matched < fullPath.size()
           && static_cast<wchar_t>(std::towlower(static_cast<wint_t>(fullPath[matched]))) == longUncPrefix[matched])
        ++matched;
    std::wstring rest = fullPath;
    m_prefix.clear();
    if (matched == 2 || matched == 4 || matched == 8) {
        m_prefix = fullPath.substr(0, matched);
        rest = fullPath.substr(matched);
    }

    m_drive.clear();
    if (rest.size() >= 2 && rest[1] == L':') {
        m_drive = rest.substr(0, 2);
        rest = rest.substr(2);
    }

    size_t lastSeparator = std::wstring::npos;
    for (size_t i = rest.size(); i-- > 0;) {
        if (isSeparator(rest[i])) {
            lastSeparator = i;
            break;
        }
    }
    std::wstring directory = lastSeparator == std::wstring::npos ? std::wstring() : rest.substr(0, lastSeparator + 1);
    const std::wstring name = lastSeparator == std::wstring::npos ? rest : rest.substr(lastSeparator + 1);

    // Only the last dot splits: "a.b.zip" gives the title "a.b" and the extension "zip", and
    // ".profile" an empty title with the extension "profile".
    const size_t dot = name.rfind(L'.');
    m_fileTitle = dot == std::wstring::npos ? name : name.substr(0, dot);
    m_extension = dot == std::wstring::npos ? std::wstring() : withoutLeadingDots(name.substr(dot));

    // Must be decided before the outer separators are stripped. "/var/x/a.zip" is cut to "var/x"
    // and gets its root back as "/var/x"; for "/a.zip" the directory becomes "/" alone.
    const bool rooted = m_prefix.empty() && m_drive.empty() && !directory.empty() && isSeparator(directory.front());
    size_t begin = 0;
    while (begin < directory.size() && isSeparator(directory[begin]))
        ++begin;
    size_t end = directory.size();
    while (end > begin && isSeparator(directory[end - 1]))
        --end;
    m_directory = directory.substr(begin, end - begin);
    if (rooted)
        m_directory.insert(m_directory.begin(), zipPathSeparator);
}

std::wstring ZipPathParts::fileName() const
{
    if (m_extension.empty())
        return m_fileTitle;
    return m_fileTitle + L'.' + m_extension;
}

std::wstring ZipPathParts::filePath() const
{
    std::wstring path = m_prefix + m_drive;
    // The directory lost its leading separator, so "C:" and "dir" need one between them; a prefix
    // already ends with its own.
    if (!m_drive.empty() && !m_directory.empty())
        path += zipPathSeparator;
    path += m_directory;
    return path;
}

std::wstring ZipPathParts::fullPath() const
{
    std::wstring path = filePath();
    const std::wstring name = fileName();
    if (name.empty())
        return path;
    // A bare name gets the current directory in front, so "a.zip" comes back as "./a.zip".
    if (path.empty())
        path = L".";
    // A root directory or a bare prefix already ends in a separator, which must not be doubled.
    if (!isSeparator(path.back()))
        path += zipPathSeparator;
    return path + name;
}

void ZipPathParts::setExtension(const std::wstring& extension)
{
    // Accepts "zip" and ".zip" alike, since fileName() adds the dot.
    m_extension = withoutLeadingDots(extension);
}
