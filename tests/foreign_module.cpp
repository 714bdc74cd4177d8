// A shared object that is not pelvan37's window module but looks like one: it carries a seal slot
// (the sealer seals it) and the module's entry. Its constructor leaves a marker file, so a test
// can tell whether any of its code ever ran.
#include <cstdio>
#include <cstdlib>

#include "../runtime/seal.h"

namespace {

[[gnu::used, gnu::section(PELVAN37_SEAL_SECTION)]] SealSlot ForeignSeal = UnsealedSlot();

[[gnu::constructor]] void LeaveMarker()
{
    const char* marker = std::getenv("PELVAN37_TEST_MARKER");
    if (FILE* file = marker ? std::fopen(marker, "w") : nullptr) {
        std::fputs("the foreign module's code ran\n", file);
        std::fclose(file);
    }
}

}  // namespace

extern "C" [[gnu::visibility("default")]] const void* Pelvan37WindowHost(const void*) { return nullptr; }
