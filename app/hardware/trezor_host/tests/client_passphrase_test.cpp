// Passphrase normalisation and the answers a passphrase choice gives.
#include "hardware/trezor_host/client/trezor_passphrase.h"
#include "hardware/trezor_host/messages/trezor_exception.h"

#include <gtest/gtest.h>

#include <string>

using namespace qvtrezor;

namespace {

std::string repeat(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

const std::string kOneHalf = "\xC2\xBD";                // ½: 2 bytes, 1⁄2 after NFKD: 5 bytes
const std::string kOneHalfNfkd = "1\xE2\x81\x84" "2";

} // namespace

TEST(TrezorPassphrase, NormalisesToNfkdAndRefusesMoreThanFiftyBytes) {
    struct Row {
        const char* name;
        std::string text;
        std::string normalised; // empty: refused
        std::string error;
    };
    const std::vector<Row> rows = {
        {"composed accent decomposed", "caf\xC3\xA9", "cafe\xCC\x81", ""},
        {"exactly 50 bytes once expanded", repeat("a", 45) + kOneHalf, repeat("a", 45) + kOneHalfNfkd, ""},
        {"51 bytes once expanded", repeat("a", 46) + kOneHalf, "",
         "Passphrase exceeds 50 bytes after NFKD normalization (51 bytes)"},
        // 40 characters and 50 bytes as typed; 80 bytes after NFKD.
        {"40 characters expanded past 50 bytes", repeat("a", 30) + repeat(kOneHalf, 10), "",
         "Passphrase exceeds 50 bytes after NFKD normalization (80 bytes)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.error.empty()) {
            EXPECT_EQ(normalizePassphrase(row.text), row.normalised);
            continue;
        }
        try {
            normalizePassphrase(row.text);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), row.error);
        }
    }
}

TEST(TrezorPassphrase, AckCarriesOnlyTheChosenFieldAndAConsumedOneExpires) {
    const PassphraseAck typed = buildPassphraseAck(TrezorPassphraseValue{"secret"});
    EXPECT_EQ(typed.passphrase(), std::optional<std::string>("secret"));
    EXPECT_FALSE(typed.onDevice());
    const PassphraseAck onDevice = buildPassphraseAck(TrezorPassphraseOnDevice{});
    EXPECT_FALSE(onDevice.passphrase());
    EXPECT_EQ(onDevice.onDevice(), std::optional<bool>(true));
    const PassphraseAck empty = buildPassphraseAck(TrezorPassphraseEmpty{});
    EXPECT_EQ(empty.passphrase(), std::optional<std::string>(""));
    EXPECT_FALSE(empty.onDevice());
    EXPECT_THROW(buildPassphraseAck(TrezorPassphraseConsumed{}), TrezorSessionExpiredException);
}

TEST(TrezorPassphrase, SlotAnswersEmptyWithoutIntentAndConsumesOnlyATypedPassphrase) {
    PassphraseIntentSlot slot;
    EXPECT_EQ(slot.ackMessage().passphrase(), std::optional<std::string>(""));
    slot.markUsed();
    EXPECT_FALSE(slot.intent());

    slot.set(TrezorPassphraseOnDevice{});
    slot.markUsed();
    EXPECT_EQ(slot.intent(), std::optional<TrezorPassphrase>(TrezorPassphraseOnDevice{}));

    slot.set(TrezorPassphraseValue{"secret"});
    EXPECT_EQ(slot.ackMessage().passphrase(), std::optional<std::string>("secret"));
    slot.markUsed();
    EXPECT_EQ(slot.intent(), std::optional<TrezorPassphrase>(TrezorPassphraseConsumed{}));
    EXPECT_THROW(slot.ackMessage(), TrezorSessionExpiredException);
}
