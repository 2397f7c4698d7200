// Extraction throughput of a 50 MiB archive of deflated entries, against `unzip -p` of the same
// archive on the same machine. The archive is made with Info-ZIP zip in a temporary directory.
#include "zip_memory_device.h"
#include "zip_reader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr size_t entryCount = 50;
constexpr size_t entrySize = 1 << 20; // 50 entries of 1 MiB: 50 MiB uncompressed

struct Corpus
{
    std::string dir;
    std::string archivePath;
    std::string archive;
    uint64_t uncompressed = 0;

    Corpus()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zip_bench_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        dir = pattern;
        // Text-like content that deflates to about a third, as web client files do.
        uint32_t x = 12345;
        static const char* words[] = {"function", "return", "const", "var", "this.", "=>", "{", "}", "(", ")",
                                      "\n", " ", "  ", "data", "value", "index", "length", "0", "1", ";"};
        for (size_t e = 0; e < entryCount; ++e) {
            std::string content;
            content.reserve(entrySize);
            while (content.size() < entrySize) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                content += words[x % 20];
                if (x % 7 == 0)
                    content += std::to_string(x % 100000);
            }
            content.resize(entrySize);
            std::ofstream(dir + "/f" + std::to_string(e) + ".js", std::ios::binary) << content;
            uncompressed += content.size();
        }
        archivePath = dir + "/bench.zip";
        if (std::system(("cd '" + dir + "' && zip -q -6 bench.zip f*.js").c_str()) != 0)
            std::abort();
        std::ifstream in(archivePath, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        archive = bytes.str();
    }
    ~Corpus() { std::filesystem::remove_all(dir); }
};

Corpus& corpus()
{
    static Corpus instance;
    return instance;
}

void BM_ZipReaderExtractAll(benchmark::State& state)
{
    Corpus& c = corpus();
    for (auto _ : state) {
        ZipMemoryDevice file;
        file.attach(reinterpret_cast<uint8_t*>(c.archive.data()), c.archive.size(), 0);
        ZipReader reader;
        reader.open(file, ZipReader::Open, false);
        uint64_t total = 0;
        for (size_t i = 0; i < reader.entryCount(); ++i) {
            ZipMemoryDevice out(1024);
            reader.extractFile(i, out, true, 65536);
            total += out.length();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.uncompressed));
}
BENCHMARK(BM_ZipReaderExtractAll)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: Info-ZIP unzip writing every entry to a pipe that discards it.
void BM_UnzipPipe(benchmark::State& state)
{
    Corpus& c = corpus();
    const std::string command = "unzip -p '" + c.archivePath + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("unzip failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.uncompressed));
}
BENCHMARK(BM_UnzipPipe)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
