#pragma once
// The consensus parameters of the four kinds of Zcash network the engine works on, and the connect options of
// an engine database file.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zcash_trees {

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

struct Network {
    enum class Kind : std::uint32_t { Main = 0, Test = 1, Regtest = 2, ZsaTest = 3 };

    Kind kind = Kind::Main;
    // Used by the two local kinds only; the public networks have fixed heights.
    std::array<std::optional<std::uint32_t>, kNetworkUpgradeCount> heights{};
    bool zsa = false;

    static Network main() { return Network{}; }
    static Network test() { return Network{Kind::Test, {}, false}; }
    // Everything up to NU6.2 at 1, NU6.3 at 250, no NU7.
    static Network regtest(bool zsa);
    // Everything up to NU6.2 at 1, no NU6.3, NU7 at 1, assets enabled.
    static Network zsa_test();
    // The network of an engine context: its network number and database file path ("zsa" anywhere in the
    // lower-cased path enables assets on the regression-test network). Other numbers give the main network.
    static Network from_coin(std::uint32_t coin, std::string_view db_filepath);

    std::optional<std::uint32_t> activation_height(NetworkUpgrade upgrade) const;
    bool is_nu_active(NetworkUpgrade upgrade, std::uint32_t height) const;
    NetworkType network_type() const;
    const NetworkConstants& constants() const;

    bool operator==(const Network&) const = default;
};

const NetworkConstants& network_constants(NetworkType type);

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
