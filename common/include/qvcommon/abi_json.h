#pragma once
// Contract interfaces in the standard ABI JSON form (a list of "function", "constructor", "event",
// "error" and "receive" entries), looked up by name and coded with the ABI codec. The text is hostile:
// malformed JSON, unknown types or missing members fail as AbiError when the interface is parsed.

#include "qvcommon/abi.h"

#include <string>
#include <string_view>
#include <vector>

namespace qvcommon::abi {

struct Parameter {
    std::string name;
    Type type; // tuples carry their components' types
    std::vector<Parameter> components;
};

struct Entry {
    std::string type; // "function", "event", ...
    std::string name;
    std::string stateMutability;
    std::vector<Parameter> inputs;
    std::vector<Parameter> outputs;

    // "name(type1,type2)" in canonical types.
    std::string signature() const;
    Bytes selector() const;
    // Selector and arguments; AbiError when a value does not fit its type or the count differs.
    Bytes encodeCall(const std::vector<Value>& arguments) const;
    // The returned data by the output types.
    std::vector<Value> decodeOutputs(ByteView data) const;
};

class ContractAbi {
public:
    static ContractAbi parse(std::string_view json);

    const std::vector<Entry>& entries() const { return m_entries; }
    // The first entry of type "function" with the name; null when there is none.
    const Entry* function(std::string_view name) const;

private:
    std::vector<Entry> m_entries;
};

} // namespace qvcommon::abi
