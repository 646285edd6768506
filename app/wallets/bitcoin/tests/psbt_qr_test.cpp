// The PSBT's QR formats: the UR parts must equal those of the independent JavaScript encoder
// (tests/fixtures/ur/psbt-parts.json), the BBQr frames must carry the same PSBT.

#include "wallets/bitcoin/psbt/psbt_qr.h"

#include "wallets/bitcoin/psbt/psbt_signer.h"
#include "wallets/bitcoin/tx/transaction.h"

#include "psbt/buffer.h"
#include "qvcommon/encoding.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <fstream>
#include <sstream>

namespace {

using namespace qvcommon;
using namespace qv::btc;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST(PsbtQr, UrPartsMatchTheReferenceEncoder) {
    std::ifstream in(QV_TESTS_DIR "/fixtures/ur/psbt-parts.json");
    ASSERT_TRUE(in.good());
    const auto cases = nlohmann::json::parse(in);
    ASSERT_EQ(cases.size(), 4u);
    // A 118-byte PSBT is 120 bytes of CBOR, one fragment; one byte more needs two.
    EXPECT_EQ(cases[0]["parts"].size(), 1u);
    EXPECT_EQ(cases[1]["parts"].size(), 2u);
    for (const auto& c : cases) {
        const Bytes psbt = fromHex(c["psbt"].get<std::string>());
        const auto expected = c["parts"].get<std::vector<std::string>>();
        EXPECT_EQ(psbtUrParts(psbt), expected) << psbt.size();
    }
}

TEST(PsbtQr, BothFormatsInDisplayOrder) {
    Bytes psbt = fromHex("70736274ff");
    psbt.resize(100, 0xab);
    const auto formats = psbtQrFormats(psbt);
    ASSERT_EQ(formats.size(), 2u);
    EXPECT_EQ(formats[0].first, "Pastelle bcur");
    EXPECT_EQ(formats[1].first, "ColdCard bbqr");
    EXPECT_EQ(lines(formats[0].second), psbtUrParts(psbt));
    const auto frames = lines(formats[1].second);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].substr(0, 8), "B$HP0200");
    // BBQr writes its hex in upper case.
    std::string hex = toHex(psbt);
    for (char& c : hex)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(frames[0].substr(8) + frames[1].substr(8), hex);
    EXPECT_THROW(psbtQrFormats(Bytes{}), std::invalid_argument);
}

nlohmann::json fixture(const char* name) {
    std::ifstream in(std::string(QV_TESTS_DIR "/fixtures/ur/") + name);
    EXPECT_TRUE(in.good()) << name;
    return nlohmann::json::parse(in);
}

Bytes unsignedTxOf(ByteView psbtV0) {
    qvcommon::PsbtV2 psbt;
    PsbtSigner::deserializeV0(psbt, psbtV0);
    return PsbtSigner::extractUnsignedTX(psbt);
}

TEST(PsbtQr, SignerAnswerFromMixedUrParts) {
    const auto mixed = fixture("psbt-mixed.json");
    const auto texts = mixed["shuffled"].get<std::vector<std::string>>();
    const Bytes psbt = fromHex(mixed["psbt"].get<std::string>());
    const SignerAnswer answer = readSignerAnswer(texts);
    EXPECT_FALSE(answer.isRawTransaction);
    EXPECT_EQ(unsignedTxOf(answer.bytes), unsignedTxOf(psbt));

    // One part short of what the decoder needed: incomplete.
    EXPECT_THROW(readSignerAnswer({texts.begin(), texts.end() - 1}), ScanValueException);
    // Parts of another type do not make a PSBT; neither does a payload that is not one.
    auto bytesType = texts;
    for (auto& t : bytesType)
        t.replace(0, 8, "ur:bytes/");
    bytesType.push_back(texts.front());
    EXPECT_THROW(readSignerAnswer(bytesType), ScanValueException);
    const auto notPsbt = psbtUrParts(fromHex("41424344"));
    EXPECT_ANY_THROW(readSignerAnswer(notPsbt));
}

TEST(PsbtQr, SignerAnswerAsRawTransactionAndRefusals) {
    EXPECT_THROW(readSignerAnswer({}), ScanValueException);
    try {
        readSignerAnswer({});
    } catch (const ScanValueException& e) {
        EXPECT_STREQ(e.what(), "No QR code got scanned");
    }
    Transaction tx;
    tx.inputs.push_back({Bytes(32, 7), 1, Bytes{0x51}, 0xFFFFFFFDu, {}});
    tx.outputs.push_back({5000, Bytes{0x6a}});
    const SignerAnswer raw = readSignerAnswer({toHex(tx.serialize()), "ignored"});
    EXPECT_TRUE(raw.isRawTransaction);
    EXPECT_EQ(raw.bytes, tx.serialize());
    EXPECT_ANY_THROW(readSignerAnswer({"not hex"}));
    EXPECT_THROW(readSignerAnswer({"00"}), qvcommon::PsbtError);
}

} // namespace
