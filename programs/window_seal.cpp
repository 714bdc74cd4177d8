// The window module's integrity seal: the build stamps the module's digest in here, and the
// program checks it before it loads the module.
#include "../runtime/seal.h"

namespace {
[[gnu::used, gnu::section(PELVAN37_SEAL_SECTION)]] SealSlot ModuleSeal = {
    {'P', 'E', 'L', 'V', 'A', 'N', '3', '7', '-', 'S', 'E', 'A', 'L', '-', 'v', '1'}, 0, {}};
}  // namespace
