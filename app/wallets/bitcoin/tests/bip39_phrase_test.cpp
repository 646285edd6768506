#include "core/qova_exception.h"
#include "wallets/bitcoin/addresses/bitcoin_mnemonic.h"

#include <qvcommon/bip39.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace qv {
namespace {

// Entropy of `size` bytes spelling `counter` in its last four, big-endian.
qvcommon::SecureBytes counterEntropy(std::size_t size, std::uint32_t counter) {
    qvcommon::SecureBytes bytes(size, 0);
    for (int i = 0; i < 4; ++i)
        bytes[size - 1 - std::size_t(i)] = std::uint8_t(counter >> (8 * i));
    return bytes;
}

QString phraseOf(const qvcommon::SecureBytes& entropy) {
    const qvcommon::SecureString words = qvcommon::bip39::entropyToMnemonic(entropy);
    return QString::fromUtf8(words.data(), qsizetype(words.size()));
}

// The first counter entropy whose BIP-39 phrase is also an Electrum segwit phrase (1 in 4,096).
std::optional<qvcommon::SecureBytes> electrumLookingEntropy(std::size_t size) {
    for (std::uint32_t counter = 0; counter < 50000; ++counter) {
        auto entropy = counterEntropy(size, counter);
        if (isElectrumSegwitPhrase(phraseOf(entropy)))
            return entropy;
    }
    return std::nullopt;
}

// A new phrase that restore would read as an Electrum seed is never handed out: the next draw is.
TEST(NewBip39Phrase, APhraseThatReadsAsElectrumIsDrawnAgain) {
    for (const auto& [size, words] : {std::pair{std::size_t(16), 12}, std::pair{std::size_t(32), 24}}) {
        SCOPED_TRACE(words);
        const auto electrumLike = electrumLookingEntropy(size);
        ASSERT_TRUE(electrumLike.has_value());
        const qvcommon::SecureBytes plain(size, 0x5a);
        ASSERT_FALSE(isElectrumSegwitPhrase(phraseOf(plain)));

        QList<std::size_t> asked;
        const SecureBytesSource source = [&](std::size_t count) {
            asked.append(count);
            return asked.size() == 1 ? *electrumLike : plain;
        };
        const QString phrase = generateBip39Mnemonic(int(size), source);
        EXPECT_EQ(phrase.toStdString(), phraseOf(plain).toStdString());
        EXPECT_EQ(asked, QList<std::size_t>({size, size}));
        EXPECT_EQ(phrase.split(QLatin1Char(' ')).size(), words);
        EXPECT_TRUE(qvcommon::bip39::isValidMnemonic(phrase.toStdString()));

        // A usable first draw is kept as it is.
        asked.clear();
        const QString kept = generateBip39Mnemonic(int(size), [&](std::size_t count) {
            asked.append(count);
            return plain;
        });
        EXPECT_EQ(kept.toStdString(), phraseOf(plain).toStdString());
        EXPECT_EQ(asked.size(), 1);
    }
}

TEST(NewBip39Phrase, TheSystemSourceGivesTwelveOrTwentyFourWords) {
    for (const auto& [size, words] : {std::pair{16, 12}, std::pair{32, 24}}) {
        const QString phrase = generateBip39Mnemonic(size);
        EXPECT_EQ(phrase.split(QLatin1Char(' ')).size(), words);
        EXPECT_TRUE(qvcommon::bip39::isValidMnemonic(phrase.toStdString()));
        EXPECT_FALSE(isElectrumSegwitPhrase(phrase));
    }
}

// A broken source ends in an error, never in a loop or a phrase of another length.
TEST(NewBip39Phrase, ABrokenSourceFails) {
    const auto electrumLike = electrumLookingEntropy(16);
    ASSERT_TRUE(electrumLike.has_value());
    EXPECT_THROW(generateBip39Mnemonic(16, [&](std::size_t) { return *electrumLike; }), QovaException);
    EXPECT_THROW(generateBip39Mnemonic(16, [](std::size_t) { return qvcommon::SecureBytes(20, 1); }),
                 QovaException);
    EXPECT_THROW(generateBip39Mnemonic(16, [](std::size_t) { return qvcommon::SecureBytes(); }),
                 QovaException);
}

} // namespace
} // namespace qv
