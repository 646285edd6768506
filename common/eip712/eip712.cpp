#include "eip712/eip712.h"

#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace qvcommon::eip712 {

namespace {

using json = nlohmann::json;
using abi::Integer;

// Bounds against documents built to exhaust the signer: nesting of arrays and structs, the number of
// values visited in one hash, and the sizes of names and numbers.
constexpr int kMaxDepth = 64;
constexpr std::size_t kMaxValues = 1'000'000;
constexpr std::size_t kMaxTypes = 1024;
constexpr std::size_t kMaxNameLength = 256;
constexpr std::size_t kMaxDimensions = 16;
constexpr std::size_t kMaxIntegerText = 1024;
constexpr double kMaxSafeInteger = 9007199254740991.0; // 2^53 - 1: what a JSON number holds exactly

[[noreturn]] void fail(const std::string& what) { throw Eip712Error(what); }

bool isIdentifier(std::string_view s) {
    if (s.empty() || s.size() > kMaxNameLength)
        return false;
    auto head = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; };
    auto tail = [&](char c) { return head(c) || (c >= '0' && c <= '9'); };
    return head(s[0]) && std::all_of(s.begin() + 1, s.end(), tail);
}

// Digits that are the canonical decimal form of a number in [low, high] (no sign, no leading zero).
std::optional<unsigned> widthOf(std::string_view digits, unsigned low, unsigned high) {
    if (digits.empty() || digits.size() > 3 || digits[0] == '0')
        return std::nullopt;
    unsigned v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v < low || v > high)
        return std::nullopt;
    return v;
}

enum class Atomic { none, address, boolean, string, bytes, fixedBytes, integer };

Atomic atomicKind(std::string_view t) {
    if (t == "address")
        return Atomic::address;
    if (t == "bool")
        return Atomic::boolean;
    if (t == "string")
        return Atomic::string;
    if (t == "bytes")
        return Atomic::bytes;
    if (t.starts_with("bytes") && widthOf(t.substr(5), 1, 32))
        return Atomic::fixedBytes;
    std::string_view digits = t.starts_with("uint") ? t.substr(4) : t.starts_with("int") ? t.substr(3) : "";
    if (!digits.empty()) {
        auto w = widthOf(digits, 8, 256);
        if (w && *w % 8 == 0)
            return Atomic::integer;
    }
    return Atomic::none;
}

// A field type: its base name and array dimensions, innermost first ("T[2][]" is {2, none}).
struct FieldType {
    std::string base;
    std::vector<std::optional<std::size_t>> dimensions;
};

FieldType splitType(std::string_view text) {
    FieldType out;
    const auto open = text.find('[');
    out.base = std::string(text.substr(0, open));
    if (open == std::string_view::npos)
        return out;
    std::string_view rest = text.substr(open);
    while (!rest.empty()) {
        const auto close = rest.find(']');
        if (rest[0] != '[' || close == std::string_view::npos)
            fail("malformed array type \"" + std::string(text) + "\"");
        const std::string_view inside = rest.substr(1, close - 1);
        if (inside.empty()) {
            out.dimensions.emplace_back(std::nullopt);
        } else {
            if (inside.size() > 9 || (inside[0] == '0' && inside.size() > 1) ||
                !std::all_of(inside.begin(), inside.end(), [](char c) { return c >= '0' && c <= '9'; }))
                fail("bad array length in \"" + std::string(text) + "\"");
            out.dimensions.emplace_back(std::stoul(std::string(inside)));
        }
        if (out.dimensions.size() > kMaxDimensions)
            fail("too many array dimensions in \"" + std::string(text) + "\"");
        rest.remove_prefix(close + 1);
    }
    return out;
}

// The type of one element of an array type: its last dimension taken off.
std::string elementType(std::string_view arrayType) {
    return std::string(arrayType.substr(0, arrayType.rfind('[')));
}

std::string describe(const json& v) {
    std::string s = v.dump();
    return s.size() > 60 ? s.substr(0, 57) + "..." : s;
}

