#pragma once

#include <memory>

namespace qv {

class Monero;

// A new proxy over the engine. Kept apart from the engine's headers, whose namespace qv::monero the
// proxy global's accessor qv::monero() would clash with.
std::unique_ptr<Monero> makeMoneroProxy();

// Registers the Monero proxy with its global. Once, when App starts, before anything reads a global; a
// second call does nothing.
void registerMoneroProxy();

} // namespace qv
