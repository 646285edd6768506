#include "unified.h"

#include "f4jumble.h"

#include <algorithm>

namespace zcash_protocol {

namespace {

constexpr std::uint64_t kMaxCompactValue = 0x2000000;
constexpr std::size_t kPadding = 16;
// The longest text whose data F4Jumble accepts: 8/5 characters a byte, plus prefix and checksum.
constexpr std::size_t kMaxTextLength = (kF4JumbleMaxLength * 8 + 4) / 5 + 64;

void put_compact(std::vector<std::uint8_t>& out, std::uint64_t v) {
    if (v < 0xfd) {
        out.push_back(static_cast<std::uint8_t>(v));
    } else if (v <= 0xffff) {
        out.push_back(0xfd);
        for (int i = 0; i < 2; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    } else {
        out.push_back(0xfe);
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// A compactSize in its shortest form, at most 0x2000000.
std::uint64_t read_compact(std::span<const std::uint8_t> in, std::size_t& at) {
    if (at >= in.size())
        throw AddressError("a unified item is cut short");
    const std::uint8_t first = in[at++];
    std::size_t n = 0;
    std::uint64_t least = 0;
    if (first < 0xfd)
        return first;
    if (first == 0xfd) {
        n = 2;
        least = 0xfd;
    } else if (first == 0xfe) {
        n = 4;
        least = 0x10000;
    } else {
        n = 8;
        least = 0x100000000ull;
    }
    if (in.size() - at < n)
        throw AddressError("a unified item is cut short");
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
        v |= std::uint64_t(in[at + i]) << (8 * i);
    at += n;
    if (v < least)
        throw AddressError("a unified item has a size in more bytes than needed");
    if (v > kMaxCompactValue)
        throw AddressError("a unified item has a typecode or length above the limit");
    return v;
}

std::array<std::uint8_t, kPadding> padding_of(std::string_view hrp) {
    std::array<std::uint8_t, kPadding> p{};
    if (hrp.size() > kPadding)
        throw AddressError("prefix too long for a unified text");
    std::copy(hrp.begin(), hrp.end(), p.begin());
    return p;
}

bool is_must_understand_metadata(std::uint32_t typecode) {
    return typecode >= 0xE0 && typecode <= 0xFC;
}

// Collects the items of a value in ascending typecode order and refuses a typecode given twice.
class ItemList {
public:
    void add(std::uint32_t typecode, std::vector<std::uint8_t> data) {
        m_items.items.push_back({typecode, std::move(data)});
    }
    void add_unknown(const std::vector<UnknownItem>& unknown) {
        for (const auto& u : unknown)
            m_items.items.push_back(u);
    }
    UnifiedItems sorted() {
        auto& v = m_items.items;
        std::stable_sort(v.begin(), v.end(),
                         [](const auto& a, const auto& b) { return a.typecode < b.typecode; });
        for (std::size_t i = 1; i < v.size(); ++i)
            if (v[i].typecode == v[i - 1].typecode)
                throw AddressError("a typecode appears twice");
        return m_items;
    }

private:
    UnifiedItems m_items;
};

template <std::size_t N> std::vector<std::uint8_t> vec(const std::array<std::uint8_t, N>& a) {
    return {a.begin(), a.end()};
}

template <class F> auto item(F&& f, const char* what) {
    try {
        return f();
    } catch (const KeyError& e) {
        throw AddressError(std::string("invalid ") + what + ": " + e.what());
    }
}

void check_size(const UnknownItem& i, std::size_t n, const char* what) {
    if (i.data.size() != n)
        throw AddressError(std::string("invalid ") + what + ": wrong length");
}

} // namespace

UnifiedItems decode_unified_items(std::string_view text, std::string_view hrp) {
    const auto d = decode_bech32_text(text, kMaxTextLength);
    if (d.hrp != hrp)
        throw AddressError("prefix \"" + d.hrp + "\" where \"" + std::string(hrp) + "\" was expected");
    if (!d.bech32m)
        throw AddressError("a unified text uses Bech32m");
    const auto raw = f4jumble_inv(d.data);
    if (!raw)
        throw AddressError("a unified text of the wrong length");
    const auto pad = padding_of(hrp);
    if (!std::equal(pad.begin(), pad.end(), raw->end() - kPadding))
        throw AddressError("a unified text whose padding does not match its prefix");
    const std::span<const std::uint8_t> body(raw->data(), raw->size() - kPadding);
    UnifiedItems out;
    std::size_t at = 0;
    while (at < body.size()) {
        const auto typecode = read_compact(body, at);
        const auto length = read_compact(body, at);
        if (body.size() - at < length)
            throw AddressError("a unified item is longer than what is left");
        if (!out.items.empty() && typecode <= out.items.back().typecode)
            throw AddressError(typecode == out.items.back().typecode ? "a typecode appears twice"
                                                                     : "unified items out of typecode order");
        out.items.push_back({static_cast<std::uint32_t>(typecode),
                             {body.begin() + static_cast<std::ptrdiff_t>(at),
                              body.begin() + static_cast<std::ptrdiff_t>(at + length)}});
        at += length;
    }
    if (out.items.empty())
        throw AddressError("a unified text with no items");
    return out;
}

std::string encode_unified_items(const UnifiedItems& items, std::string_view hrp) {
    std::vector<std::uint8_t> raw;
    for (const auto& i : items.items) {
        put_compact(raw, i.typecode);
        put_compact(raw, i.data.size());
        raw.insert(raw.end(), i.data.begin(), i.data.end());
    }
    const auto pad = padding_of(hrp);
    raw.insert(raw.end(), pad.begin(), pad.end());
    const auto jumbled = f4jumble(raw);
    if (!jumbled)
        throw AddressError("too much data for a unified text");
    return encode_bech32_text(hrp, *jumbled, true);
}

// ---------------------------------------------------------------------------------------------------------

std::string UnifiedAddress::encode(NetworkType network) const {
    if (!sapling && !orchard)
        throw AddressError("a unified address needs a shielded receiver");
    ItemList list;
    if (transparent)
        list.add(transparent->kind == TransparentAddress::Kind::P2pkh ? 0 : 1, vec(transparent->hash));
    if (sapling)
        list.add(2, vec(sapling->to_bytes()));
    if (orchard)
        list.add(3, vec(orchard->to_bytes()));
    for (const auto& u : unknown)
        if (u.typecode <= 3)
            throw AddressError("an unknown item with a known typecode");
    list.add_unknown(unknown);
    return encode_unified_items(list.sorted(), network_constants(network).hrp_unified_address);
}

UnifiedAddress UnifiedAddress::decode(std::string_view text, NetworkType network) {
    const auto items = decode_unified_items(text, network_constants(network).hrp_unified_address);
    UnifiedAddress a;
    for (const auto& i : items.items) {
        switch (i.typecode) {
        case 0:
        case 1: {
            if (a.transparent)
                throw AddressError("a unified address with both P2PKH and P2SH receivers");
            check_size(i, 20, "transparent receiver");
            TransparentAddress t;
            t.kind = i.typecode == 0 ? TransparentAddress::Kind::P2pkh : TransparentAddress::Kind::P2sh;
            std::copy(i.data.begin(), i.data.end(), t.hash.begin());
            a.transparent = t;
            break;
        }
        case 2:
            a.sapling = item([&] { return SaplingPaymentAddress::from_bytes(i.data); }, "Sapling receiver");
            break;
        case 3:
            a.orchard = item([&] { return OrchardPaymentAddress::from_bytes(i.data); }, "Orchard receiver");
            break;
        default:
            if (is_must_understand_metadata(i.typecode))
                throw AddressError("a unified address with metadata this wallet does not understand");
            a.unknown.push_back(i);
        }
    }
    if (!a.sapling && !a.orchard)
        throw AddressError("a unified address needs a shielded receiver");
    return a;
}

namespace {

// Full and incoming viewing keys share their layout: a transparent, a Sapling and an Orchard key.
template <class K> std::string encode_viewing_key(const K& k, std::string_view hrp) {
    if (!k.sapling && !k.orchard)
        throw AddressError("a unified viewing key needs a shielded key");
    ItemList list;
    if (k.transparent)
        list.add(0, vec(k.transparent->to_bytes()));
    if (k.sapling)
        list.add(2, vec(k.sapling->to_bytes()));
    if (k.orchard)
        list.add(3, vec(k.orchard->to_bytes()));
    for (const auto& u : k.unknown)
        if (u.typecode == 0 || u.typecode == 2 || u.typecode == 3)
            throw AddressError("an unknown item with a known typecode");
    list.add_unknown(k.unknown);
    return encode_unified_items(list.sorted(), hrp);
}

template <class K> K decode_viewing_key(std::string_view text, std::string_view hrp) {
    using Sapling = typename decltype(K::sapling)::value_type;
    using Orchard = typename decltype(K::orchard)::value_type;
    const auto items = decode_unified_items(text, hrp);
    K k;
    for (const auto& i : items.items) {
        switch (i.typecode) {
        case 0:
            k.transparent = item([&] { return TransparentKey::from_bytes(i.data); }, "transparent key");
            break;
        case 2:
            k.sapling = item([&] { return Sapling::from_bytes(i.data); }, "Sapling key");
            break;
        case 3:
            k.orchard = item([&] { return Orchard::from_bytes(i.data); }, "Orchard key");
            break;
        default:
            // P2SH viewing items have no meaning in this revision: kept as unknown.
            if (is_must_understand_metadata(i.typecode))
                throw AddressError("a unified viewing key with metadata this wallet does not understand");
            k.unknown.push_back(i);
        }
    }
    if (!k.sapling && !k.orchard)
        throw AddressError("a unified viewing key needs a shielded key");
    return k;
}

} // namespace

std::string UnifiedIncomingViewingKey::encode(NetworkType network) const {
    return encode_viewing_key(*this, network_constants(network).hrp_unified_incoming_viewing_key);
}

UnifiedIncomingViewingKey UnifiedIncomingViewingKey::decode(std::string_view text, NetworkType network) {
    return decode_viewing_key<UnifiedIncomingViewingKey>(
        text, network_constants(network).hrp_unified_incoming_viewing_key);
}

std::optional<UnifiedAddress> UnifiedIncomingViewingKey::address(const DiversifierIndex& j) const {
    UnifiedAddress a;
    if (transparent) {
        const auto index = diversifier_index_value(j);
        if (!index || *index >= kHardenedIndex)
            return std::nullopt;
        a.transparent =
            TransparentAddress{TransparentAddress::Kind::P2pkh,
                               transparent_receiver(*transparent, static_cast<std::uint32_t>(*index))};
    }
    if (sapling) {
        a.sapling = sapling->address(j);
        if (!a.sapling)
            return std::nullopt;
    }
    if (orchard)
        a.orchard = orchard->address(j);
    return a;
}

std::string UnifiedFullViewingKey::encode(NetworkType network) const {
    return encode_viewing_key(*this, network_constants(network).hrp_unified_full_viewing_key);
}

UnifiedFullViewingKey UnifiedFullViewingKey::decode(std::string_view text, NetworkType network) {
    return decode_viewing_key<UnifiedFullViewingKey>(text,
                                                     network_constants(network).hrp_unified_full_viewing_key);
}

UnifiedIncomingViewingKey UnifiedFullViewingKey::to_uivk() const {
    UnifiedIncomingViewingKey k;
    if (transparent)
        k.transparent = transparent->derive_child(0);
    if (sapling)
        k.sapling = sapling->to_ivk();
    if (orchard)
        k.orchard = orchard->to_ivk();
    return k;
}

} // namespace zcash_protocol