Integer readInteger(const json& v, const std::string& path) {
    if (v.is_number_integer() || v.is_number_unsigned() || v.is_number_float()) {
        const double d = v.get<double>();
        if (v.is_number_float() && (!std::isfinite(d) || std::floor(d) != d))
            fail(path + ": not an integer: " + describe(v));
        if (std::fabs(d) > kMaxSafeInteger)
            fail(path + ": a number beyond 2^53 is not exact in JSON; give it as a text");
        if (v.is_number_unsigned())
            return Integer(v.get<std::uint64_t>());
        if (v.is_number_integer())
            return Integer(v.get<std::int64_t>());
        return Integer(static_cast<std::int64_t>(d));
    }
    if (!v.is_string())
        fail(path + ": expected an integer, got " + describe(v));
    std::string_view s = v.get_ref<const std::string&>();
    if (s.size() > kMaxIntegerText)
        fail(path + ": integer text too long");
    const bool negative = s.starts_with('-');
    if (negative)
        s.remove_prefix(1);
    const bool hex = s.starts_with("0x") || s.starts_with("0X");
    if (hex)
        s.remove_prefix(2);
    const auto digit = [hex](char c) {
        return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    };
    if (s.empty() || !std::all_of(s.begin(), s.end(), digit))
        fail(path + ": not an integer: " + describe(v));
    Integer out(std::string(hex ? "0x" : "") + std::string(s));
    return negative ? Integer(-out) : out;
}

Bytes readHexBytes(const json& v, const std::string& path) {
    if (!v.is_string())
        fail(path + ": expected hex bytes, got " + describe(v));
    const std::string& s = v.get_ref<const std::string&>();
    if (!s.starts_with("0x") || s.size() % 2 != 0)
        fail(path + ": bytes are \"0x\" and an even number of hex digits");
    try {
        return fromHex(std::string_view(s).substr(2));
    } catch (const CryptoError&) {
        fail(path + ": bytes are \"0x\" and an even number of hex digits");
    }
}

// "0x" (optional) and 40 hex digits; mixed case only with a valid EIP-55 checksum.
Bytes readAddress(const json& v, const std::string& path) {
    if (!v.is_string())
        fail(path + ": expected an address, got " + describe(v));
    std::string_view s = v.get_ref<const std::string&>();
    const bool prefixed = s.starts_with("0x");
    if (prefixed)
        s.remove_prefix(2);
    Bytes raw;
    if (s.size() == 40) {
        try {
            raw = fromHex(s);
        } catch (const CryptoError&) {
        }
    }
    if (raw.size() != 20)
        fail(path + ": not an address: " + describe(v));
    const bool lower = std::any_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'f'; });
    const bool upper = std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'F'; });
    if (lower && upper) {
        const std::string hexLower = toHex(raw);
        const Hash256 h = keccak256(view(hexLower));
        for (std::size_t i = 0; i < 40; ++i) {
            const char c = hexLower[i];
            const bool high = ((h[i / 2] >> (i % 2 == 0 ? 4 : 0)) & 0x0f) >= 8;
            const char want = (c >= 'a' && high) ? static_cast<char>(c - 'a' + 'A') : c;
            if (!prefixed || s[i] != want)
                fail(path + ": bad address checksum: " + describe(v));
        }
    }
    return raw;
}

Bytes atomicWord(std::string_view type, Atomic kind, const json& v, const std::string& path) {
    try {
        switch (kind) {
        case Atomic::string: {
            if (!v.is_string())
                fail(path + ": expected a text, got " + describe(v));
            const Hash256 h = keccak256(view(v.get_ref<const std::string&>()));
            return Bytes(h.begin(), h.end());
        }
        case Atomic::bytes: {
            const Hash256 h = keccak256(readHexBytes(v, path));
            return Bytes(h.begin(), h.end());
        }
        case Atomic::boolean:
            if (!v.is_boolean())
                fail(path + ": expected true or false, got " + describe(v));
            return abi::encode({abi::Type::parse("bool")}, {abi::Value::boolean(v.get<bool>())});
        case Atomic::address:
            return abi::encode({abi::Type::parse("address")}, {abi::Value::bytes(readAddress(v, path))});
        case Atomic::fixedBytes: {
            const abi::Type t = abi::Type::parse(type);
            Bytes b = readHexBytes(v, path);
            if (b.size() != t.size)
                fail(path + ": " + std::string(type) + " needs exactly " + std::to_string(t.size) + " bytes");
            return abi::encode({t}, {abi::Value::bytes(std::move(b))});
        }
        case Atomic::integer:
            return abi::encode({abi::Type::parse(type)}, {abi::Value::integer(readInteger(v, path))});
        case Atomic::none:
            break;
        }
    } catch (const abi::AbiError& e) {
        fail(path + ": " + e.what());
    }
    fail(path + ": unknown type " + std::string(type));
}

} // namespace

