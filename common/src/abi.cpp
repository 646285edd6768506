#include "qvcommon/abi.h"

#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace qvcommon::abi {

namespace {

constexpr std::size_t kWord = 32;
// Deeper nesting than any real contract uses; it bounds the recursion on hostile data.
constexpr int kMaxDepth = 32;
// A fixed array longer than this in a type text is refused, so that static sizes cannot overflow.
constexpr std::size_t kMaxFixedLength = 1u << 16;

using Kind = Type::Kind;

[[noreturn]] void fail(const std::string& message) {
    throw AbiError(message);
}

std::optional<std::size_t> parseNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits[0] == '0'))
        return std::nullopt;
    std::size_t n = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || ptr != digits.data() + digits.size())
        return std::nullopt;
    return n;
}

Type elementary(std::string_view name) {
    Type t;
    auto sized = [&](std::string_view prefix, Kind kind) -> bool {
        if (name.substr(0, prefix.size()) != prefix)
            return false;
        std::string_view rest = name.substr(prefix.size());
        t.kind = kind;
        if (rest.empty()) {
            if (kind == Kind::fixedBytes)
                t.kind = Kind::bytes;
            return true;
        }
        auto n = parseNumber(rest);
        if (!n)
            return false;
        if (kind == Kind::fixedBytes) {
            if (*n < 1 || *n > 32)
                return false;
        } else if (*n < 8 || *n > 256 || *n % 8 != 0) {
            return false;
        }
        t.size = static_cast<unsigned>(*n);
        return true;
    };
    if (name == "address") {
        t.kind = Kind::address;
        return t;
    }
    if (name == "bool") {
        t.kind = Kind::boolean;
        return t;
    }
    if (name == "string") {
        t.kind = Kind::string;
        return t;
    }
    if (sized("uint", Kind::uint) || sized("int", Kind::int_) || sized("bytes", Kind::fixedBytes))
        return t;
    fail("unknown ABI type: " + std::string(name));
}

// Parses one type starting at text[pos], leaving pos after it.
Type parseAt(std::string_view text, std::size_t& pos, int depth) {
    if (depth > kMaxDepth)
        fail("ABI type nested too deeply");
    Type t;
    if (pos < text.size() && text[pos] == '(') {
        t.kind = Kind::tuple;
        ++pos;
        if (pos < text.size() && text[pos] == ')') {
            ++pos;
        } else {
            while (true) {
                t.components.push_back(parseAt(text, pos, depth + 1));
                if (pos < text.size() && text[pos] == ',') {
                    ++pos;
                    continue;
                }
                if (pos < text.size() && text[pos] == ')') {
                    ++pos;
                    break;
                }
                fail("malformed ABI tuple type: " + std::string(text));
            }
        }
    } else {
        std::size_t start = pos;
        while (pos < text.size() &&
               ((text[pos] >= 'a' && text[pos] <= 'z') || (text[pos] >= '0' && text[pos] <= '9')))
            ++pos;
        t = elementary(text.substr(start, pos - start));
    }
    while (pos < text.size() && text[pos] == '[') {
        std::size_t close = text.find(']', pos);
        if (close == std::string_view::npos)
            fail("malformed ABI array type: " + std::string(text));
        std::string_view digits = text.substr(pos + 1, close - pos - 1);
        Type array;
        array.kind = Kind::array;
        if (!digits.empty()) {
            auto n = parseNumber(digits);
            if (!n || *n == 0 || *n > kMaxFixedLength)
                fail("bad ABI array length: " + std::string(text));
            array.length = *n;
        }
        array.components.push_back(std::move(t));
        t = std::move(array);
        pos = close + 1;
    }
    return t;
}

std::size_t staticSize(const Type& t) {
    switch (t.kind) {
    case Kind::array:
        return *t.length * staticSize(t.components[0]);
    case Kind::tuple: {
        std::size_t sum = 0;
        for (const auto& c : t.components)
            sum += staticSize(c);
        return sum;
    }
    default:
        return kWord;
    }
}

