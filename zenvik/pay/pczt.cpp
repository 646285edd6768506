#include "pay/pczt.h"

#include "bridge/dispatch.h"

#include <cstring>

namespace zenvik::pay {

namespace zp = zcash_protocol;

namespace {

constexpr char kMagic[] = "ZVPCZT";
constexpr std::uint16_t kVersion = 1;

class Writer {
public:
    Bytes out;
    template <class T> void num(T v) {
        for (std::size_t i = 0; i < sizeof(T); ++i)
            out.push_back(std::uint8_t(std::uint64_t(v) >> (8 * i)));
    }
    void raw(std::span<const std::uint8_t> b) { out.insert(out.end(), b.begin(), b.end()); }
    void bytes(std::span<const std::uint8_t> b) {
        num<std::uint64_t>(b.size());
        raw(b);
    }
    void text(const std::string& s) { bytes({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}); }
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> b) : m_b(b) {}
    [[noreturn]] static void fail(const std::string& why) {
        throw bridge::EngineError("Invalid PCZT: " + why);
    }
    std::span<const std::uint8_t> take(std::size_t n) {
        if (n > m_b.size() - m_at)
            fail("unexpected end of data");
        auto s = m_b.subspan(m_at, n);
        m_at += n;
        return s;
    }
    template <class T> T num() {
        const auto s = take(sizeof(T));
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            v |= std::uint64_t(s[i]) << (8 * i);
        return T(v);
    }
    bool flag() {
        const auto v = num<std::uint8_t>();
        if (v > 1)
            fail("a flag that is neither 0 nor 1");
        return v == 1;
    }
    template <std::size_t N> std::array<std::uint8_t, N> fixed() {
        std::array<std::uint8_t, N> a{};
        const auto s = take(N);
        std::copy(s.begin(), s.end(), a.begin());
        return a;
    }
    // The length is checked against what is left before anything of that size is made.
    Bytes bytes() {
        const auto n = num<std::uint64_t>();
        if (n > m_b.size() - m_at)
            fail("a length beyond the data");
        const auto s = take(std::size_t(n));
        return {s.begin(), s.end()};
    }
    std::string text() {
        const auto b = bytes();
        return {b.begin(), b.end()};
    }
    // A list count, bounded by what is left at `min_size` bytes per entry.
    std::size_t count(std::size_t min_size) {
        const auto n = num<std::uint64_t>();
        if (n > (m_b.size() - m_at) / min_size)
            fail("a list longer than the data");
        return std::size_t(n);
    }
    bool done() const { return m_at == m_b.size(); }

private:
    std::span<const std::uint8_t> m_b;
    std::size_t m_at = 0;
};

void write_note(Writer& w, const zp::SaplingNote& n) {
    w.raw(n.d);
    w.raw(n.pk_d);
    w.num(n.value);
    w.num(n.lead_byte);
    w.raw(n.rseed);
}

zp::SaplingNote read_sapling_note(Reader& r) {
    zp::SaplingNote n;
    n.d = r.fixed<11>();
    n.pk_d = r.fixed<32>();
    n.value = r.num<std::uint64_t>();
    n.lead_byte = r.num<std::uint8_t>();
    n.rseed = r.fixed<32>();
    return n;
}

void write_note(Writer& w, const zp::OrchardNote& n) {
    w.raw(n.d);
    w.raw(n.pk_d);
    w.num(n.value);
    w.raw(n.rho.to_bytes());
    w.raw(n.rseed);
    w.num(n.lead_byte);
    w.num<std::uint8_t>(n.asset_base ? 1 : 0);
    if (n.asset_base)
        w.raw(*n.asset_base);
}

zp::OrchardNote read_orchard_note(Reader& r) {
    zp::OrchardNote n;
    n.d = r.fixed<11>();
    n.pk_d = r.fixed<32>();
    n.value = r.num<std::uint64_t>();
    const auto rho = zp::PallasBase::from_bytes(r.fixed<32>());
    if (!rho)
        Reader::fail("a rho that is no field element");
    n.rho = *rho;
    n.rseed = r.fixed<32>();
    n.lead_byte = r.num<std::uint8_t>();
    if (r.flag())
        n.asset_base = r.fixed<32>();
    return n;
}

void write_path(Writer& w, const Path& p) {
    for (const auto& node : p)
        w.raw(node);
}

Path read_path(Reader& r) {
    Path p{};
    for (auto& node : p)
        node = r.fixed<32>();
    return p;
}

void write_actions(Writer& w, const std::vector<ActionData>& actions) {
    w.num<std::uint64_t>(actions.size());
    for (const auto& a : actions) {
        write_note(w, a.spent);
        w.num<std::uint8_t>(a.dummy);
        w.raw(a.dummy_ask);
        w.num(a.scope);
        w.num(a.position);
        write_path(w, a.path);
        w.raw(a.alpha);
        w.raw(a.rcv);
        write_note(w, a.output);
    }
}

std::vector<ActionData> read_actions(Reader& r) {
    std::vector<ActionData> out(r.count(1200));
    for (auto& a : out) {
        a.spent = read_orchard_note(r);
        a.dummy = r.flag();
        a.dummy_ask = r.fixed<32>();
        a.scope = r.num<std::uint8_t>();
        a.position = r.num<std::uint32_t>();
        a.path = read_path(r);
        a.alpha = r.fixed<32>();
        a.rcv = r.fixed<32>();
        a.output = read_orchard_note(r);
    }
    return out;
}

} // namespace

