#pragma once
// Stands in for the Zcash protocol libraries (fields, curves, hashes); creates no proofs.
//
// What the protocol code asks of a network: the activation height of each network upgrade, and the network
// type with the key and address prefixes that follow it. The engine's network record answers these.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zcash_protocol {

// Numbered in activation order; the number is how an upgrade is named in queries.
enum class NetworkUpgrade : std::uint8_t {
    Overwinter = 0,
    Sapling = 1,
    Blossom = 2,
    Heartwood = 3,
    Canopy = 4,
    Nu5 = 5,
    Nu6 = 6,
    Nu6_1 = 7,
    Nu6_2 = 8,
    Nu6_3 = 9,
    Nu7 = 10,
};
inline constexpr std::size_t kNetworkUpgradeCount = 11;

enum class NetworkType : std::uint8_t { Main, Test, Regtest };

// The constants that follow the network type: key and address prefixes and the coin type.
struct NetworkConstants {
    std::uint32_t coin_type;
    std::string_view hrp_sapling_extended_spending_key;
    std::string_view hrp_sapling_extended_full_viewing_key;
    std::string_view hrp_sapling_payment_address;
    std::array<std::uint8_t, 2> b58_pubkey_address_prefix;
    std::array<std::uint8_t, 2> b58_script_address_prefix;
    std::array<std::uint8_t, 2> b58_sprout_address_prefix;
    std::string_view hrp_tex_address;
    std::string_view hrp_unified_address;
    std::string_view hrp_unified_full_viewing_key;
    std::string_view hrp_unified_incoming_viewing_key;
};

const NetworkConstants& network_constants(NetworkType type);

// The consensus branch id an upgrade starts; 0 is the branch before Overwinter. NU6.2 and NU7 have no
// published id, so theirs are constants of our own (one table in consensus.cpp).
inline constexpr std::uint32_t kSproutBranchId = 0;
std::uint32_t branch_id(NetworkUpgrade upgrade);
// The network upgrade whose branch id this is, if any.
std::optional<NetworkUpgrade> upgrade_of_branch(std::uint32_t branch_id);

class ConsensusParameters {
public:
    virtual ~ConsensusParameters() = default;

    // None: the upgrade never activates on this network.
    virtual std::optional<std::uint32_t> activation_height(NetworkUpgrade upgrade) const = 0;
    virtual NetworkType network_type() const = 0;

    // Active from its activation height on.
    bool is_nu_active(NetworkUpgrade upgrade, std::uint32_t height) const {
        const auto h = activation_height(upgrade);
        return h && height >= *h;
    }
    const NetworkConstants& constants() const { return network_constants(network_type()); }

    // The branch id of the latest upgrade active at `height`, or the Sprout branch before all of them.
    std::uint32_t consensus_branch_id(std::uint32_t height) const;
};

} // namespace zcash_protocol
