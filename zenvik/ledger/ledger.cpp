#include "ledger/ledger.h"

#include "db/keys.h"

#include "qvcommon/bytes.h"
#include "qvcommon/hash.h"

namespace zenvik::ledger {

namespace error {
Error Error::Device(const std::string& message, std::uint16_t code) {
    return Error("Ledger Error " + std::to_string(code) + ": " + message);
}
Error Error::NoDevice() {
    return Error("No Device Found. Is it connected and unlocked?");
}
Error Error::Instruction(std::uint16_t status, std::uint8_t instruction) {
    return Error("Error Executing Instruction " + std::to_string(instruction) + ": " +
                 std::to_string(status));
}
Error Error::Protocol(const std::string& text) {
    return Error("Protocol Error: " + text);
}
Error Error::TooComplex() {
    return Error("Transaction Too Complex, check the number of inputs/outputs");
}
Error Error::OrchardNotSupported() {
    return Error("Transaction has Orchard actions. Orchard is not supported");
}
Error Error::InvalidOutput() {
    return Error("Invalid Output");
}
Error Error::Io(const std::exception& cause) {
    return Error(cause.what());
}
Error Error::Other(const std::exception& cause) {
    return Error(cause.what());
}
} // namespace error

namespace {
[[noreturn]] void not_implemented() {
    throw bridge::EngineError("not implemented");
}
} // namespace

std::array<std::uint8_t, 96> mock::get_hw_fvk(const zcash_trees::Network&, std::uint32_t) {
    not_implemented();
}
std::string mock::get_hw_sapling_address(const zcash_trees::Network&, std::uint32_t) {
    not_implemented();
}
TransparentAddressReply mock::get_hw_transparent_address(const zcash_trees::Network&, std::uint32_t,
                                                         std::uint32_t, std::uint32_t) {
    not_implemented();
}
std::pair<std::uint32_t, std::string> mock::get_hw_next_diversifier_address(const zcash_trees::Network&,
                                                                            std::uint32_t, std::uint32_t) {
    not_implemented();
}
std::string mock::show_sapling_address(const zcash_trees::Network&, db::Connection&, std::uint32_t) {
    not_implemented();
}
std::string mock::show_transparent_address(const zcash_trees::Network&, db::Connection&, std::uint32_t) {
    not_implemented();
}
void mock::sign_ledger_transaction(bridge::Sink<std::string>&, const wire::PcztPackage&, const wire::Coin&) {
    not_implemented();
}

std::unique_ptr<HWAPI> get_ledger(db::Connection& c, std::uint32_t account) {
    db::get_account_hw(c, account);
    return std::make_unique<mock>();
}

} // namespace zenvik::ledger

namespace zenvik::recover {

namespace {
const std::string_view kSeedKey = "ed25519 seed";

qvcommon::Hash512 hmac512(qvcommon::ByteView key, qvcommon::ByteView data) {
    return qvcommon::hmacSha512(key, data);
}

// Wipes what it holds when it goes: the derivation's intermediate values are key material.
struct Scratch {
    std::vector<std::uint8_t> data;
    ~Scratch() { qvcommon::secureWipe(data.data(), data.size()); }
};
} // namespace

void add_scalar_inplace(std::span<std::uint8_t, 32> out, std::span<const std::uint8_t, 32> a,
                        std::span<const std::uint8_t, 32> b) {
    unsigned carry = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        const unsigned sum = unsigned(a[i]) + unsigned(b[i]) + carry;
        out[i] = std::uint8_t(sum);
        carry = sum >> 8;
    }
}

Node ledger_derivation_from_seed(std::span<const std::uint8_t> seed) {
    const auto key = qvcommon::view(kSeedKey);
    Node n;
    Scratch one;
    one.data.push_back(0x01);
    one.data.insert(one.data.end(), seed.begin(), seed.end());
    const auto c = qvcommon::hmacSha256(key, one.data);
    std::copy(c.begin(), c.end(), n.c.begin());
    auto i = hmac512(key, seed);
    while (i[31] & 0x20)
        i = hmac512(key, i);
    std::copy(i.begin(), i.begin() + 32, n.kl.begin());
    std::copy(i.begin() + 32, i.end(), n.kr.begin());
    qvcommon::secureWipe(i.data(), i.size());
    n.kl[0] &= 0xF8;
    n.kl[31] = std::uint8_t((n.kl[31] & 0x3F) | 0x40);
    return n;
}

Node derive_hardened_ed25519(const Node& node, std::span<const std::uint32_t> path) {
    Node n = node;
    for (const std::uint32_t index : path) {
        if (index < 0x80000000u)
            throw bridge::EngineError("Hardened-only derivation");
        Scratch data;
        data.data.reserve(69);
        data.data.push_back(0x00);
        data.data.insert(data.data.end(), n.kl.begin(), n.kl.end());
        data.data.insert(data.data.end(), n.kr.begin(), n.kr.end());
        for (int b = 0; b < 4; ++b)
            data.data.push_back(std::uint8_t(index >> (8 * b)));
        auto z = hmac512(n.c, data.data);
        data.data[0] = 0x01;
        auto cc = hmac512(n.c, data.data);

        std::array<std::uint8_t, 32> zl{};
        std::copy(z.begin(), z.begin() + 28, zl.begin());
        for (int k = 0; k < 3; ++k)
            add_scalar_inplace(zl, zl, zl);
        Node child;
        add_scalar_inplace(child.kl, zl, n.kl);
        std::array<std::uint8_t, 32> zr{};
        std::copy(z.begin() + 32, z.end(), zr.begin());
        add_scalar_inplace(child.kr, zr, n.kr);
        std::copy(cc.begin() + 32, cc.end(), child.c.begin());
        qvcommon::secureWipe(z.data(), z.size());
        qvcommon::secureWipe(cc.data(), cc.size());
        qvcommon::secureWipe(zl.data(), zl.size());
        qvcommon::secureWipe(zr.data(), zr.size());
        n = child;
    }
    return n;
}

std::array<std::uint8_t, 32> derive_ed25519_private_key(std::span<const std::uint8_t> seed,
                                                        std::span<const std::uint32_t> path) {
    const Node root = ledger_derivation_from_seed(seed);
    return derive_hardened_ed25519(root, path).kl;
}

} // namespace zenvik::recover
