#include "polyseed/polyseed.h"

#include <qvcommon/encoding.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>

namespace ps = qvcommon::polyseed;
using nlohmann::json;

namespace {

const json& vectors() {
    static const json data = [] {
        std::ifstream in(QV_POLYSEED_VECTORS);
        return json::parse(in);
    }();
    return data;
}

const std::map<std::string, ps::Status> kStatusNames{
    {"OK", ps::Status::Ok},
    {"ERR_NUM_WORDS", ps::Status::NumWords},
    {"ERR_LANG", ps::Status::Lang},
    {"ERR_CHECKSUM", ps::Status::Checksum},
    {"ERR_UNSUPPORTED", ps::Status::Unsupported},
    {"ERR_FORMAT", ps::Status::Format},
    {"ERR_MULT_LANG", ps::Status::MultLang},
};

const std::map<std::string, std::uint32_t> kCoins{{"Monero", 0}, {"Aeon", 1}, {"Wownero", 2}};

std::string hex(std::span<const std::uint8_t> bytes) {
    return qvcommon::toHex(qvcommon::ByteView(bytes.data(), bytes.size()));
}

ps::Seed loaded(const std::string& storageHex, std::uint32_t enabled = 0) {
    const auto bytes = qvcommon::fromHex(storageHex);
    ps::Seed seed;
    EXPECT_EQ(ps::Seed::load(bytes, seed, enabled), ps::Status::Ok) << storageHex;
    return seed;
}

std::uint32_t enabledOf(const json& entry) {
    return entry.value("enabled_user_features", 0u);
}

} // namespace

TEST(Polyseed, LanguagesComeInTheirOrderAndAreFoundByEitherNameWithItsCase) {
    const auto langs = ps::languages();
    ASSERT_EQ(langs.size(), 10u);
    EXPECT_EQ(langs[0].englishName, "English");
    EXPECT_EQ(langs[3].englishName, "Spanish");
    EXPECT_EQ(langs[3].nativeName, "español");
    EXPECT_EQ(langs[9].nativeName, "中文(繁體)");
    EXPECT_EQ(ps::languageByName("Spanish"), &langs[3]);
    EXPECT_EQ(ps::languageByName("español"), &langs[3]);
    EXPECT_EQ(ps::languageByName("spanish"), nullptr);
    EXPECT_EQ(ps::languageByName("Español"), nullptr);
    EXPECT_EQ(ps::languageByName(""), nullptr);
}

TEST(Polyseed, EverySeedEncodesDecodesStoresAndDerivesItsKeysAsPublished) {
    for (const auto& entry : vectors()["seeds"]) {
        SCOPED_TRACE(entry["name"].get<std::string>());
        const std::uint32_t coin = entry["coin"];
        const std::uint32_t enabled = enabledOf(entry);
        const ps::Seed seed = loaded(entry["storage"], enabled);
        EXPECT_EQ(hex(seed.secret()), entry["secret"].get<std::string>());
        EXPECT_EQ(seed.birthday(), entry["birthday"].get<std::uint32_t>());
        EXPECT_EQ(seed.features(), entry["features"].get<std::uint32_t>());
        EXPECT_EQ(seed.checksum(), entry["checksum"].get<std::uint32_t>());
        EXPECT_EQ(seed.birthdayTime(), entry["birthday_timestamp"].get<std::uint64_t>());
        EXPECT_EQ(hex(seed.store()), entry["storage"].get<std::string>());
        for (const auto& [name, key] : entry["keys"].items())
            EXPECT_EQ(hex(seed.key(kCoins.at(name), 32)), key.get<std::string>()) << name;
        for (const auto& [name, phrase] : entry["phrases"].items()) {
            const ps::Language* language = ps::languageByName(name);
            ASSERT_NE(language, nullptr) << name;
            EXPECT_EQ(std::string(seed.encode(*language, coin)), phrase.get<std::string>()) << name;
            ps::Seed decoded;
            ASSERT_EQ(ps::Seed::decode(phrase.get<std::string>(), coin, decoded, nullptr, language, enabled),
                      ps::Status::Ok)
                << name;
            EXPECT_EQ(hex(decoded.store()), entry["storage"].get<std::string>()) << name;
        }
    }
}

