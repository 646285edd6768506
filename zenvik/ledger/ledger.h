#pragma once
// The Ledger device interface and the software derivation of a Ledger's Sapling seed. No transport to a
// device exists in this build: the one implementation answers every device request with "not implemented".

#include "bridge/sink.h"
#include "bridge_records.h"
#include "db/sqlite.h"
#include "key/key.h"

#include "qvcommon/bytes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zenvik::ledger {

namespace error {
// What a device implementation reports; what() is the text the user sees.
class Error : public bridge::EngineError {
public:
    using bridge::EngineError::EngineError;
    static Error Device(const std::string& message, std::uint16_t code);
    static Error NoDevice();
    static Error Instruction(std::uint16_t status, std::uint8_t instruction);
    static Error Protocol(const std::string& text);
    static Error TooComplex();
    static Error OrchardNotSupported();
    static Error InvalidOutput();
    static Error Io(const std::exception& cause);
    static Error Other(const std::exception& cause);
};
} // namespace error

struct TransparentAddressReply {
    Blob pk;
    std::string address;
};

class HWAPI {
public:
    virtual ~HWAPI() = default;
    // ak || nk || ovk of the account's Sapling key.
    virtual std::array<std::uint8_t, 96> get_hw_fvk(const zcash_trees::Network& network,
                                                    std::uint32_t aindex) = 0;
    virtual std::string get_hw_sapling_address(const zcash_trees::Network& network, std::uint32_t aindex) = 0;
    virtual TransparentAddressReply get_hw_transparent_address(const zcash_trees::Network& network,
                                                               std::uint32_t aindex, std::uint32_t scope,
                                                               std::uint32_t dindex) = 0;
    // The index found from `dindex` on, and the Sapling address there.
    virtual std::pair<std::uint32_t, std::string>
    get_hw_next_diversifier_address(const zcash_trees::Network& network, std::uint32_t aindex,
                                    std::uint32_t dindex) = 0;
    virtual std::string show_sapling_address(const zcash_trees::Network& network, db::Connection& c,
                                             std::uint32_t account) = 0;
    virtual std::string show_transparent_address(const zcash_trees::Network& network, db::Connection& c,
                                                 std::uint32_t account) = 0;
    virtual void sign_ledger_transaction(bridge::Sink<std::string>& sink, const wire::PcztPackage& package,
                                         const wire::Coin& coin) = 0;
};

// Every request fails at once with "not implemented" and touches nothing.
class mock final : public HWAPI {
public:
    std::array<std::uint8_t, 96> get_hw_fvk(const zcash_trees::Network&, std::uint32_t) override;
    std::string get_hw_sapling_address(const zcash_trees::Network&, std::uint32_t) override;
    TransparentAddressReply get_hw_transparent_address(const zcash_trees::Network&, std::uint32_t,
                                                       std::uint32_t, std::uint32_t) override;
    std::pair<std::uint32_t, std::string>
    get_hw_next_diversifier_address(const zcash_trees::Network&, std::uint32_t, std::uint32_t) override;
    std::string show_sapling_address(const zcash_trees::Network&, db::Connection&, std::uint32_t) override;
    std::string show_transparent_address(const zcash_trees::Network&, db::Connection&,
                                         std::uint32_t) override;
    void sign_ledger_transaction(bridge::Sink<std::string>&, const wire::PcztPackage&,
                                 const wire::Coin&) override;
};

// The device interface for an account: the account's hw value must be readable (its error otherwise).
std::unique_ptr<HWAPI> get_ledger(db::Connection& c, std::uint32_t account);

} // namespace zenvik::ledger

namespace zenvik::recover {

// BIP32-Ed25519 node: kL (little-endian scalar), kR, chain code. Key material: wiped when it goes.
struct Node {
    std::array<std::uint8_t, 32> kl{};
    std::array<std::uint8_t, 32> kr{};
    std::array<std::uint8_t, 32> c{};
    ~Node() {
        qvcommon::secureWipe(kl.data(), kl.size());
        qvcommon::secureWipe(kr.data(), kr.size());
        qvcommon::secureWipe(c.data(), c.size());
    }
};

Node ledger_derivation_from_seed(std::span<const std::uint8_t> seed);
// Every index must be hardened; "Hardened-only derivation" otherwise.
Node derive_hardened_ed25519(const Node& node, std::span<const std::uint32_t> path);
std::array<std::uint8_t, 32> derive_ed25519_private_key(std::span<const std::uint8_t> seed,
                                                        std::span<const std::uint32_t> path);
// out = a + b modulo 2^256, little-endian; out may alias a or b.
void add_scalar_inplace(std::span<std::uint8_t, 32> out, std::span<const std::uint8_t, 32> a,
                        std::span<const std::uint8_t, 32> b);

} // namespace zenvik::recover
