// Note plaintexts, ciphertexts and signatures from outside (compact blocks, full transactions): parsing,
// trial decryption, output recovery and signature verification take any bytes of any length without reading
// past them, and what they accept is consistent (a decrypted note commits to the commitment given).

#include "zcash_protocol/note_encryption.h"
#include "zcash_protocol/reddsa.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

using namespace zcash_protocol;

std::span<const std::uint8_t> take(std::span<const std::uint8_t>& in, std::size_t n) {
    const std::size_t k = std::min(n, in.size());
    auto out = in.first(k);
    in = in.subspan(k);
    return out;
}

Bytes32 bytes32(const char* hex) {
    Bytes32 out{};
    for (int i = 0; i < 32; ++i) {
        auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
        out[i] = std::uint8_t(nibble(hex[2 * i]) * 16 + nibble(hex[2 * i + 1]));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    std::span<const std::uint8_t> in(data + 1, size - 1);
    const auto e = Zip212(data[0] % 3);
    // The keys of the first published note-encryption cases, so that the seeds (those cases) decrypt and the
    // fuzzer mutates plaintexts that get past the key agreement.
    static const PallasScalar orchard_ivk =
        *PallasScalar::from_bytes(bytes32("43106de9a7ec54dd36dfa70bdbd9072dbddab5e066aaeffcf9bba320d4fff712"));
    static const Bytes32 orchard_ovk = bytes32("5d7a8f739a2d9e945b0ce152a8049e294c4d6e66b164939daffa2ef6ee692148");
    static const JubjubScalar sapling_ivk =
        *JubjubScalar::from_bytes(bytes32("b70b7cd0ed03cbdfd7ada9502ee245b13e569d54a5719d2daa0f5f1451479204"));
    static const Bytes32 sapling_ovk = bytes32("98d16913d99b04177caba44f6e4d224e03b5ac031d7ce45e865138e1b996d63b");
    switch ((data[0] / 3) % 6) {
    case 0:
        if (const auto p = parse_note_plaintext(in); p && encode_note_plaintext(*p).size() < 52)
            std::abort();
        break;
    case 1: {
        const auto rho = take(in, 32), ek = take(in, 32), cmx = take(in, 32);
        if (const auto n = orchard_decrypt_compact(orchard_ivk, e, rho, ek, cmx, in)) {
            const auto c = orchard_cmx(*n);
            if (!c || !std::equal(c->begin(), c->end(), cmx.begin(), cmx.end()))
                std::abort();
        }
        break;
    }
    case 2: {
        const auto epk = take(in, 32), cmu = take(in, 32);
        if (const auto n = sapling_decrypt_compact(sapling_ivk, e, epk, cmu, in)) {
            const auto c = sapling_cmu(*n);
            if (!c || !std::equal(c->begin(), c->end(), cmu.begin(), cmu.end()))
                std::abort();
        }
        break;
    }
    case 3: {
        const auto rho = take(in, 32), ek = take(in, 32), cmx = take(in, 32), cv = take(in, 32);
        const auto out = take(in, kOutCiphertextSize);
        (void)orchard_decrypt_note(orchard_ivk, e, rho, ek, cmx, in);
        (void)orchard_recover_output(orchard_ovk, e, rho, cv, cmx, ek, in, out);
        break;
    }
    case 4: {
        const auto epk = take(in, 32), cmu = take(in, 32), cv = take(in, 32);
        const auto out = take(in, kOutCiphertextSize);
        (void)sapling_decrypt_note(sapling_ivk, e, epk, cmu, in);
        (void)sapling_recover_output(sapling_ovk, e, cv, cmu, epk, in, out);
        break;
    }
    default: {
        const auto vk = take(in, 32), sig = take(in, 64);
        const auto kind = data[0] & 1 ? SigKind::SpendAuth : SigKind::Binding;
        (void)redjubjub::verify(kind, vk, in, sig);
        (void)redpallas::verify(kind, vk, in, sig);
        break;
    }
    }
    return 0;
}