std::size_t headSize(const Type& t) {
    return t.isDynamic() ? kWord : staticSize(t);
}

const Integer& twoTo256() {
    static const Integer v = Integer(1) << 256;
    return v;
}

Bytes word(const Integer& unsignedValue) {
    Bytes out(kWord, 0);
    if (unsignedValue == 0)
        return out;
    Bytes digits;
    boost::multiprecision::export_bits(unsignedValue, std::back_inserter(digits), 8);
    std::copy(digits.begin(), digits.end(), out.end() - static_cast<std::ptrdiff_t>(digits.size()));
    return out;
}

Integer readWord(ByteView data, std::size_t at) {
    if (at > data.size() || data.size() - at < kWord)
        fail("ABI data too short");
    Integer v;
    boost::multiprecision::import_bits(v, data.begin() + static_cast<std::ptrdiff_t>(at),
                                       data.begin() + static_cast<std::ptrdiff_t>(at + kWord), 8);
    return v;
}

std::size_t readSize(ByteView data, std::size_t at) {
    Integer v = readWord(data, at);
    if (v > data.size())
        fail("ABI offset or length beyond the data");
    return static_cast<std::size_t>(v);
}

void appendPadded(Bytes& out, ByteView bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
    out.resize(out.size() + (kWord - bytes.size() % kWord) % kWord, 0);
}

Bytes encodeValue(const Type& t, const Value& v);

