// Transaction creation over the scripted engine: the request checks, the outputs handed to the library
// and the message of every library failure.

#include "fake_monero_engine.h"
#include "material.h"
#include "utils.h"
#include "wallet.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using Monero::PendingTransaction;
using Monero::Wallet;
using Monero::WalletImpl;
using monero_wallet::EngineError;
using monero_wallet::Key;
using monero_wallet::Output;
using qv::test::FakeMoneroEngine;
using qv::test::FakeMoneroEngineScript;
using namespace drazmel_test;
using Kind = EngineError::Kind;

namespace {

constexpr uint64_t kXmr = 1000000000000ull;

struct Fixture {
    std::shared_ptr<FakeMoneroEngineScript> script = std::make_shared<FakeMoneroEngineScript>();
    std::unique_ptr<WalletImpl> wallet =
        std::make_unique<WalletImpl>(std::make_unique<FakeMoneroEngine>(script), Monero::MAINNET);

    // Runs one creation and checks what every path shares: the pending transaction carries a status and
    // no transaction, and refresh runs again.
    std::string create(const std::vector<std::string>& destinations, const std::string& paymentId,
                       std::optional<std::vector<uint64_t>> amounts,
                       const std::set<std::string>& preferred = {}, uint32_t account = 0,
                       std::set<uint32_t> indices = {}) {
        script->refreshEnabled = false;
        Monero::optional<std::vector<uint64_t>> amount;
        if (amounts)
            amount = *amounts;
        PendingTransaction* pending =
            wallet->createTransactionMultDest(destinations, paymentId, amount, 10,
                                              PendingTransaction::Priority_Low, account, indices, preferred);
        EXPECT_NE(pending, nullptr);
        // The wallet's status is the last operation's, and the refresh thread runs again: the pending
        // transaction holds what creation left.
        EXPECT_EQ(pending->status() == Wallet::Status_Ok, pending->errorString().empty());
        EXPECT_EQ(pending->txCount(), 0u);
        EXPECT_TRUE(script->refreshEnabled.load()) << "refresh resumed";
        const std::string error = pending->errorString();
        wallet->disposeTransaction(pending);
        return error;
    }
    int libraryCalls() { return script->count("createTransactions") + script->count("createSweep"); }
};

Key keyOf(unsigned char fill) {
    Key key;
    key.fill(fill);
    return key;
}

std::string hexOf(const Key& key) {
    return Monero::detail::toHex(key);
}

Output output(unsigned char fill, uint64_t amount, bool frozen = false, bool spent = false,
              uint32_t account = 0) {
    Output o;
    o.publicKey = keyOf(static_cast<unsigned char>(fill + 0x80));
    o.keyImage = keyOf(fill);
    o.amount = amount;
    o.frozen = frozen;
    o.spent = spent;
    o.account = account;
    o.keyImageKnown = true;
    return o;
}

TEST(MoneroTransactionCreation, RequestsTheLibraryCannotTakeAreRefusedFirst) {
    const std::string id64(64, 'a');
    const std::string unknown = hexOf(keyOf(0x33));
    const struct {
        const char* name;
        std::vector<std::string> destinations;
        std::string paymentId;
        std::optional<std::vector<uint64_t>> amounts;
        std::set<std::string> preferred;
        std::string error;
        int frozenChecks;
    } cases[] = {
        {"send all to two",
         {kAddress, kOtherAddress},
         "",
         std::nullopt,
         {},
         "Sending all requires one destination address",
         0},
        {"send all to none", {}, "", std::nullopt, {}, "Sending all requires one destination address", 0},
        {"two destinations, one amount",
         {kAddress, kOtherAddress},
         "",
         std::vector<uint64_t>{kXmr},
         {},
         "Destinations and amounts are unequal",
         0},
        {"short payment id",
         {kAddress},
         std::string(63, 'a'),
         std::vector<uint64_t>{kXmr},
         {},
         "payment id has invalid format, expected 64 character hex string: " + std::string(63, 'a'),
         0},
        {"two integrated",
         {kIntegrated, kIntegrated},
         "",
         std::vector<uint64_t>{kXmr, kXmr},
         {},
         "a single transaction cannot use more than one payment id",
         0},
        {"payment id and integrated",
         {kIntegrated},
         id64,
         std::vector<uint64_t>{kXmr},
         {},
         "a single transaction cannot use more than one payment id",
         0},
        {"bad address",
         {"4notanaddress"},
         "",
         std::vector<uint64_t>{kXmr},
         {},
         "Invalid destination address",
         0},
        {"bad address and bad key image",
         {"4notanaddress"},
         "",
         std::vector<uint64_t>{kXmr},
         {std::string(62, 'a')},
         "failed to parse key image",
         0},
        {"key image not hex",
         {kAddress},
         "",
         std::vector<uint64_t>{kXmr},
         {std::string(63, 'a') + "g"},
         "failed to parse key image",
         0},
        {"frozen key image",
         {kAddress},
         "",
         std::vector<uint64_t>{kXmr},
         {hexOf(keyOf(2))},
         "refusing to spend frozen coin",
         1},
        {"key image of no output",
         {kAddress},
         "",
         std::vector<uint64_t>{kXmr},
         {unknown},
         "unexpected error: Key image not found",
         1},
        // The set is walked in its sorted order: the first bad entry names the message.
        {"frozen sorts first",
         {kAddress},
         "",
         std::vector<uint64_t>{kXmr},
         {hexOf(keyOf(2)), "zz"},
         "refusing to spend frozen coin",
         1},
        {"bad entry sorts first",
         {kAddress},
         "",
         std::vector<uint64_t>{kXmr},
         {hexOf(keyOf(2)), "00zz"},
         "failed to parse key image",
         0},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.script->outputs = {output(1, kXmr), output(2, kXmr, true)};
        EXPECT_EQ(f.create(c.destinations, c.paymentId, c.amounts, c.preferred), c.error) << c.name;
        EXPECT_EQ(f.libraryCalls(), 0) << c.name;
        EXPECT_EQ(f.script->count("frozenByKeyImage"), c.frozenChecks) << c.name;
    }
}

TEST(MoneroTransactionCreation, EachLibraryFailureHasItsMessage) {
    const auto with = [](Kind kind, const char* what, auto&& fill) {
        EngineError e(kind, what, "wallet_errors.h:1:tools::error::kind: details");
        fill(e);
        return e;
    };
    const auto none = [](EngineError&) {};
    const auto money = [](EngineError& e) {
        e.available = 1500000000000ull;
        e.amount = 2 * kXmr;
        e.fee = 1;
    };
    const auto scant = [](EngineError& e) {
        e.mixinCount = 15;
        e.scantTable = {{kXmr, 3}};
    };
    const auto rejected = [](EngineError& e) {
        e.txHash = std::string(64, 'c');
        e.daemonStatus = "Failed";
        e.reason = "double spend";
    };
    const std::string ring = "not enough outputs for specified ring size = 16:\n"
                             "output amount = 1.000000000000, found outputs to use = 3";
    const struct {
        EngineError error;
        std::string create;
        std::string sweep;
    } rows[] = {
        {with(Kind::DaemonBusy, "daemon is busy", none), "daemon is busy. Please try again later.",
         "daemon is busy. Please try again later."},
        {with(Kind::NoConnectionToDaemon, "no connection to daemon", none),
         "no connection to daemon. Please make sure daemon is running.",
         "no connection to daemon. Please make sure daemon is running."},
        {with(Kind::WalletRpc, "rpc", none), "RPC error: wallet_errors.h:1:tools::error::kind: details",
         "RPC error: wallet_errors.h:1:tools::error::kind: details"},
        {with(Kind::GetOuts, "failed to get random outs", none),
         "failed to get outputs to mix: failed to get random outs", "failed to get outputs to mix"},
        {with(Kind::NotEnoughUnlockedMoney, "not enough unlocked money", money),
         "not enough money to transfer, available only 1.500000000000, sent amount 2.000000000000",
         "not enough money to transfer, available only 1.500000000000, sent amount 2.000000000000"},
        {with(Kind::NotEnoughMoney, "not enough money", money),
         "not enough money to transfer, overall balance only 1.500000000000, sent amount 2.000000000000",
         "not enough money to transfer, overall balance only 1.500000000000, sent amount 2.000000000000"},
        {with(Kind::TxNotPossible, "tx not possible", money),
         "not enough money to transfer, available only 1.500000000000, transaction amount 2.000000000001 = "
         "2.000000000000 + 0.000000000001 (fee)",
         "not enough money to transfer, available only 1.500000000000, transaction amount 2.000000000001 = "
         "2.000000000000 + 0.000000000001 (fee)"},
        {with(Kind::NotEnoughOutsToMix, "not enough outputs to use", scant),
         ring + "\nPlease sweep unmixable outputs.", ring},
        {with(Kind::TxNotConstructed, "transaction was not constructed", none),
         "transaction was not constructed", "transaction was not constructed"},
        {with(Kind::TxRejected, "transaction was rejected by daemon", rejected),
         "transaction <" + std::string(64, 'c') + "> was rejected by daemon with status: Failed",
         "transaction <" + std::string(64, 'c') + "> was rejected by daemon with status: Failed"},
        {with(Kind::TxSumOverflow, "transaction sum + fee exceeds 18446744.073709551615", none),
         "transaction sum + fee exceeds 18446744.073709551615",
         "transaction sum + fee exceeds 18446744.073709551615"},
        {with(Kind::ZeroAmount, "destination amount is zero", none), "destination amount is zero",
         "unknown transfer error: destination amount is zero"},
        {with(Kind::ZeroDestination, "transaction has no destination", none),
         "transaction has no destination", "one of destinations is zero"},
        {with(Kind::TxTooBig, "transaction is too big", none),
         "failed to find a suitable way to split transactions",
         "failed to find a suitable way to split transactions"},
        {with(Kind::Transfer, "failed to get hashes", none), "unknown transfer error: failed to get hashes",
         "unknown transfer error: failed to get hashes"},
        {with(Kind::WalletInternal, "inner", none), "internal error: inner", "internal error: inner"},
        {with(Kind::Standard, "plain", none), "unexpected error: plain", "unexpected error: plain"},
        {with(Kind::Wallet, "invalid priority", none), "unexpected error: invalid priority",
         "unexpected error: invalid priority"},
        {with(Kind::NonStandard, "unknown error", none), "unknown error", "unknown error"},
    };
    for (const auto& row : rows) {
        Fixture f;
        f.script->outputs = {output(1, kXmr), output(2, kXmr, true)};
        f.script->fail("createTransactions", row.error);
        f.script->fail("createUnmixableSweep", row.error);
        EXPECT_EQ(f.create({kAddress}, "", std::vector<uint64_t>{kXmr}), row.create) << row.error.what();
        PendingTransaction* sweep = f.wallet->createSweepUnmixableTransaction();
        EXPECT_EQ(sweep->status(), Wallet::Status_Error);
        EXPECT_EQ(sweep->errorString(), row.sweep) << row.error.what();
        f.wallet->disposeTransaction(sweep);
    }
}

TEST(MoneroTransactionCreation, NotEnoughMoneyTellsOfCoinControlAndFrozenFunds) {
    const std::string first = "not enough money to transfer, available only 3.000000000000, sent amount "
                              "9.000000000000";
    const std::string coinLine =
        "\nIn addition, coin control was enabled for this transaction, limiting "
        "available balance to 1.000000000000. Make sure that you have enough outputs "
        "selected in coin control";
    const std::string frozenLine =
        "\nIn addition, some a total of 0.500000000000 is frozen. Make sure that you "
        "have enough outputs unforzen outputs in coin control";
    const struct {
        const char* name;
        Kind kind;
        uint64_t available;
        std::set<std::string> preferred;
        std::string expected;
    } cases[] = {
        {"both lines",
         Kind::NotEnoughUnlockedMoney,
         3 * kXmr,
         {hexOf(keyOf(1))},
         first + coinLine + frozenLine},
        {"no coin control: no lines", Kind::NotEnoughUnlockedMoney, 3 * kXmr, {}, first},
        {"coin control equal to the available amount",
         Kind::NotEnoughMoney,
         kXmr,
         {hexOf(keyOf(1))},
         "not enough money to transfer, overall balance only 1.000000000000, sent amount 9.000000000000" +
             frozenLine},
        {"frozen equal to the available amount",
         Kind::TxNotPossible,
         kXmr / 2,
         {hexOf(keyOf(1))},
         "not enough money to transfer, available only 0.500000000000, transaction amount 9.000000000000 = "
         "9.000000000000 + 0.000000000000 (fee)" +
             coinLine},
    };
    for (const auto& c : cases) {
        Fixture f;
        // The frozen total counts every frozen output once, spent or not.
        f.script->outputs = {output(1, kXmr), output(2, kXmr / 4, true), output(3, kXmr / 4, true, true),
                             output(4, 2 * kXmr)};
        EngineError error(c.kind, "poor");
        error.available = c.available;
        error.amount = 9 * kXmr;
        f.script->fail("createTransactions", error);
        EXPECT_EQ(f.create({kAddress}, "", std::vector<uint64_t>{9 * kXmr}, c.preferred), c.expected)
            << c.name;
    }
}

TEST(MoneroTransactionCreation, TheLibraryGetsTheOutputsItMaySpendAndThePaymentId) {
    Fixture f;
    f.script->outputs = {output(1, kXmr), output(2, kXmr, true), output(3, kXmr, false, true),
                         output(4, kXmr, false, false, 1)};
    // Without preferred inputs: every unspent, unfrozen output of every account, in wallet order.
    const std::string id(64, 'e');
    f.create({kAddress}, id, std::vector<uint64_t>{kXmr});
    ASSERT_TRUE(f.script->lastCreation);
    EXPECT_EQ(f.script->lastCreation->preferredInputs, (std::vector<Key>{keyOf(1), keyOf(4)}));
    EXPECT_EQ(f.script->lastCreation->ringMembers, 15u);
    EXPECT_EQ(f.script->lastCreation->priority, 1u);
    ASSERT_EQ(f.script->lastCreation->destinations.size(), 1u);
    EXPECT_EQ(f.script->lastCreation->destinations[0].address, kAddress);
    std::vector<uint8_t> extra = {0x02, 33, 0x00};
    extra.insert(extra.end(), 32, 0xee);
    EXPECT_EQ(f.script->lastCreation->extra, extra);

    // Preferred inputs in the set's sorted order; an integrated address carries its short id.
    f.create({kIntegrated, kOtherAddress}, "", std::vector<uint64_t>{kXmr, 2 * kXmr},
             {hexOf(keyOf(4)), hexOf(keyOf(1))});
    EXPECT_EQ(f.script->lastCreation->preferredInputs, (std::vector<Key>{keyOf(1), keyOf(4)}));
    ASSERT_EQ(f.script->lastCreation->destinations.size(), 2u);
    EXPECT_EQ(f.script->lastCreation->destinations[1].amount, 2 * kXmr);
    const std::vector<uint8_t> shortId = {0x02, 9, 0x01, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    EXPECT_EQ(f.script->lastCreation->extra, shortId);
}

TEST(MoneroTransactionCreation, ASweepSpendsFromEverySubaddressOfItsAccount) {
    Fixture f;
    f.wallet->addSubaddressAccount("one");
    f.wallet->addSubaddressAccount("two");
    f.wallet->addSubaddress(2, "a");
    f.wallet->addSubaddress(2, "b");
    const struct {
        uint32_t account;
        std::set<uint32_t> given;
        std::set<uint32_t> passed;
    } cases[] = {
        {2, {}, {0, 1, 2}},
        {2, {1}, {1}},
        {7, {}, {}},
    };
    for (const auto& c : cases) {
        f.create({kOtherAddress}, "", std::nullopt, {}, c.account, c.given);
        ASSERT_TRUE(f.script->lastCreation);
        EXPECT_EQ(f.script->lastCreation->sweepAddress, kOtherAddress);
        EXPECT_EQ(f.script->lastCreation->account, c.account);
        EXPECT_EQ(f.script->lastCreation->subaddresses, c.passed) << c.account;
    }
}

TEST(MoneroTransactionCreation, TheGuardRefusesWhileBackgroundSyncing) {
    Fixture f;
    f.script->backgroundSyncing = true;
    EXPECT_EQ(f.create({kAddress}, "", std::vector<uint64_t>{kXmr}),
              "cannot create transactions while background syncing. Stop background syncing first.");
    EXPECT_EQ(f.script->count("outputs"), 0);
    PendingTransaction* sweep = f.wallet->createSweepUnmixableTransaction();
    EXPECT_EQ(sweep->errorString(), "cannot sweep while background syncing. Stop background syncing first.");
    EXPECT_EQ(f.script->count("createUnmixableSweep"), 0);
    f.wallet->disposeTransaction(sweep);
    f.wallet->disposeTransaction(nullptr);

    // A wallet whose refresh never ran: its status is the guard's alone.
    Fixture g;
    g.script->backgroundSyncing = true;
    g.script->defaultMixin = 7;
    g.wallet->setDefaultMixin(3);
    EXPECT_EQ(g.wallet->defaultMixin(), 7u);
    EXPECT_EQ(g.wallet->errorString(), "cannot set default mixin while background syncing. Stop background "
                                       "syncing first.");
    g.script->backgroundSyncing = false;
    g.wallet->setDefaultMixin(3);
    EXPECT_EQ(g.wallet->defaultMixin(), 3u);
    EXPECT_EQ(g.wallet->status(), Wallet::Status_Ok);
}

TEST(MoneroTransactionCreation, TheFeeEstimateCountsDestinationsOnly) {
    for (const bool forkRules : {false, true}) {
        Fixture f;
        f.script->forkRules = forkRules;
        const uint64_t fee = f.wallet->estimateTransactionFee(
            {{kAddress, 1}, {"not even an address", 0}, {"", 5}}, PendingTransaction::Priority_High);
        ASSERT_TRUE(f.script->lastFeeShape);
        const auto& shape = *f.script->lastFeeShape;
        EXPECT_EQ(shape.outputs, 4);
        EXPECT_EQ(shape.inputs, 1);
        EXPECT_EQ(shape.mixin, 15);
        EXPECT_EQ(shape.extraSize, 44u);
        EXPECT_EQ(shape.baseFee, 1003u) << "the priority as given, not adjusted";
        EXPECT_EQ(shape.quantizationMask, 10000u);
        for (const bool flag : {shape.perByteFee, shape.ringCt, shape.bulletproof, shape.clsag,
                                shape.bulletproofPlus, shape.viewTags})
            EXPECT_EQ(flag, forkRules);
        EXPECT_EQ(fee, 4012u);
        EXPECT_EQ(f.script->count("adjustPriority"), 0);
        EXPECT_EQ(f.wallet->status(), Wallet::Status_Ok);
    }
}

} // namespace
