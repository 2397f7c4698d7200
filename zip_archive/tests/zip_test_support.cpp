/*
 * Helpers for the archive tests: they make a temporary directory, fill it with repeatable data,
 * run shell commands and Python scripts in it, and extract archives held in memory. The generators
 * depend only on their arguments, so a failure can be repeated with the same bytes. extractAll
 * does the extraction, and extractError wraps it to turn a ZipError into its code.
 */
#include "zip_test_support.h"

#include "zip_entry_header.h"
#include "zip_error.h"
#include "zip_memory_device.h"
#include "zip_reader.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace zip_test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zip_test_XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so the string must be writable and
    // becomes the path afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The overload with an error code does not throw on a failed removal, which matters in a
    // destructor.
    std::filesystem::remove_all(m_path, ignored);
}

bool run(const std::string& command)
{
    // $$ is the process id of the shell, so commands running at the same time use different logs.
    // The exit code is saved first because cat and rm would overwrite it.
    const std::string full = command + " > /tmp/zip_test_last_$$.log 2>&1; rc=$?; "
                                       "if [ $rc -ne 0 ]; then cat /tmp/zip_test_last_$$.log; fi; "
                                       "rm -f /tmp/zip_test_last_$$.log; exit $rc";
    // This is a wait status, not the plain exit code: exit 1 is usually printed as 256.
    const int rc = std::system(full.c_str());
    if (rc != 0)
        std::cerr << "command failed (" << rc << "): " << command << "\n";
    return rc == 0;
}

bool haveTool(const std::string& name)
{
    return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened gives an empty string, the same as an empty file.
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string patternBytes(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    // The generator would stay at zero forever if it started there; the added 1 gives seed 0 a
    // usable start.
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<char>(x);
    }
    return bytes;
}

std::string textBytes(size_t size)
{
    static const std::string words = "the quick brown fox jumps over the lazy dog while zip archives compress ";
    std::string bytes;
    bytes.reserve(size);
    for (size_t i = 0; bytes.size() < size; ++i) {
        // The start moves by 7 each time and wraps around, so pieces overlap and the text
        // compresses well. Near the end substr returns less: at i = 10 it starts at 70 of 72
        // characters and gives two.
        bytes += words.substr((i * 7) % words.size(), 11);
        if (i % 13 == 0)
            bytes += std::to_string(i) + "\n";
    }
    bytes.resize(size);
    return bytes;
}

std::vector<Entry> extractAll(const std::string& archive, const std::string& password)
{
    ZipMemoryDevice file;
    file.attach(reinterpret_cast<uint8_t*>(const_cast<char*>(archive.data())), archive.size(), 0);
    ZipReader reader;
    // A refused open is not a ZipError, so extractError lets it through and a test cannot take it
    // for an error code.
    if (!reader.open(file, ZipReader::Open, false))
        throw std::runtime_error("open refused");
    if (!password.empty())
        reader.setPassword(password);
    std::vector<Entry> entries;
    for (size_t i = 0; i < reader.entryCount(); ++i) {
        Entry entry;
        ZipEntryHeader* header = reader.fileHeader(i);
        entry.name = header->fileName();
        entry.directory = header->isDirectory();
        // extractFile refuses directories, so they keep extracted false and empty content.
        if (!entry.directory) {
            ZipMemoryDevice out(1024);
            // The first entry that throws ends the whole call, and the entries collected so far
            // are lost.
            entry.extracted = reader.extractFile(i, out, true, 65536);
            entry.content.resize(out.length());
            if (out.length())
                out.read(entry.content.data(), static_cast<unsigned>(out.length()));
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

int extractError(const std::string& archive, const std::string& password)
{
    try {
        extractAll(archive, password);
    } catch (const ZipError& error) {
        return error.cause();
    }
    return 0;
}

// Each call overwrites make.py. The script runs with the directory as its current one, so it can
// use bare file names.
bool runPython(const TempDir& dir, const std::string& script)
{
    const std::string scriptPath = dir.file("make.py");
    writeFile(scriptPath, script);
    return run("cd '" + dir.path() + "' && /usr/bin/python3 make.py");
}

} // namespace zip_test
