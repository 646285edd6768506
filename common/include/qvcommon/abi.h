#pragma once
// The contract ABI codec of EVM-style chains: integers of any width, address, bool, bytes, bytesN,
// string, fixed and dynamic arrays and tuples. Decoding treats its input as hostile: every offset and
// length is checked against the data, values outside their type are refused, and nesting is bounded.

#include "qvcommon/bytes.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qvcommon::abi {

using Integer = boost::multiprecision::cpp_int;

// Any failure of parsing a type, encoding a value or decoding data.
class AbiError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Type {
    enum class Kind { uint, int_, address, boolean, fixedBytes, bytes, string, array, tuple };
    Kind kind = Kind::uint;
    unsigned size = 256;               // bits of an integer, bytes of bytesN
    std::optional<std::size_t> length; // of a fixed array; none for T[]
    std::vector<Type> components;      // the element of an array, the members of a tuple

    // "uint256", "int8", "address", "bool", "bytes", "bytes32", "string", "T[]", "T[3]", "(T1,T2)";
    // "uint" and "int" mean their 256-bit forms.
    static Type parse(std::string_view text);
    // The members of a parenthesised list such as the one of a function signature.
    static std::vector<Type> parseList(std::string_view parenthesised);
    bool isDynamic() const;
    std::string canonical() const;
};

// A value of one of the types above: addresses are 20 bytes, bytes and bytesN their bytes, arrays and
// tuples their members.
struct Value {
    std::variant<Integer, bool, Bytes, std::string, std::vector<Value>> data;

    static Value integer(Integer v) { return {std::move(v)}; }
    static Value boolean(bool v) { return {v}; }
    static Value bytes(Bytes v) { return {std::move(v)}; }
    static Value text(std::string v) { return {std::move(v)}; }
    static Value list(std::vector<Value> v) { return {std::move(v)}; }
    // "0x" and 40 hex digits (any case).
    static Value address(std::string_view hex);

    const Integer& asInteger() const;
    bool asBool() const;
    const Bytes& asBytes() const;
    const std::string& asText() const;
    const std::vector<Value>& asList() const;
};

Bytes encode(const std::vector<Type>& types, const std::vector<Value>& values);
std::vector<Value> decode(const std::vector<Type>& types, ByteView data);

// The first four bytes of the Keccak-256 of a canonical signature such as "transfer(address,uint256)".
Bytes selector(std::string_view signature);
// The selector followed by the arguments encoded by the signature's parameter types.
Bytes encodeCall(std::string_view signature, const std::vector<Value>& arguments);

} // namespace qvcommon::abi
