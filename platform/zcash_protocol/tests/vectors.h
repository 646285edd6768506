#pragma once
// The published Zcash vectors copied into tests/fixtures/zcash: each file's cases as rows of named fields.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace zcash_protocol::test {

using Row = std::map<std::string, nlohmann::json>;

inline std::vector<Row> load_vectors(const std::string& name) {
    std::ifstream in(std::string(QV_ZCASH_FIXTURES) + "/" + name + ".json");
    EXPECT_TRUE(in.good()) << name;
    const nlohmann::json all = nlohmann::json::parse(in);
    std::vector<std::string> fields;
    const std::string header = all.at(1).at(0).get<std::string>();
    for (std::size_t start = 0;;) {
        const auto comma = header.find(", ", start);
        fields.push_back(header.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 2;
    }
    std::vector<Row> rows;
    for (std::size_t i = 2; i < all.size(); ++i) {
        Row row;
        for (std::size_t f = 0; f < fields.size(); ++f)
            row[fields[f]] = all[i].at(f);
        rows.push_back(row);
    }
    EXPECT_FALSE(rows.empty()) << name;
    return rows;
}

inline std::vector<std::uint8_t> unhex(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline std::array<std::uint8_t, 32> unhex32(const std::string& hex) {
    const auto v = unhex(hex);
    EXPECT_EQ(v.size(), 32u) << hex;
    std::array<std::uint8_t, 32> out{};
    std::copy_n(v.begin(), std::min<std::size_t>(32, v.size()), out.begin());
    return out;
}

inline std::string hex(std::span<const std::uint8_t> bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// A uniformly random element of a field, from 64 random bytes.
template <class F> F random_element(std::mt19937_64& rng) {
    std::array<std::uint8_t, 64> wide{};
    for (auto& b : wide)
        b = std::uint8_t(rng());
    return F::from_bytes_wide(wide);
}

} // namespace zcash_protocol::test
