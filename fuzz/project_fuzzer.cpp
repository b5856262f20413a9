// libFuzzer entry of the project target; the work is in FuzzEntries.cpp.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::fuzz::projectInput(data, size);
    return 0;
}
