#pragma once

namespace qv {

// Registers the Zcash proxy with its global. Once, when App starts, before anything reads a global; a
// second call does nothing.
void registerZcashProxy();

} // namespace qv
