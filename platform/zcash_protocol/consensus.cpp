#include "consensus.h"

namespace zcash_protocol {

namespace {

const NetworkConstants kMain = {133,          "secret-extended-key-main",
                                "zxviews",    "zs",
                                {0x1c, 0xb8}, {0x1c, 0xbd},
                                {0x16, 0x9a}, "tex",
                                "u",          "uview",
                                "uivk"};
const NetworkConstants kTest = {1,
                                "secret-extended-key-test",
                                "zxviewtestsapling",
                                "ztestsapling",
                                {0x1d, 0x25},
                                {0x1c, 0xba},
                                {0x16, 0xb6},
                                "textest",
                                "utest",
                                "uviewtest",
                                "uivktest"};
const NetworkConstants kRegtest = {1,
                                   "secret-extended-key-regtest",
                                   "zxviewregtestsapling",
                                   "zregtestsapling",
                                   {0x1d, 0x25},
                                   {0x1c, 0xba},
                                   {0x16, 0xb6},
                                   "texregtest",
                                   "uregtest",
                                   "uviewregtest",
                                   "uivkregtest"};

// In NetworkUpgrade order. NU6.2 and NU7: ours, until their deployments publish ids.
constexpr std::array<std::uint32_t, kNetworkUpgradeCount> kBranchIds = {
    0x5ba81b19, // Overwinter
    0x76b809bb, // Sapling
    0x2bb40e60, // Blossom
    0xf5b9230b, // Heartwood
    0xe9ff75a6, // Canopy
    0xc2d6d0b4, // NU5
    0xc8e71055, // NU6
    0x4dec4df0, // NU6.1
    0x7a6c2e01, // NU6.2 (ours)
    0x37a5165b, // NU6.3
    0x7a6c2e07, // NU7 (ours)
};

} // namespace

std::uint32_t branch_id(NetworkUpgrade upgrade) {
    return kBranchIds.at(static_cast<std::size_t>(upgrade));
}

std::optional<NetworkUpgrade> upgrade_of_branch(std::uint32_t id) {
    for (std::size_t i = 0; i < kBranchIds.size(); ++i)
        if (kBranchIds[i] == id)
            return static_cast<NetworkUpgrade>(i);
    return std::nullopt;
}

std::uint32_t ConsensusParameters::consensus_branch_id(std::uint32_t height) const {
    // Heights of later upgrades are not assumed to be above earlier ones: the last active one in order wins,
    // as upgrades activate in this order on every network.
    for (std::size_t i = kNetworkUpgradeCount; i-- > 0;)
        if (is_nu_active(static_cast<NetworkUpgrade>(i), height))
            return kBranchIds[i];
    return kSproutBranchId;
}

const NetworkConstants& network_constants(NetworkType type) {
    switch (type) {
    case NetworkType::Main:
        return kMain;
    case NetworkType::Test:
        return kTest;
    default:
        return kRegtest;
    }
}

} // namespace zcash_protocol