template <class TypeAt>
Bytes encodeSequence(std::size_t count, TypeAt typeAt, const std::vector<Value>& values) {
    if (values.size() != count)
        fail("ABI value count does not match the types");
    std::size_t heads = 0;
    for (std::size_t i = 0; i < count; ++i)
        heads += headSize(typeAt(i));
    Bytes head;
    Bytes tail;
    for (std::size_t i = 0; i < count; ++i) {
        const Type& t = typeAt(i);
        Bytes encoded = encodeValue(t, values[i]);
        if (t.isDynamic()) {
            Bytes offset = word(Integer(heads + tail.size()));
            head.insert(head.end(), offset.begin(), offset.end());
            tail.insert(tail.end(), encoded.begin(), encoded.end());
        } else {
            head.insert(head.end(), encoded.begin(), encoded.end());
        }
    }
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

Bytes encodeValue(const Type& t, const Value& v) {
    switch (t.kind) {
    case Kind::uint: {
        const Integer& x = v.asInteger();
        if (x < 0 || x >= (Integer(1) << t.size))
            fail("value out of range for uint" + std::to_string(t.size));
        return word(x);
    }
    case Kind::int_: {
        const Integer& x = v.asInteger();
        Integer bound = Integer(1) << (t.size - 1);
        if (x < -bound || x >= bound)
            fail("value out of range for int" + std::to_string(t.size));
        return word(x < 0 ? Integer(twoTo256() + x) : x);
    }
    case Kind::address: {
        const Bytes& a = v.asBytes();
        if (a.size() != 20)
            fail("an address is 20 bytes");
        Bytes out(kWord - 20, 0);
        out.insert(out.end(), a.begin(), a.end());
        return out;
    }
    case Kind::boolean:
        return word(Integer(v.asBool() ? 1 : 0));
    case Kind::fixedBytes: {
        const Bytes& b = v.asBytes();
        if (b.size() != t.size)
            fail("bytes" + std::to_string(t.size) + " needs exactly that many bytes");
        Bytes out;
        appendPadded(out, b);
        return out;
    }
    case Kind::bytes:
    case Kind::string: {
        ByteView b = t.kind == Kind::bytes ? ByteView(v.asBytes()) : view(v.asText());
        Bytes out = word(Integer(b.size()));
        appendPadded(out, b);
        return out;
    }
    case Kind::array: {
        const auto& items = v.asList();
        if (t.length && items.size() != *t.length)
            fail("fixed array needs exactly " + std::to_string(*t.length) + " values");
        Bytes body = encodeSequence(
            items.size(), [&](std::size_t) -> const Type& { return t.components[0]; }, items);
        if (t.length)
            return body;
        Bytes out = word(Integer(items.size()));
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
    case Kind::tuple:
        return encodeSequence(
            t.components.size(), [&](std::size_t i) -> const Type& { return t.components[i]; }, v.asList());
    }
    fail("unknown ABI type");
}

Value decodeValue(const Type& t, ByteView data, int depth);

template <class TypeAt>
std::vector<Value> decodeSequence(std::size_t count, TypeAt typeAt, ByteView data, int depth) {
    std::vector<Value> out;
    out.reserve(count);
    std::size_t pos = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Type& t = typeAt(i);
        if (t.isDynamic()) {
            std::size_t offset = readSize(data, pos);
            out.push_back(decodeValue(t, data.subspan(offset), depth + 1));
            pos += kWord;
        } else {
            std::size_t size = staticSize(t);
            if (pos > data.size() || data.size() - pos < size)
                fail("ABI data too short");
            out.push_back(decodeValue(t, data.subspan(pos, size), depth + 1));
            pos += size;
        }
    }
    return out;
}

Value decodeValue(const Type& t, ByteView data, int depth) {
    if (depth > kMaxDepth)
        fail("ABI data nested too deeply");
    switch (t.kind) {
    case Kind::uint: {
        Integer x = readWord(data, 0);
        if (t.size < 256 && x >= (Integer(1) << t.size))
            fail("ABI value out of range for uint" + std::to_string(t.size));
        return Value::integer(std::move(x));
    }
    case Kind::int_: {
        Integer x = readWord(data, 0);
        if (x >= (Integer(1) << 255))
            x -= twoTo256();
        Integer bound = Integer(1) << (t.size - 1);
        if (x < -bound || x >= bound)
            fail("ABI value out of range for int" + std::to_string(t.size));
        return Value::integer(std::move(x));
    }
    case Kind::address: {
        Integer x = readWord(data, 0);
        if (x >= (Integer(1) << 160))
            fail("ABI address with non-zero high bytes");
        return Value::bytes(Bytes(data.begin() + 12, data.begin() + 32));
    }
    case Kind::boolean: {
        Integer x = readWord(data, 0);
        if (x > 1)
            fail("ABI bool that is neither 0 nor 1");
        return Value::boolean(x == 1);
    }
    case Kind::fixedBytes: {
        if (data.size() < kWord)
            fail("ABI data too short");
        if (std::any_of(data.begin() + t.size, data.begin() + kWord, [](std::uint8_t b) { return b != 0; }))
            fail("ABI bytes" + std::to_string(t.size) + " with non-zero padding");
        return Value::bytes(Bytes(data.begin(), data.begin() + t.size));
    }
    case Kind::bytes:
    case Kind::string: {
        std::size_t length = readSize(data, 0);
        if (data.size() - kWord < length)
            fail("ABI bytes longer than the data");
        auto begin = data.begin() + kWord;
        if (t.kind == Kind::bytes)
            return Value::bytes(Bytes(begin, begin + static_cast<std::ptrdiff_t>(length)));
        return Value::text(std::string(begin, begin + static_cast<std::ptrdiff_t>(length)));
    }
    case Kind::array: {
        const Type& element = t.components[0];
        std::size_t count = 0;
        ByteView body = data;
        if (t.length) {
            count = *t.length;
        } else {
            count = readSize(data, 0);
            body = data.subspan(kWord);
        }
        // Each element takes at least one word of head, so a count the data cannot hold is refused
        // before anything is allocated for it.
        if (count > body.size() / std::max(headSize(element), kWord))
            fail("ABI array longer than the data");
        return Value::list(decodeSequence(
            count, [&](std::size_t) -> const Type& { return element; }, body, depth));
    }
    case Kind::tuple:
        return Value::list(decodeSequence(
            t.components.size(), [&](std::size_t i) -> const Type& { return t.components[i]; }, data, depth));
    }
    fail("unknown ABI type");
}

} // namespace

