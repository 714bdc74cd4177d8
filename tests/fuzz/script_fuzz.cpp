// Fuzzes the simulator's script parser: any bytes parse or are refused, never anything worse.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../../hosts/headless/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    HeadlessReset();
    std::string error;
    HeadlessLoadScript(std::string(reinterpret_cast<const char*>(data), size), &error);
    return 0;
}
