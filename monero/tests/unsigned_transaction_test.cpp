// The signer's review of a loaded set: where change may go, and the confirmation message it shows.

#include "fake_monero_engine.h"
#include "material.h"
#include "unsigned_transaction.h"
#include "wallet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using Monero::UnsignedTransactionImpl;
using Monero::WalletImpl;
using monero_wallet::ConstructionData;
using qv::test::FakeMoneroEngine;
using qv::test::FakeMoneroEngineScript;
using namespace drazmel_test;

namespace {

constexpr uint64_t kCoin = 1000000000000ULL;

ConstructionData::Destination to(const char* address, uint64_t amount, bool subaddress = false) {
    const auto parsed = monero_wallet::library::parseAddress(address, monero_wallet::NetworkType::Mainnet);
    EXPECT_TRUE(parsed) << address;
    return {amount, parsed->spendPublicKey, parsed->viewPublicKey, subaddress};
}

// Pays each destination, change included, from one input of the given amount and ring size.
ConstructionData tx(uint64_t in, std::size_t ring, std::vector<ConstructionData::Destination> paid,
                    ConstructionData::Destination change) {
    ConstructionData out;
    out.sources = {{in, ring}};
    out.splitDestinations = std::move(paid);
    out.change = change;
    out.extraParsed = true;
    return out;
}

struct Review {
    bool ok = false;
    std::string message;
    std::string error;
};

Review review(const std::vector<ConstructionData>& set, const std::string& extra = {}) {
    auto script = std::make_shared<FakeMoneroEngineScript>();
    WalletImpl wallet(std::make_unique<FakeMoneroEngine>(script), Monero::MAINNET);
    UnsignedTransactionImpl transaction(wallet);
    Review out;
    out.ok = transaction.checkLoadedTx([&] { return set.size(); }, [&](std::size_t n) { return set.at(n); },
                                       extra);
    out.message = transaction.confirmationMessage();
    out.error = transaction.errorString();
    EXPECT_EQ(transaction.status(), out.ok ? 0 : 1);
    return out;
}

// The destination phrases come in no set order: the message is one of their orders.
std::vector<std::string> inAnyOrder(const std::string& head, std::vector<std::string> phrases,
                                    const std::string& tail) {
    std::sort(phrases.begin(), phrases.end());
    std::vector<std::string> out;
    do {
        std::string joined;
        for (const std::string& phrase : phrases)
            joined += (joined.empty() ? "" : ", ") + phrase;
        out.push_back(head + joined + tail);
    } while (std::next_permutation(phrases.begin(), phrases.end()));
    return out;
}

TEST(MoneroUnsignedTransaction, TheMessageSumsInputsDestinationsAndChange) {
    const std::string other = kOtherAddress, self = kAddress;
    struct Case {
        const char* name;
        std::vector<ConstructionData> set;
        std::string extra;
        std::vector<std::string> messages;
    };
    ConstructionData twoInputs =
        tx(5 * kCoin, 16, {to(kOtherAddress, 3 * kCoin), to(kAddress, 39 * kCoin / 10)},
           to(kAddress, 39 * kCoin / 10));
    twoInputs.sources.push_back({2 * kCoin, 11});
    ConstructionData withId =
        tx(2 * kCoin, 16, {to(kAddress, kCoin), to(kOtherAddress, kCoin / 2, true)}, to(kOtherAddress, 0));
    withId.encryptedPaymentId = std::array<unsigned char, 8>{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    ConstructionData zeroId = withId;
    zeroId.encryptedPaymentId = std::array<unsigned char, 8>{};
    ConstructionData unparsed = withId;
    unparsed.extraParsed = false;
    const std::string otherAsSubaddress = monero_wallet::library::addressText(
        monero_wallet::NetworkType::Mainnet, to(kOtherAddress, 0).spendPublicKey,
        to(kOtherAddress, 0).viewPublicKey, true, {});
    for (const Case& c : {
             Case{"nothing",
                  {},
                  "",
                  {"Loaded 0 transactions, for 0.000000000000, fee 0.000000000000, with no destinations, no "
                   "change, "
                   "with min ring size 18446744073709551615. "}},
             Case{"change back exactly, two rings",
                  {twoInputs},
                  "2 outputs to import. ",
                  {"Loaded 1 transactions, for 7.000000000000, fee 0.100000000000, sending 3.000000000000 "
                   "to " +
                   other + ", 3.900000000000 change to " + self +
                   ", with min ring size 11. 2 outputs to import. "}},
             Case{"one address paid twice in two transactions",
                  {tx(2 * kCoin, 16,
                      {to(kOtherAddress, kCoin / 2), to(kOtherAddress, kCoin / 4), to(kAddress, kCoin)},
                      to(kAddress, kCoin / 2)),
                   tx(kCoin, 12, {to(kOtherAddress, kCoin / 2), to(kAddress, kCoin / 4)},
                      to(kAddress, kCoin / 4))},
                  "",
                  inAnyOrder("Loaded 2 transactions, for 3.000000000000, fee 0.500000000000, ",
                             {"sending 1.250000000000 to " + other, "sending 0.500000000000 to " + self},
                             ", 0.750000000000 change to " + self + ", with min ring size 12. ")},
             Case{"an encrypted payment id",
                  {withId},
                  "",
                  inAnyOrder("Loaded 1 transactions, for 2.000000000000, fee 0.500000000000, ",
                             {"sending 1.000000000000 to " + std::string(kIntegrated) + " (" + self +
                                  " with encrypted payment id 0123456789abcdef)",
                              "sending 0.500000000000 to " + otherAsSubaddress},
                             ", no change, with min ring size 16. ")},
         }) {
        const Review r = review(c.set, c.extra);
        EXPECT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_NE(std::find(c.messages.begin(), c.messages.end(), r.message), c.messages.end())
            << c.name << ": " << r.message;
    }
    // An all-zero id, or extra bytes that did not parse, leave every address standard.
    for (const ConstructionData& plain : {zeroId, unparsed}) {
        const Review r = review({plain});
        EXPECT_NE(r.message.find("sending 1.000000000000 to " + self), std::string::npos) << r.message;
        EXPECT_EQ(r.message.find("encrypted"), std::string::npos) << r.message;
    }
}

TEST(MoneroUnsignedTransaction, ChangeGoesOnlyWhereTheDestinationsPayAndToOneAddress) {
    struct Case {
        const char* name;
        std::vector<ConstructionData> set;
        std::string error;
    };
    for (const Case& c : {
             Case{"to nobody paid",
                  {tx(2 * kCoin, 16, {to(kOtherAddress, kCoin)}, to(kAddress, kCoin / 2))},
                  "Claimed change does not go to a paid address"},
             Case{"above the payment",
                  {tx(2 * kCoin, 16, {to(kOtherAddress, kCoin), to(kAddress, kCoin / 2)},
                      to(kAddress, kCoin))},
                  "Claimed change is larger than payment to the change address"},
             Case{"to two addresses",
                  {tx(2 * kCoin, 16, {to(kOtherAddress, kCoin), to(kAddress, kCoin / 2)},
                      to(kAddress, kCoin / 2)),
                   tx(2 * kCoin, 16, {to(kOtherAddress, kCoin), to(kAddress, kCoin / 2)},
                      to(kOtherAddress, kCoin / 2))},
                  "Change goes to more than one address"},
         }) {
        const Review r = review(c.set);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_EQ(r.message, "") << c.name;
    }
}

} // namespace
