#pragma once
// The text form of every air-gapped exchange: the engine's payload as one CBOR byte string inside a
// Uniform Resource, cut into fountain parts, each part after a line feed.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace Monero {

// The UR text could not be read to the end: its message is the error text callers show as it is.
class UrTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Exactly the part count of parts (no mixed ones), each preceded by "\n"; a payload that fits one fragment
// gives one single-part UR. Throws std::exception for what the encoder refuses (a payload under 9 bytes).
std::string writeUrText(const std::string& type, const std::string& payload, std::size_t maxFragmentLength);

// The payload of the first complete UR in the text, whatever its type: the text is cut at every "\n" and
// every piece handed to one decoder. UrTextError when the decoder failed or did not complete; a
// std::runtime_error "not ByteString" or "not enough input" when its CBOR is not a whole byte string.
std::string readUrText(const std::string& text);

} // namespace Monero
