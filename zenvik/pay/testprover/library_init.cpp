// Loaded only into the engine library built for tests: the zero prover and the loopback-only admission are
// in place before the first operation runs.

#include "pay/testprover/zero_prover.h"

namespace {
const bool g_installed = (zenvik::pay::testing::install(), true);
}
