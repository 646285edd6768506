#pragma once

#include <QString>

#include <memory>

namespace qv {

class Monero;

// A new proxy over the engine. Kept apart from the engine's headers, whose namespace qv::monero the
// proxy global's accessor qv::monero() would clash with.
std::unique_ptr<Monero> makeMoneroProxy();

// Where the Monero library is opened from when not beside App (the build's tests). Before its first use.
void setMoneroLibraryDirectory(const QString& directory);

// Registers the Monero proxy with its global. Once, when App starts, before anything reads a global; a
// second call does nothing.
void registerMoneroProxy();

} // namespace qv
