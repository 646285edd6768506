#include "qvcommon/abi_json.h"

#include <nlohmann/json.hpp>

namespace qvcommon::abi {

namespace {

// Deeper than any real interface; it bounds the recursion on hostile text.
constexpr int kMaxDepth = 32;

std::string textMember(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw AbiError(std::string("ABI member is not a text: ") + key);
    return it->get<std::string>();
}

std::vector<Parameter> parameters(const nlohmann::json& object, const char* key, int depth);

Parameter parameter(const nlohmann::json& object, int depth) {
    if (depth > kMaxDepth)
        throw AbiError("ABI parameter nested too deeply");
    if (!object.is_object())
        throw AbiError("ABI parameter is not an object");
    Parameter p;
    p.name = textMember(object, "name");
    std::string type = textMember(object, "type");
    if (type.rfind("tuple", 0) == 0) {
        p.components = parameters(object, "components", depth + 1);
        std::string inner = "(";
        for (std::size_t i = 0; i < p.components.size(); ++i)
            inner += (i ? "," : "") + p.components[i].type.canonical();
        type = inner + ")" + type.substr(5);
    }
    p.type = Type::parse(type);
    return p;
}

std::vector<Parameter> parameters(const nlohmann::json& object, const char* key, int depth) {
    std::vector<Parameter> out;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return out;
    if (!it->is_array())
        throw AbiError(std::string("ABI member is not a list: ") + key);
    for (const auto& item : *it)
        out.push_back(parameter(item, depth));
    return out;
}

std::vector<Type> typesOf(const std::vector<Parameter>& list) {
    std::vector<Type> types;
    types.reserve(list.size());
    for (const auto& p : list)
        types.push_back(p.type);
    return types;
}

} // namespace

std::string Entry::signature() const {
    std::string out = name + "(";
    for (std::size_t i = 0; i < inputs.size(); ++i)
        out += (i ? "," : "") + inputs[i].type.canonical();
    return out + ")";
}

Bytes Entry::selector() const {
    return abi::selector(signature());
}

Bytes Entry::encodeCall(const std::vector<Value>& arguments) const {
    if (arguments.size() != inputs.size())
        throw AbiError("wrong number of arguments for " + name);
    Bytes out = selector();
    const Bytes body = encode(typesOf(inputs), arguments);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<Value> Entry::decodeOutputs(ByteView data) const {
    return decode(typesOf(outputs), data);
}

ContractAbi ContractAbi::parse(std::string_view json) {
    const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
    if (document.is_discarded() || !document.is_array())
        throw AbiError("ABI is not a JSON list");
    ContractAbi abi;
    for (const auto& item : document) {
        if (!item.is_object())
            throw AbiError("ABI entry is not an object");
        Entry e;
        e.type = textMember(item, "type");
        e.name = textMember(item, "name");
        e.stateMutability = textMember(item, "stateMutability");
        e.inputs = parameters(item, "inputs", 0);
        e.outputs = parameters(item, "outputs", 0);
        abi.m_entries.push_back(std::move(e));
    }
    return abi;
}

const Entry* ContractAbi::function(std::string_view name) const {
    for (const auto& e : m_entries)
        if (e.type == "function" && e.name == name)
            return &e;
    return nullptr;
}

} // namespace qvcommon::abi
