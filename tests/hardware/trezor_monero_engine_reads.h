#pragma once
// What the Trezor Monero test reads of the engine and its library, apart from the view models: the two
// sets of headers declare names alike and do not share a source file.

#include <cstdint>

namespace qv {
class WalletBase;
} // namespace qv

namespace qv::test {

// The library's balance of the open wallet's first account, in piconero.
std::uint64_t moneroLibraryBalance();
// The height the library's scan of the open wallet has reached.
std::uint64_t moneroLibraryHeight();
// The engine's stores, coins and history workers are all idle.
bool moneroWorkersIdle();
// Whether the Monero wallet holds outputs whose key images it does not know; throws for another engine.
bool moneroHasUnknownKeyImages(WalletBase& wallet);

} // namespace qv::test
