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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    std::span<const std::uint8_t> in(data + 1, size - 1);
    const auto e = Zip212(data[0] % 3);
    static const PallasScalar orchard_ivk = PallasScalar::from_u64(0x1234567);
    static const JubjubScalar sapling_ivk = JubjubScalar::from_u64(0x7654321);
    static const Bytes32 ovk{};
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
        (void)orchard_recover_output(ovk, e, rho, cv, cmx, ek, in, out);
        break;
    }
    case 4: {
        const auto epk = take(in, 32), cmu = take(in, 32), cv = take(in, 32);
        const auto out = take(in, kOutCiphertextSize);
        (void)sapling_decrypt_note(sapling_ivk, e, epk, cmu, in);
        (void)sapling_recover_output(ovk, e, cv, cmu, epk, in, out);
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
