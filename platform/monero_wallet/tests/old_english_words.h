#pragma once
// For the layer's tests: a mnemonic in the library's old English word list, which the library still reads
// but no longer writes. Lives in the seam's folder because only it may see the library's headers.

#include <array>
#include <string>

namespace qv::test {

// The 24 words (no checksum word) of a 32-byte key, by the word rule of the library's legacy mnemonics.
std::string oldEnglishMnemonic(const std::array<unsigned char, 32>& key);

} // namespace qv::test
