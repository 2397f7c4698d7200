#pragma once

#include "ram_info.h"

namespace system_info_kit_impl {

class RamInfoFetcher
{
public:
    // Machine memory from /proc/meminfo, the process's resident set from /proc/self/stat.
    static RamInfo fetch();
};

}  // namespace system_info_kit_impl
