#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Test helpers: a temporary directory, real tools run into it, and extraction through ZipReader.
namespace zip_test {

class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs a shell command; true when it exits with 0. Output goes to the test log only on failure.
bool run(const std::string& command);
bool haveTool(const std::string& name);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
std::string patternBytes(size_t size, uint32_t seed);
std::string textBytes(size_t size);

struct Entry
{
    std::wstring name;
    std::string content;
    bool directory = false;
    bool extracted = false;
};

// Opens the bytes as an archive in memory and extracts every entry; ZipError passes through.
std::vector<Entry> extractAll(const std::string& archive, const std::string& password = {});
// The cause code of the ZipError that extractAll throws, or 0.
int extractError(const std::string& archive, const std::string& password = {});

// A python3 script run with /usr/bin/python3 in the directory.
bool runPython(const TempDir& dir, const std::string& script);

} // namespace zip_test
