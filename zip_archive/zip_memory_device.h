#pragma once

#include "zip_device.h"

// A file held in memory. Its own buffer grows in whole growth steps, at least doubling, so that
// writing a large entry stays linear; an attached outside buffer is read in place and never freed.
class ZipMemoryDevice : public ZipDevice
{
public:
    explicit ZipMemoryDevice(uint64_t growthStep = 1024);
    ~ZipMemoryDevice() override;

    // Uses the bytes without copying them; with a growth step of 0 the file can never grow.
    void attach(uint8_t* buffer, uint64_t size, uint64_t growthStep);
    // Hands the buffer over to the caller (who must free() it); the file is closed afterwards.
    uint8_t* detach();
    void grow(uint64_t neededSize);

    void close() override;
    void flush() override {}
    uint64_t position() const override { return m_position; }
    uint64_t seek(int64_t offset, int origin) override;
    uint64_t length() override { return m_dataSize; }
    bool setLength(uint64_t length) override;
    unsigned read(void* buffer, unsigned count) override;
    void write(const void* buffer, unsigned count) override;
    bool isClosed() const override { return m_buffer == nullptr; }

    const uint8_t* data() const { return m_buffer; }
    uint64_t bufferSize() const { return m_bufferSize; }
    uint64_t growthStep() const { return m_growthStep; }
    bool isAutoDelete() const { return m_autoDelete; }

private:
    uint64_t m_growthStep;
    uint64_t m_position = 0;
    uint64_t m_bufferSize = 0;
    uint64_t m_dataSize = 0;
    uint8_t* m_buffer = nullptr;
    bool m_autoDelete = true;
};
