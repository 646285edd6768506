#pragma once
// EIP-712 typed structured data, version 4 rules (arrays and nested structs encoded): encodeType with the
// referenced types sorted, typeHash, encodeData, hashStruct, the domain separator and the digest that is
// signed. Qt-free. Documents come from dapps, so every input is treated as hostile: wrong kinds, missing
// fields, unknown or circular types, bad widths and oversized data are an Eip712Error, never a crash.

#include "qvcommon/bytes.h"
#include "qvcommon/hash.h"

#include <nlohmann/json.hpp>

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qvcommon::eip712 {

class Eip712Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Field {
    std::string name;
    std::string type; // "uint256", "Person", "Person[]", "bytes32[2][]", ...
};

// The "types" member of a document, checked once: every type a valid identifier that does not shadow an
// atomic type, fields with unique names, every field type atomic or defined, no type reaching itself.
class Types {
public:
    static Types fromJson(const nlohmann::json& types);

    bool has(std::string_view name) const;
    const std::vector<Field>& fields(std::string_view name) const;
    // "Mail(Person from,Person to,string contents)Person(string name,address wallet)".
    std::string encodeType(std::string_view name) const;
    Hash256 typeHash(std::string_view name) const;
    // typeHash followed by one 32-byte word per field, in the order of the type.
    Bytes encodeData(std::string_view name, const nlohmann::json& value) const;
    Hash256 hashStruct(std::string_view name, const nlohmann::json& value) const;

private:
    std::map<std::string, std::vector<Field>, std::less<>> m_types;
};

// A whole eth_signTypedData_v4 document: types (with "EIP712Domain"), primaryType, domain and message.
struct TypedData {
    Types types;
    std::string primaryType;
    nlohmann::json domain;
    nlohmann::json message;

    static TypedData fromJson(const nlohmann::json& document);
    // Text that is not JSON is an Eip712Error too.
    static TypedData parse(std::string_view jsonText);

    Hash256 domainSeparator() const;
    // keccak256(0x19 0x01 ‖ domainSeparator ‖ hashStruct(message)); the message part is left out when
    // primaryType is "EIP712Domain".
    Hash256 signingHash() const;
};

} // namespace qvcommon::eip712
