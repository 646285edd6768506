#include "network.h"

#include <cctype>

namespace zcash_trees {

namespace {

using Heights = Network::Heights;

// Overwinter to NU6 as published for each network; NU6.1 to NU6.3 fixed by the engine; no NU7 yet.
const Heights kMainHeights = {347500u,  419200u,  653600u,  903000u,  1046400u,    1687104u,
                              2726400u, 3146400u, 3364600u, 3428143u, std::nullopt};
const Heights kTestHeights = {207500u,  280000u,  584000u,  903800u,  1028500u,    1842420u,
                              2976000u, 3536500u, 4052000u, 4134000u, std::nullopt};

bool contains_zsa(std::string_view path) {
    std::string lower(path);
    for (auto& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("zsa") != std::string::npos;
}

} // namespace

Network Network::regtest(bool zsa) {
    Network n{Kind::Regtest, {}, zsa};
    for (std::size_t i = 0; i <= std::size_t(NetworkUpgrade::Nu6_2); ++i)
        n.heights[i] = 1;
    n.heights[std::size_t(NetworkUpgrade::Nu6_3)] = 250;
    return n;
}

Network Network::zsa_test() {
    Network n{Kind::ZsaTest, {}, true};
    for (std::size_t i = 0; i <= std::size_t(NetworkUpgrade::Nu6_2); ++i)
        n.heights[i] = 1;
    n.heights[std::size_t(NetworkUpgrade::Nu7)] = 1;
    return n;
}

Network Network::from_coin(std::uint32_t coin, std::string_view db_filepath) {
    switch (coin) {
    case 1:
        return test();
    case 2:
        return regtest(contains_zsa(db_filepath));
    case 3:
        return zsa_test();
    default:
        return main();
    }
}

std::optional<std::uint32_t> Network::activation_height(NetworkUpgrade upgrade) const {
    const auto i = std::size_t(upgrade);
    if (i >= kNetworkUpgradeCount)
        return std::nullopt;
    switch (kind) {
    case Kind::Main:
        return kMainHeights[i];
    case Kind::Test:
        return kTestHeights[i];
    default:
        return heights[i];
    }
}

NetworkType Network::network_type() const {
    switch (kind) {
    case Kind::Main:
        return NetworkType::Main;
    case Kind::Test:
        return NetworkType::Test;
    default:
        return NetworkType::Regtest;
    }
}

ConnectOptions get_connect_options(std::string_view path, const std::optional<std::string>& password) {
    ConnectOptions o;
    o.filename = std::string(path);
    o.create_if_missing = true;
    if (password) {
        std::string literal = "'";
        for (const char c : *password) {
            literal += c;
            if (c == '\'')
                literal += '\'';
        }
        literal += '\'';
        o.pragmas.emplace_back("key", literal);
    }
    return o;
}

} // namespace zcash_trees
