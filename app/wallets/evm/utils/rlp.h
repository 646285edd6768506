#pragma once
// Recursive-length prefix coding of EVM transactions. Qt-free; the decoder takes hostile input.

#include "qvcommon/bytes.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace qv::rlp {

using qvcommon::Bytes;
using qvcommon::ByteView;

// A decoding failure that names what is wrong; it carries only its message.
class RlpDecodeException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A decoded item: a byte string, or a list of items.
struct Item {
    bool isList = false;
    Bytes bytes;
    std::vector<Item> items;

    bool operator==(const Item&) const = default;
};

Bytes encodeString(ByteView bytes);
// The minimal big-endian bytes of a non-negative integer (zero is the empty string).
Bytes encodeInteger(const boost::multiprecision::cpp_int& value);
// A list of items that are already encoded.
Bytes encodeList(const std::vector<Bytes>& encodedItems);

// One item that takes the whole input. Failures are RlpDecodeException with the texts of the
// encoding's rules; an input shorter than an item claims is a std::out_of_range.
Item decode(ByteView input);

} // namespace qv::rlp