TEST(Polyseed, ANewSeedTakesItsSecretFromTheRandomSourceAndItsBirthdayFromTheClock) {
    for (const auto& entry : vectors()["seeds"]) {
        if (!entry.contains("random_bytes") || !entry.contains("time"))
            continue;
        SCOPED_TRACE(entry["name"].get<std::string>());
        const auto random = qvcommon::fromHex(entry["random_bytes"].get<std::string>());
        ps::Seed seed;
        const auto source = [&](std::uint8_t* out, std::size_t size) {
            ASSERT_EQ(size, random.size());
            std::copy(random.begin(), random.end(), out);
        };
        const std::uint32_t features = entry["features"];
        ASSERT_EQ(ps::Seed::create(features, entry["time"], source, seed, enabledOf(entry)), ps::Status::Ok);
        EXPECT_EQ(hex(seed.store()), entry["storage"].get<std::string>());
    }
    ps::Seed seed;
    const auto zeros = [](std::uint8_t* out, std::size_t size) { std::fill_n(out, size, 0); };
    EXPECT_EQ(ps::Seed::create(1, 1638446400, zeros, seed), ps::Status::Unsupported);
    EXPECT_EQ(ps::Seed::create(1, 1638446400, zeros, seed, 1), ps::Status::Ok);
    EXPECT_EQ(seed.features(), 1u);
}

TEST(Polyseed, PassphrasesEncryptAndDecryptAsPublished) {
    for (const auto& entry : vectors()["encryption"]) {
        SCOPED_TRACE(entry["name"].get<std::string>());
        const std::uint32_t coin = entry["coin"];
        const std::uint32_t enabled = enabledOf(entry);
        if (!entry.contains("passphrase")) {
            // Only the first 359 bytes of an over-long passphrase count, and a new one that long is refused.
            ps::Seed seed = loaded(entry["plain_storage"]);
            EXPECT_FALSE(seed.crypt(std::string(400, 'a')));
            EXPECT_EQ(hex(seed.store()), entry["plain_storage"].get<std::string>());
            ASSERT_TRUE(seed.crypt(std::string(359, 'a')));
            EXPECT_EQ(hex(seed.store()), entry["encrypted_storage_359"].get<std::string>());
            ps::Seed other = loaded(entry["plain_storage"]);
            ASSERT_TRUE(other.crypt(std::string(358, 'a')));
            EXPECT_EQ(hex(other.store()), entry["encrypted_storage_358"].get<std::string>());
            ps::Seed encrypted = loaded(entry["encrypted_storage_400"]);
            ASSERT_TRUE(encrypted.crypt(std::string(400, 'a')));
            EXPECT_EQ(hex(encrypted.store()), entry["plain_storage"].get<std::string>());
            continue;
        }
        const std::string passphrase = entry["passphrase"];
        ps::Seed seed = loaded(entry["plain_storage"], enabled);
        ASSERT_TRUE(seed.crypt(passphrase));
        EXPECT_TRUE(seed.encrypted());
        EXPECT_EQ(hex(seed.secret()), entry["encrypted_secret"].get<std::string>());
        EXPECT_EQ(seed.checksum(), entry["encrypted_checksum"].get<std::uint32_t>());
        EXPECT_EQ(hex(seed.store()), entry["encrypted_storage"].get<std::string>());
        EXPECT_EQ(hex(seed.key(coin, 32)), entry["key_without_decryption"].get<std::string>());
        const json phrases = entry.value("encrypted_phrases", json::object());
        for (const auto& [name, phrase] : phrases.items())
            EXPECT_EQ(std::string(seed.encode(*ps::languageByName(name), coin)), phrase.get<std::string>());

        ps::Seed wrong = seed;
        ASSERT_TRUE(wrong.crypt(entry["wrong_passphrase"].get<std::string>()));
        EXPECT_FALSE(wrong.encrypted());
        EXPECT_EQ(hex(wrong.store()), entry["wrong_passphrase_result_storage"].get<std::string>());

        ASSERT_TRUE(seed.crypt(passphrase));
        EXPECT_FALSE(seed.encrypted());
        EXPECT_EQ(hex(seed.store()), entry["plain_storage"].get<std::string>());
        EXPECT_EQ(hex(seed.key(coin, 32)), entry["key_after_decryption"].get<std::string>());
    }
}

