#pragma once
// The consensus parameters of the four kinds of Zcash network the engine works on, and the connect options of
// an engine database file.

#include "zcash_protocol/consensus.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zcash_trees {

using zcash_protocol::kNetworkUpgradeCount;
using zcash_protocol::network_constants;
using zcash_protocol::NetworkConstants;
using zcash_protocol::NetworkType;
using zcash_protocol::NetworkUpgrade;

// A plain value, copied freely; also usable through a reference to the protocol code's parameters.
struct Network : zcash_protocol::ConsensusParameters {
    enum class Kind : std::uint32_t { Main = 0, Test = 1, Regtest = 2, ZsaTest = 3 };
    using Heights = std::array<std::optional<std::uint32_t>, kNetworkUpgradeCount>;

    Kind kind = Kind::Main;
    // Used by the two local kinds only; the public networks have fixed heights.
    Heights heights{};
    bool zsa = false;

    Network() = default;
    Network(Kind k, const Heights& h, bool assets) : kind(k), heights(h), zsa(assets) {}

    static Network main() { return Network{}; }
    static Network test() { return Network{Kind::Test, {}, false}; }
    // Everything up to NU6.2 at 1, NU6.3 at 250, no NU7.
    static Network regtest(bool zsa);
    // Everything up to NU6.2 at 1, no NU6.3, NU7 at 1, assets enabled.
    static Network zsa_test();
    // The network of an engine context: its network number and database file path ("zsa" anywhere in the
    // lower-cased path enables assets on the regression-test network). Other numbers give the main network.
    static Network from_coin(std::uint32_t coin, std::string_view db_filepath);

    std::optional<std::uint32_t> activation_height(NetworkUpgrade upgrade) const override;
    NetworkType network_type() const override;

    bool operator==(const Network& o) const { return kind == o.kind && heights == o.heights && zsa == o.zsa; }
};

// What the SQL layer needs to open an engine database; everything not named keeps the layer's default.
struct ConnectOptions {
    std::string filename;
    bool create_if_missing = false;
    // Pragmas applied in order right after opening; "key" first when the file is encrypted.
    std::vector<std::pair<std::string, std::string>> pragmas;
};

// A password, even an empty one, becomes the "key" pragma as an SQL string literal with its quotes doubled;
// no password leaves the file a plain SQLite file.
ConnectOptions get_connect_options(std::string_view path, const std::optional<std::string>& password);

} // namespace zcash_trees