Types Types::fromJson(const json& types) {
    if (!types.is_object())
        fail("types must be an object");
    if (types.size() > kMaxTypes)
        fail("too many types");
    Types out;
    for (const auto& [name, list] : types.items()) {
        if (!isIdentifier(name))
            fail("bad type name \"" + name.substr(0, kMaxNameLength) + "\"");
        if (atomicKind(name) != Atomic::none)
            fail("type name \"" + name + "\" is an atomic type");
        if (!list.is_array())
            fail("type " + name + " must list its fields");
        std::vector<Field> fields;
        std::set<std::string, std::less<>> seen;
        for (const json& f : list) {
            if (!f.is_object() || !f.contains("name") || !f.contains("type") || !f["name"].is_string() ||
                !f["type"].is_string())
                fail("a field of " + name + " needs a text name and type");
            Field field{f["name"].get<std::string>(), f["type"].get<std::string>()};
            if (!isIdentifier(field.name))
                fail("bad field name in " + name);
            if (!seen.insert(field.name).second)
                fail("duplicate field " + field.name + " in " + name);
            fields.push_back(std::move(field));
        }
        out.m_types.emplace(name, std::move(fields));
    }
    for (const auto& [name, fields] : out.m_types) {
        for (const Field& f : fields) {
            const FieldType ft = splitType(f.type);
            if (atomicKind(ft.base) == Atomic::none && !out.m_types.contains(ft.base))
                fail("unknown type " + ft.base.substr(0, kMaxNameLength) + " of " + name + "." + f.name);
        }
    }
    // No type may reach itself: the encoding is undefined for such types.
    std::map<std::string_view, int> state; // 1 on the path, 2 done
    auto visit = [&](auto&& self, std::string_view name) -> void {
        state[name] = 1;
        for (const Field& f : out.m_types.find(name)->second) {
            const std::string base = splitType(f.type).base;
            if (atomicKind(base) != Atomic::none)
                continue;
            const auto it = out.m_types.find(base);
            const int s = state[it->first];
            if (s == 1)
                fail("circular type reference to " + base);
            if (s == 0)
                self(self, it->first);
        }
        state[name] = 2;
    };
    for (const auto& entry : out.m_types)
        if (state[entry.first] == 0)
            visit(visit, entry.first);
    return out;
}

bool Types::has(std::string_view name) const { return m_types.find(name) != m_types.end(); }

const std::vector<Field>& Types::fields(std::string_view name) const {
    const auto it = m_types.find(name);
    if (it == m_types.end())
        fail("unknown type " + std::string(name.substr(0, kMaxNameLength)));
    return it->second;
}

std::string Types::encodeType(std::string_view name) const {
    const auto one = [this](std::string_view n) {
        std::string s(n);
        s += '(';
        bool first = true;
        for (const Field& f : fields(n)) {
            if (!first)
                s += ',';
            first = false;
            s += f.type + ' ' + f.name;
        }
        return s + ')';
    };
    std::set<std::string, std::less<>> referenced; // sorted by name
    std::vector<std::string_view> todo{name};
    while (!todo.empty()) {
        const std::string_view t = todo.back();
        todo.pop_back();
        for (const Field& f : fields(t)) {
            std::string base = splitType(f.type).base;
            if (atomicKind(base) == Atomic::none && base != name && !referenced.contains(base)) {
                todo.push_back(m_types.find(base)->first);
                referenced.insert(std::move(base));
            }
        }
    }
    std::string out = one(name);
    for (const std::string& r : referenced)
        out += one(r);
    return out;
}

Hash256 Types::typeHash(std::string_view name) const { return keccak256(view(encodeType(name))); }

