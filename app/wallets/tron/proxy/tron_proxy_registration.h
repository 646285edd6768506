#pragma once

namespace qv {

// Registers the Tron proxy with its global. Once, when App starts, before anything reads a global; a
// second call does nothing.
void registerTronProxy();

} // namespace qv