TEST(Polyseed, PhrasesDecodeOrFailWithThePublishedStatus) {
    for (const auto& entry : vectors()["decode"]) {
        SCOPED_TRACE(entry["name"].get<std::string>());
        const ps::Language* language = nullptr;
        if (entry.contains("explicit_language")) {
            language = ps::languageByName(entry["explicit_language"].get<std::string>());
            ASSERT_NE(language, nullptr);
        }
        ps::Seed seed;
        const ps::Language* found = nullptr;
        const ps::Status status = ps::Seed::decode(entry["phrase"].get<std::string>(), entry["coin"], seed,
                                                   &found, language, enabledOf(entry));
        ASSERT_EQ(status, kStatusNames.at(entry["expect"])) << entry["phrase"].get<std::string>();
        if (status != ps::Status::Ok)
            continue;
        EXPECT_EQ(hex(seed.store()), entry["storage"].get<std::string>());
        if (entry.contains("language")) {
            EXPECT_EQ(found->englishName, entry["language"].get<std::string>());
        }
    }
}

TEST(Polyseed, StoredFormsLoadOrFailWithThePublishedStatus) {
    for (const auto& entry : vectors()["storage"]) {
        SCOPED_TRACE(entry["name"].get<std::string>());
        ps::Seed seed;
        const auto bytes = qvcommon::fromHex(entry["storage"].get<std::string>());
        const ps::Status status = ps::Seed::load(bytes, seed, enabledOf(entry));
        ASSERT_EQ(status, kStatusNames.at(entry["expect"]));
        if (status == ps::Status::Ok) {
            EXPECT_EQ(seed.birthdayTime(), entry["birthday_timestamp"].get<std::uint64_t>());
        }
    }
    ps::Seed seed;
    EXPECT_EQ(ps::Seed::load(std::vector<std::uint8_t>(31, 0), seed), ps::Status::Format);
}

TEST(Polyseed, EverySingleBitFlipOfAStoredSeedFailsToLoad) {
    const auto& flips = vectors()["storage_single_bit_flips_of_test_seed_1"]["counts"];
    const auto original = qvcommon::fromHex(vectors()["seeds"][0]["storage"].get<std::string>());
    std::map<ps::Status, int> counts;
    for (std::size_t bit = 0; bit < original.size() * 8; ++bit) {
        auto bytes = original;
        bytes[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        ps::Seed seed;
        ++counts[ps::Seed::load(bytes, seed)];
    }
    EXPECT_EQ(counts[ps::Status::Ok], 0);
    EXPECT_EQ(counts[ps::Status::Format], flips["ERR_FORMAT"].get<int>());
    EXPECT_EQ(counts[ps::Status::Checksum], flips["ERR_CHECKSUM"].get<int>());
}

TEST(Polyseed, BirthdaysCountMonthsFromTheEpochAndWrap) {
    for (const auto& entry : vectors()["birthday"]) {
        const std::uint64_t time = entry["time"];
        EXPECT_EQ(ps::Seed::birthdayOf(time), entry["birthday"].get<std::uint32_t>()) << time;
    }
    EXPECT_EQ(ps::Seed::birthdayOf(~std::uint64_t{0}), 0u);
}

TEST(Polyseed, NormalisationComposesAndDecomposesAndRefusesBrokenText) {
    qvcommon::SecureString out;
    ASSERT_TRUE(ps::nfkd("é\xe3\x80\x80ｆ", out));
    EXPECT_EQ(std::string(out), "e\xcc\x81 f");
    ASSERT_TRUE(ps::nfc("e\xcc\x81", out));
    EXPECT_EQ(std::string(out), "é");
    EXPECT_FALSE(ps::nfkd("\xff\xfe", out));
    ps::Seed seed;
    EXPECT_EQ(ps::Seed::decode("\xff\xfe", 0, seed), ps::Status::Lang);
}
