#pragma once

namespace qv {

// Registers the Bitcoin, Dogecoin and Bitcoin Cash proxies with their globals. Once, when App starts,
// before anything reads a global; a second call does nothing.
void registerBitcoinFamilyProxies();

} // namespace qv