namespace {

struct Encoder {
    const Types& types;
    std::size_t visited = 0;

    void count(const std::string& path) {
        if (++visited > kMaxValues)
            fail(path + ": typed data too large");
    }

    Bytes structData(std::string_view name, const json& value, const std::string& path, int depth) {
        if (depth > kMaxDepth)
            fail(path + ": typed data nested too deeply");
        if (!value.is_object())
            fail(path + ": expected an object of type " + std::string(name) + ", got " + describe(value));
        const Hash256 th = types.typeHash(name);
        Bytes out(th.begin(), th.end());
        for (const Field& f : types.fields(name)) {
            const std::string fieldPath = path + "." + f.name;
            const auto it = value.find(f.name);
            if (it == value.end() || it->is_null())
                fail(fieldPath + ": missing field of " + std::string(name));
            const Bytes w = word(f.type, *it, fieldPath, depth + 1);
            out.insert(out.end(), w.begin(), w.end());
        }
        return out;
    }

    Bytes word(const std::string& type, const json& value, const std::string& path, int depth) {
        count(path);
        if (depth > kMaxDepth)
            fail(path + ": typed data nested too deeply");
        const FieldType ft = splitType(type);
        if (!ft.dimensions.empty()) {
            if (!value.is_array())
                fail(path + ": expected an array of " + type + ", got " + describe(value));
            const auto& length = ft.dimensions.back();
            if (length && *length != value.size())
                fail(path + ": " + type + " needs " + std::to_string(*length) + " elements, got " +
                     std::to_string(value.size()));
            const std::string inner = elementType(type);
            Bytes joined;
            for (std::size_t i = 0; i < value.size(); ++i) {
                const Bytes w = word(inner, value[i], path + "[" + std::to_string(i) + "]", depth + 1);
                joined.insert(joined.end(), w.begin(), w.end());
            }
            const Hash256 h = keccak256(joined);
            return Bytes(h.begin(), h.end());
        }
        const Atomic kind = atomicKind(ft.base);
        if (kind != Atomic::none)
            return atomicWord(ft.base, kind, value, path);
        const Hash256 h = keccak256(structData(ft.base, value, path, depth));
        return Bytes(h.begin(), h.end());
    }
};

} // namespace

Bytes Types::encodeData(std::string_view name, const json& value) const {
    Encoder e{*this};
    return e.structData(name, value, std::string(name.substr(0, kMaxNameLength)), 0);
}

Hash256 Types::hashStruct(std::string_view name, const json& value) const {
    return keccak256(encodeData(name, value));
}

TypedData TypedData::fromJson(const json& document) {
    if (!document.is_object())
        fail("typed data must be a JSON object");
    for (const char* member : {"types", "primaryType", "domain", "message"})
        if (!document.contains(member))
            fail(std::string("typed data has no \"") + member + "\"");
    if (!document["primaryType"].is_string())
        fail("primaryType must be a text");
    TypedData out{Types::fromJson(document["types"]), document["primaryType"].get<std::string>(),
                  document["domain"], document["message"]};
    if (!out.types.has("EIP712Domain"))
        fail("types has no EIP712Domain");
    if (!out.types.has(out.primaryType))
        fail("primaryType " + out.primaryType.substr(0, kMaxNameLength) + " is not among the types");
    return out;
}

TypedData TypedData::parse(std::string_view jsonText) {
    json document;
    try {
        document = json::parse(jsonText);
    } catch (const json::exception& e) {
        fail(std::string("typed data is not JSON: ") + e.what());
    }
    return fromJson(document);
}

Hash256 TypedData::domainSeparator() const {
    Encoder e{types};
    return keccak256(e.structData("EIP712Domain", domain, "domain", 0));
}

Hash256 TypedData::signingHash() const {
    Bytes pre{0x19, 0x01};
    const Hash256 d = domainSeparator();
    pre.insert(pre.end(), d.begin(), d.end());
    if (primaryType != "EIP712Domain") {
        Encoder e{types};
        const Hash256 m = keccak256(e.structData(primaryType, message, "message", 0));
        pre.insert(pre.end(), m.begin(), m.end());
    }
    return keccak256(pre);
}

} // namespace qvcommon::eip712