Type Type::parse(std::string_view text) {
    std::size_t pos = 0;
    Type t = parseAt(text, pos, 0);
    if (pos != text.size())
        fail("malformed ABI type: " + std::string(text));
    return t;
}

std::vector<Type> Type::parseList(std::string_view parenthesised) {
    Type t = parse(parenthesised);
    if (t.kind != Kind::tuple)
        fail("not a parenthesised ABI type list: " + std::string(parenthesised));
    return t.components;
}

bool Type::isDynamic() const {
    switch (kind) {
    case Kind::bytes:
    case Kind::string:
        return true;
    case Kind::array:
        return !length || components[0].isDynamic();
    case Kind::tuple:
        return std::any_of(components.begin(), components.end(), [](const Type& c) { return c.isDynamic(); });
    default:
        return false;
    }
}

std::string Type::canonical() const {
    switch (kind) {
    case Kind::uint:
        return "uint" + std::to_string(size);
    case Kind::int_:
        return "int" + std::to_string(size);
    case Kind::address:
        return "address";
    case Kind::boolean:
        return "bool";
    case Kind::fixedBytes:
        return "bytes" + std::to_string(size);
    case Kind::bytes:
        return "bytes";
    case Kind::string:
        return "string";
    case Kind::array:
        return components[0].canonical() + "[" + (length ? std::to_string(*length) : std::string()) + "]";
    case Kind::tuple: {
        std::string out = "(";
        for (std::size_t i = 0; i < components.size(); ++i)
            out += (i ? "," : "") + components[i].canonical();
        return out + ")";
    }
    }
    return {};
}

Value Value::address(std::string_view hex) {
    if (hex.substr(0, 2) == "0x" || hex.substr(0, 2) == "0X")
        hex.remove_prefix(2);
    if (hex.size() != 40)
        fail("an address is 40 hex digits");
    try {
        return Value::bytes(fromHex(hex));
    } catch (const CryptoError&) {
        fail("an address is 40 hex digits");
    }
}

const Integer& Value::asInteger() const {
    if (auto* v = std::get_if<Integer>(&data))
        return *v;
    fail("ABI value is not an integer");
}
bool Value::asBool() const {
    if (auto* v = std::get_if<bool>(&data))
        return *v;
    fail("ABI value is not a bool");
}
const Bytes& Value::asBytes() const {
    if (auto* v = std::get_if<Bytes>(&data))
        return *v;
    fail("ABI value is not bytes");
}
const std::string& Value::asText() const {
    if (auto* v = std::get_if<std::string>(&data))
        return *v;
    fail("ABI value is not a string");
}
const std::vector<Value>& Value::asList() const {
    if (auto* v = std::get_if<std::vector<Value>>(&data))
        return *v;
    fail("ABI value is not a list");
}

Bytes encode(const std::vector<Type>& types, const std::vector<Value>& values) {
    return encodeSequence(
        types.size(), [&](std::size_t i) -> const Type& { return types[i]; }, values);
}

std::vector<Value> decode(const std::vector<Type>& types, ByteView data) {
    return decodeSequence(
        types.size(), [&](std::size_t i) -> const Type& { return types[i]; }, data, 0);
}

Bytes selector(std::string_view signature) {
    Hash256 h = keccak256(view(signature));
    return Bytes(h.begin(), h.begin() + 4);
}

Bytes encodeCall(std::string_view signature, const std::vector<Value>& arguments) {
    std::size_t open = signature.find('(');
    if (open == std::string_view::npos || open == 0)
        fail("malformed function signature: " + std::string(signature));
    std::vector<Type> types = Type::parseList(signature.substr(open));
    Type all;
    all.kind = Kind::tuple;
    all.components = types;
    Bytes out = selector(std::string(signature.substr(0, open)) + all.canonical());
    Bytes body = encode(types, arguments);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace qvcommon::abi