Bytes encode_pczt(const Pczt& p) {
    Writer w;
    w.raw({reinterpret_cast<const std::uint8_t*>(kMagic), 6});
    w.num(kVersion);
    w.num(p.account);
    w.num(p.height);
    w.num<std::uint8_t>(p.is_signed);
    w.bytes(p.tx);
    w.num<std::uint64_t>(p.transparent_inputs.size());
    for (const auto& t : p.transparent_inputs) {
        w.num(t.value);
        w.bytes(t.script);
        w.num(t.taddress);
    }
    w.num<std::uint64_t>(p.sapling_spends.size());
    for (const auto& s : p.sapling_spends) {
        write_note(w, s.note);
        w.num(s.scope);
        w.num(s.position);
        write_path(w, s.path);
        w.raw(s.alpha);
        w.raw(s.rcv);
    }
    w.num<std::uint64_t>(p.sapling_outputs.size());
    for (const auto& o : p.sapling_outputs) {
        write_note(w, o.note);
        w.raw(o.rcv);
    }
    write_actions(w, p.orchard);
    write_actions(w, p.ironwood);
    w.num<std::uint64_t>(p.inputs.size());
    for (const auto& i : p.inputs) {
        w.num(i.pool);
        w.num(i.amount);
        w.text(i.address);
    }
    w.num<std::uint64_t>(p.outputs.size());
    for (const auto& o : p.outputs) {
        w.num(o.pool);
        w.num(o.amount);
        w.text(o.address);
        w.text(o.memo);
    }
    w.num(p.fee);
    return w.out;
}

Pczt decode_pczt(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    const auto magic = r.take(6);
    if (std::memcmp(magic.data(), kMagic, 6) != 0)
        Reader::fail("not a package of this engine");
    if (r.num<std::uint16_t>() != kVersion)
        Reader::fail("a version this engine does not read");
    Pczt p;
    p.account = r.num<std::uint32_t>();
    p.height = r.num<std::uint32_t>();
    p.is_signed = r.flag();
    p.tx = r.bytes();
    p.transparent_inputs.resize(r.count(20));
    for (auto& t : p.transparent_inputs) {
        t.value = r.num<std::uint64_t>();
        t.script = r.bytes();
        t.taddress = r.num<std::uint32_t>();
    }
    p.sapling_spends.resize(r.count(1100));
    for (auto& s : p.sapling_spends) {
        s.note = read_sapling_note(r);
        s.scope = r.num<std::uint8_t>();
        s.position = r.num<std::uint32_t>();
        s.path = read_path(r);
        s.alpha = r.fixed<32>();
        s.rcv = r.fixed<32>();
    }
    p.sapling_outputs.resize(r.count(116));
    for (auto& o : p.sapling_outputs) {
        o.note = read_sapling_note(r);
        o.rcv = r.fixed<32>();
    }
    p.orchard = read_actions(r);
    p.ironwood = read_actions(r);
    p.inputs.resize(r.count(17));
    for (auto& i : p.inputs) {
        i.pool = r.num<std::uint8_t>();
        i.amount = r.num<std::uint64_t>();
        i.address = r.text();
    }
    p.outputs.resize(r.count(25));
    for (auto& o : p.outputs) {
        o.pool = r.num<std::uint8_t>();
        o.amount = r.num<std::uint64_t>();
        o.address = r.text();
        o.memo = r.text();
    }
    p.fee = r.num<std::uint64_t>();
    if (!r.done())
        Reader::fail("bytes after the package");
    return p;
}

} // namespace zenvik::pay
