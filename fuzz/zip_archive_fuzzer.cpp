// Opens the input as an archive in memory and extracts every entry, with and without a password.
#include "zip_entry_header.h"
#include "zip_error.h"
#include "zip_memory_device.h"
#include "zip_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (int pass = 0; pass < 2; ++pass) {
        ZipMemoryDevice file;
        file.attach(const_cast<uint8_t*>(data), size, 0);
        try {
            ZipReader reader;
            if (!reader.open(file, ZipReader::Open, false))
                return 0;
            if (pass == 1)
                reader.setPassword("fuzz");
            for (size_t i = 0; i < reader.entryCount() && i < 64; ++i) {
                ZipEntryHeader* header = reader.fileHeader(i);
                header->fileName();
                header->comment();
                ZipMemoryDevice out(1024);
                try {
                    reader.extractFile(i, out, true, 4096);
                } catch (const ZipError&) {
                    // The next entry must still open.
                }
                // Keep zip bombs cheap: what one entry writes is bounded by its own data anyway.
            }
        } catch (const ZipError&) {
        }
    }
    return 0;
}
