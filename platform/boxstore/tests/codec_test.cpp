#include "boxstore/codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qvbox {
namespace {

struct Point {
    std::int64_t x = 0;
    std::string label;
    std::optional<bool> flag;
};

// Written in the numbered-field form, like the application's records.
class PointAdapter : public Adapter<Point> {
public:
    std::uint32_t typeId() const override { return 7; }
    Point read(BinaryReader& reader) const override {
        const Fields f = readFields(reader);
        Point p;
        if (auto it = f.find(0); it != f.end())
            p.x = it->second.toInt();
        if (auto it = f.find(1); it != f.end())
            p.label = it->second.toText();
        if (auto it = f.find(2); it != f.end() && !it->second.isNull())
            p.flag = it->second.toBool();
        return p;
    }
    void write(BinaryWriter& writer, const Point& p) const override {
        writeFields(writer, {{0, p.x}, {1, p.label}, {2, p.flag ? Value(*p.flag) : Value()}});
    }
};

// An enumeration stored as one byte.
enum class Colour { red, green, blue };
class ColourAdapter : public Adapter<Colour> {
public:
    std::uint32_t typeId() const override { return 8; }
    Colour read(BinaryReader& reader) const override {
        const std::uint8_t b = reader.readByte();
        return b <= 2 ? Colour(b) : Colour::red;
    }
    void write(BinaryWriter& writer, const Colour& c) const override { writer.writeByte(std::uint8_t(c)); }
};

void registerPoints(TypeRegistry& r) {
    r.registerAdapter(std::make_shared<PointAdapter>());
    r.registerAdapter(std::make_shared<ColourAdapter>());
}

TEST(BoxCodec, PlainValuesRoundTrip) {
    const std::vector<Value> cases = {
        Value(),
        Value(true),
        Value(false),
        Value(0),
        Value(std::numeric_limits<std::int64_t>::min()),
        Value(std::numeric_limits<std::int64_t>::max()),
        Value(-1.5),
        Value(std::numeric_limits<double>::infinity()),
        Value(""),
        Value("Grüße, 世界"),
        Value(std::string("nul\0inside", 10)),
        Value(Bytes{}),
        Value(Bytes{0, 255, 7}),
        Value(DateTime{-86'400'000}),
        Value(DateTime{1'700'000'000'123}),
        Value(List{}),
        Value(List{Value(1), Value("two"), Value(List{Value()})}),
        Value(Map{}),
        Value(Map{{Value(0), Value(List{Value("a")})}, {Value("k"), Value(Map{{Value("x"), Value(2.0)}})}}),
    };
    for (const Value& v : cases) {
        const Bytes bytes = encodeValue(v, nullptr);
        EXPECT_EQ(decodeValue(bytes, nullptr), v) << "kind " << kindName(v.kind());
    }
    const Value nan = decodeValue(encodeValue(Value(std::nan("")), nullptr), nullptr);
    EXPECT_TRUE(std::isnan(nan.toDouble()));
}

TEST(BoxCodec, StoredBytesAreStable) {
    // Box files written today must read the same tomorrow.
    EXPECT_EQ(encodeValue(Value(), nullptr), (Bytes{0}));
    EXPECT_EQ(encodeValue(Value(true), nullptr), (Bytes{2}));
    EXPECT_EQ(encodeValue(Value(std::int64_t(0x0102)), nullptr), (Bytes{3, 2, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(encodeValue(Value("ab"), nullptr), (Bytes{5, 2, 0, 0, 0, 'a', 'b'}));
    EXPECT_EQ(encodeValue(Value(List{Value(false)}), nullptr), (Bytes{8, 1, 0, 0, 0, 1}));
    TypeRegistry r;
    registerPoints(r);
    EXPECT_EQ(encodeValue(Value::object(Colour::blue), &r), (Bytes{10, 8, 0, 0, 0, 1, 0, 0, 0, 2}));
}

TEST(BoxCodec, EveryTruncationIsARangeError) {
    TypeRegistry r;
    registerPoints(r);
    const Value v(List{Value("text"), Value(Bytes{1, 2}), Value(DateTime{5}), Value(3.25),
                       Value(Map{{Value(1), Value::object(Point{4, "p", true})}})});
    const Bytes full = encodeValue(v, &r);
    for (std::size_t n = 0; n < full.size(); ++n) {
        const qvcommon::ByteView cut(full.data(), n);
        try {
            BinaryReader reader(cut, &r);
            reader.read();
            ADD_FAILURE() << "no error at length " << n;
        } catch (const RangeError& e) {
            EXPECT_STREQ(e.what(), "Not enough bytes available.");
        }
    }
}

TEST(BoxCodec, MalformedInputIsRefused) {
    EXPECT_THROW(decodeValue(Bytes{99}, nullptr), FormatError);
    // Trailing bytes after a complete value.
    EXPECT_THROW(decodeValue(Bytes{0, 0}, nullptr), FormatError);
    // A list that claims more elements than bytes remain.
    EXPECT_THROW(decodeValue(Bytes{8, 0xFF, 0xFF, 0xFF, 0xFF, 0}, nullptr), RangeError);
    // Nesting deeper than any record: a list of a list of ... of null.
    Bytes deep;
    for (int i = 0; i < 100; ++i)
        deep.insert(deep.end(), {8, 1, 0, 0, 0});
    deep.push_back(0);
    EXPECT_THROW(decodeValue(deep, nullptr), FormatError);
}

// A record that holds one value of its own kind, as a template holds its children.
struct Nest {
    Value inner;
};
class NestAdapter : public Adapter<Nest> {
public:
    std::uint32_t typeId() const override { return 9; }
    Nest read(BinaryReader& reader) const override { return Nest{reader.read()}; }
    void write(BinaryWriter& writer, const Nest& n) const override { writer.write(n.inner); }
};

TEST(BoxCodec, RecordsHoldingRecordsCountTowardTheNestingLimit) {
    TypeRegistry r;
    r.registerAdapter(std::make_shared<NestAdapter>());
    const auto nested = [](int levels) {
        Bytes bytes{0};
        for (int i = 0; i < levels; ++i) {
            BinaryWriter w;
            w.writeByte(10);
            w.writeUint32(9);
            w.writeUint32(std::uint32_t(bytes.size()));
            w.writeRaw(bytes);
            bytes = w.take();
        }
        return bytes;
    };
    const Value shallow = decodeValue(nested(10), &r);
    ASSERT_TRUE(shallow.as<Nest>());
    EXPECT_TRUE(shallow.as<Nest>()->inner.as<Nest>());
    EXPECT_THROW(decodeValue(nested(100), &r), FormatError);
}

TEST(BoxCodec, ObjectsGoThroughTheirAdapters) {
    TypeRegistry r;
    registerPoints(r);
    const Value v(List{Value::object(Point{-3, "north", std::nullopt}), Value::object(Colour::green)});
    const Value back = decodeValue(encodeValue(v, &r), &r);
    const auto p = back.toList().at(0).as<Point>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->x, -3);
    EXPECT_EQ(p->label, "north");
    EXPECT_FALSE(p->flag.has_value());
    EXPECT_FALSE(back.toList().at(0).as<Colour>());
    ASSERT_TRUE(back.toList().at(1).as<Colour>());
    EXPECT_EQ(*back.toList().at(1).as<Colour>(), Colour::green);

    // Without the adapter neither direction works.
    EXPECT_THROW(encodeValue(Value::object(Point{}), nullptr), FormatError);
    EXPECT_THROW(decodeValue(encodeValue(v, &r), nullptr), FormatError);
}

TEST(BoxCodec, AnAdapterReadsOnlyItsOwnBytes) {
    TypeRegistry r;
    registerPoints(r);
    // A Point whose field count promises a fourth field that its payload does not hold.
    BinaryWriter inner(&r);
    writeFields(inner, {{0, Value(1)}, {1, Value("a")}, {2, Value()}});
    Bytes payload = inner.take();
    payload[0] = 4;
    BinaryWriter outer(&r);
    outer.writeByte(10);
    outer.writeUint32(7);
    outer.writeUint32(std::uint32_t(payload.size()));
    outer.writeRaw(payload);
    outer.write(Value("after")); // bytes the adapter must not reach
    BinaryReader reader(outer.bytes(), &r);
    EXPECT_THROW(reader.read(), RangeError);

    // Fields a newer writer added are skipped by the payload length: what follows still reads.
    BinaryWriter newer(&r);
    writeFields(newer, {{0, Value(9)}, {1, Value("b")}, {2, Value(true)}, {3, Value("extra")}});
    BinaryWriter wrapped(&r);
    wrapped.writeByte(10);
    wrapped.writeUint32(7);
    wrapped.writeUint32(std::uint32_t(newer.bytes().size()));
    wrapped.writeRaw(newer.bytes());
    wrapped.write(Value("after"));
    BinaryReader reader2(wrapped.bytes(), &r);
    EXPECT_EQ(reader2.read().as<Point>()->x, 9);
    EXPECT_EQ(reader2.read(), Value("after"));
}

TEST(BoxCodec, FieldsFormAndRegistry) {
    BinaryWriter w;
    writeFields(w, {{0, Value("a")}, {5, Value(1)}});
    EXPECT_EQ(w.bytes(), (Bytes{2, 0, 5, 1, 0, 0, 0, 'a', 5, 3, 1, 0, 0, 0, 0, 0, 0, 0}));
    BinaryReader r(w.bytes());
    const Fields f = readFields(r);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f.at(5), Value(1));

    TypeRegistry registry;
    EXPECT_FALSE(registry.isAdapterRegistered(7));
    registry.registerAdapter(std::make_shared<PointAdapter>());
    EXPECT_TRUE(registry.isAdapterRegistered(7));
    EXPECT_THROW(registry.registerAdapter(std::make_shared<PointAdapter>()), BoxError);
    EXPECT_EQ(registry.adapterFor(std::type_index(typeid(Point)))->typeId(), 7u);
    EXPECT_EQ(registry.adapterFor(8), nullptr);
}

TEST(BoxCodec, AccessorOfTheWrongKindThrows) {
    EXPECT_THROW(Value("1").toInt(), TypeMismatch);
    EXPECT_THROW(Value().toText(), TypeMismatch);
    EXPECT_THROW(Value(1).toDouble(), TypeMismatch);
    EXPECT_EQ(Value(1).as<Point>(), nullptr);
}

} // namespace
} // namespace qvbox
