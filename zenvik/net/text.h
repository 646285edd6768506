#pragma once
// The text codecs of the network clients: lower-case hexadecimal, percent-encoding for URL queries, and
// UTF-8 read from bytes a peer sent, with what does not decode replaced by U+FFFD.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zenvik::net {

// Lower-case hexadecimal.
std::string to_hex(std::span<const std::uint8_t> bytes);
// Either case, no prefix. Throws bridge::EngineError "Odd number of digits" or "Invalid character 'c' at
// position n".
std::vector<std::uint8_t> from_hex(std::string_view text);

// RFC 3986 percent-encoding of everything but the unreserved characters (upper-case digits).
std::string percent_encode(std::string_view text);

// Replaces each maximal ill-formed subsequence with one U+FFFD (a cut-off sequence is one replacement).
std::string utf8_lossy(std::string_view bytes);
// Replaces every byte of an ill-formed sequence with its own U+FFFD (a cut-off sequence of three bytes is
// three replacements): the form the proxy texts and OpenAlias records have always been read in.
std::string utf8_lossy_each_byte(std::string_view bytes);

} // namespace zenvik::net
