#include "proxies/output_conversion.h"
#include "proxies/proxy_global.h"
#include "proxies/proxy_guards.h"
#include "proxies/proxy_records.h"

#include "stub_wallet.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace qv {
namespace {

// ---- guards ----

class BtcLikeWallet : public test::StubWallet {
public:
    BtcLikeWallet() : StubWallet(nullptr, nullptr, WalletType::bitcoin, std::nullopt) {}
};
class XmrLikeWallet : public test::StubWallet {
public:
    XmrLikeWallet() : StubWallet(nullptr, nullptr, WalletType::monero, std::nullopt) {}
};
class BtcLikeTransaction : public TransactionInfo {};
class XmrLikeTransaction : public TransactionInfo {};

// Hard: the family's own value passes, a foreign one fails with a type error naming the argument.
// Soft: the foreign one gives null. Both for wallets, priorities and transactions.
TEST(ProxyGuards, HardFailsWithATypeErrorSoftGivesNull) {
    BtcLikeWallet btcWallet;
    XmrLikeWallet xmrWallet;
    btcWallet.passwordText = QStringLiteral("kept");
    BtcLikeTransaction btcTx;
    XmrLikeTransaction xmrTx;
    const TransactionPriority& ltcFast = LitecoinTransactionPriority::fast();
    const TransactionPriority& xmrFast = MoneroTransactionPriority::fast();

    struct Case {
        const char* name;
        std::function<void()> hardOwn, hardForeign;
        std::function<bool()> softOwnFound, softForeignFound;
        const char* what;
    };
    const std::vector<Case> cases = {
        {"wallet", [&] { hardCast<XmrLikeWallet>(static_cast<WalletBase&>(xmrWallet), "wallet"); },
         [&] { hardCast<XmrLikeWallet>(static_cast<WalletBase&>(btcWallet), "wallet"); },
         [&] { return softCast<XmrLikeWallet>(static_cast<WalletBase*>(&xmrWallet)) != nullptr; },
         [&] { return softCast<XmrLikeWallet>(static_cast<WalletBase*>(&btcWallet)) != nullptr; }, "wallet"},
        {"priority", [&] { hardCast<const MoneroTransactionPriority>(xmrFast, "priority"); },
         [&] { hardCast<const MoneroTransactionPriority>(ltcFast, "priority"); },
         [&] { return softCast<const MoneroTransactionPriority>(&xmrFast) != nullptr; },
         [&] { return softCast<const MoneroTransactionPriority>(&ltcFast) != nullptr; }, "priority"},
        {"transaction",
         [&] { hardCast<BtcLikeTransaction>(static_cast<TransactionInfo&>(btcTx), "transaction"); },
         [&] { hardCast<BtcLikeTransaction>(static_cast<TransactionInfo&>(xmrTx), "transaction"); },
         [&] { return softCast<BtcLikeTransaction>(static_cast<TransactionInfo*>(&btcTx)) != nullptr; },
         [&] { return softCast<BtcLikeTransaction>(static_cast<TransactionInfo*>(&xmrTx)) != nullptr; },
         "transaction"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NO_THROW(c.hardOwn());
        try {
            c.hardForeign();
            ADD_FAILURE() << "no type error";
        } catch (const ProxyTypeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
        EXPECT_TRUE(c.softOwnFound());
        EXPECT_FALSE(c.softForeignFound());
    }
    // Nothing was touched on the way.
    EXPECT_EQ(btcWallet.password(), QStringLiteral("kept"));
    EXPECT_EQ(btcWallet.type(), WalletType::bitcoin);
}

TEST(ProxyGuards, SharedHandlesAndAMissingValue) {
    std::shared_ptr<WalletBase> xmr = std::make_shared<XmrLikeWallet>();
    std::shared_ptr<WalletBase> btc = std::make_shared<BtcLikeWallet>();
    EXPECT_EQ(hardCast<XmrLikeWallet>(xmr, "wallet").get(), xmr.get());
    EXPECT_THROW(hardCast<XmrLikeWallet>(btc, "wallet"), ProxyTypeError);
    EXPECT_THROW(hardCast<XmrLikeWallet>(std::shared_ptr<WalletBase>(), "wallet"), ProxyTypeError);
    EXPECT_EQ(softCast<XmrLikeWallet>(btc), nullptr);
    EXPECT_EQ(softCast<XmrLikeWallet>(std::shared_ptr<WalletBase>()), nullptr);
}

// ---- globals ----

struct Thing {
    virtual ~Thing() = default;
};

TEST(ProxyGlobal, TheFirstReadCreatesAndEveryReadGivesTheSameObject) {
    ProxyGlobal<Thing> global(true);
    int made = 0;
    global.registerFactory([&] {
        ++made;
        return std::make_unique<Thing>();
    });
    EXPECT_EQ(made, 0);
    Thing* first = global.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(global.get(), first);
    EXPECT_EQ(global.get(), first);
    EXPECT_EQ(made, 1);
    // A process-wide global never releases what it made; this one ends with the test.
    delete first;
}

TEST(ProxyGlobal, AFamilyOutOfTheBuildOrWithoutAnEngineReadsNull) {
    ProxyGlobal<Thing> switchedOff(false);
    bool made = false;
    switchedOff.registerFactory([&] {
        made = true;
        return std::make_unique<Thing>();
    });
    EXPECT_EQ(switchedOff.get(), nullptr);
    EXPECT_FALSE(made);

    ProxyGlobal<Thing> unregistered(true);
    EXPECT_EQ(unregistered.get(), nullptr);
    EXPECT_EQ(unregistered.get(), nullptr);
}

TEST(ProxyGlobal, IsNeverReassigned) {
    ProxyGlobal<Thing> global(true);
    global.registerFactory([] { return std::make_unique<Thing>(); });
    EXPECT_THROW(global.registerFactory([] { return std::make_unique<Thing>(); }), std::logic_error);
    Thing* first = global.get();

    // Null once read stays null: a late engine cannot change what callers already saw.
    ProxyGlobal<Thing> readEarly(true);
    EXPECT_EQ(readEarly.get(), nullptr);
    EXPECT_THROW(readEarly.registerFactory([] { return std::make_unique<Thing>(); }), std::logic_error);
    EXPECT_EQ(readEarly.get(), nullptr);
    EXPECT_EQ(global.get(), first);
    delete first; // what this test's own global made
}

// ---- records ----

TEST(ChainInfo, EqualityAndHashByChainIdOnly) {
    const auto eth = CryptoCurrency::deserialize(currency_raw::eth);
    const auto pol = CryptoCurrency::deserialize(currency_raw::maticpoly);
    struct Case {
        ChainInfo a, b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {{1, "Ethereum", eth}, {1, "Ethereum", eth}, true},
        {{1, "Ethereum", eth}, {1, "Mainnet", pol}, true},
        {{1, "Ethereum", eth}, {137, "Ethereum", eth}, false},
        {{137, "Polygon", pol}, {8453, "Polygon", pol}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.chainId * 100000 + c.b.chainId);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
        if (c.equal) {
            EXPECT_EQ(ChainInfoHash{}(c.a), ChainInfoHash{}(c.b));
        }
    }
    std::unordered_set<ChainInfo, ChainInfoHash> set{
        {1, "Ethereum", eth}, {1, "Renamed", pol}, {56, "BSC", eth}};
    EXPECT_EQ(set.size(), 2u);
    // Absent is not a chain.
    EXPECT_NE(std::optional<ChainInfo>(), std::optional<ChainInfo>(ChainInfo{1, "Ethereum", eth}));
}

TEST(ZcashNetworkType, DevNetworksAreTestnetAndRegtestInAnyCase) {
    const std::vector<std::pair<std::optional<QString>, bool>> cases = {
        {QStringLiteral("testnet"), true},
        {QStringLiteral("TestNet"), true},
        {QStringLiteral("REGTEST"), true},
        {QStringLiteral("regtest"), true},
        {QStringLiteral("mainnet"), false},
        {QString(), false},
        {QStringLiteral(" testnet"), false},
        {QStringLiteral("testnet3"), false},
        {std::nullopt, false},
    };
    for (const auto& [network, dev] : cases) {
        SCOPED_TRACE(network.value_or(QStringLiteral("<null>")).toStdString());
        EXPECT_EQ(ZcashNetworkType::isDevNetwork(network), dev);
    }
}

// ---- output conversion ----

class FakeOutput : public SendOutput {
public:
    QString addressValue, extractedValue;
    bool sendAllValue = false, parsed = false;
    std::optional<QString> memoValue, noteValue, stealth;
    QMap<QString, QString> extraValue;
    qint64 amount = 0;

    QString address() const override { return addressValue; }
    QString extractedAddress() const override { return extractedValue; }
    bool sendAll() const override { return sendAllValue; }
    std::optional<QString> memo() const override { return memoValue; }
    std::optional<QString> note() const override { return noteValue; }
    std::optional<QString> stealthAddress() const override { return stealth; }
    void setStealthAddress(std::optional<QString> s) override { stealth = std::move(s); }
    Money cryptoAmountMoney() const override {
        return Money::fromInt(amount, CryptoCurrency::deserialize(currency_raw::btc));
    }
    bool isParsedAddress() const override { return parsed; }
    QMap<QString, QString> extra() const override { return extraValue; }
};

TEST(OutputConversion, CopiesEachOutputInOrder) {
    auto named = std::make_shared<FakeOutput>();
    named->addressValue = QStringLiteral("alice@example.com");
    named->extractedValue = QStringLiteral("bc1qalice");
    named->parsed = true;
    named->amount = 1500;
    named->noteValue = QStringLiteral("private note");
    auto plain = std::make_shared<FakeOutput>();
    plain->addressValue = QStringLiteral("bc1qplain");
    plain->sendAllValue = true;
    plain->amount = 7;

    const auto infos = convertOutputs({named, plain}, OutputFamily::bitcoin);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].address, QStringLiteral("alice@example.com"));
    EXPECT_EQ(infos[0].extractedAddress, QStringLiteral("bc1qalice"));
    EXPECT_TRUE(infos[0].isParsedAddress);
    EXPECT_FALSE(infos[0].sendAll);
    EXPECT_EQ(infos[0].cryptoAmount.amount(), 1500);
    EXPECT_EQ(infos[1].address, QStringLiteral("bc1qplain"));
    EXPECT_EQ(infos[1].extractedAddress, std::nullopt);
    EXPECT_TRUE(infos[1].sendAll);
    EXPECT_EQ(infos[1].cryptoAmount.amount(), 7);
    EXPECT_TRUE(convertOutputs({}, OutputFamily::evm).empty());
}

TEST(OutputConversion, MemoAndExtraByFamily) {
    const QMap<QString, QString> bip353{{QStringLiteral("bip353_name"), QStringLiteral("alice@example.com")},
                                        {QStringLiteral("bip353_proof"), QStringLiteral("cHJvb2Y=")}};
    struct Case {
        OutputFamily family;
        std::optional<QString> memo;
        std::optional<QString> expectedMemo;
        bool extraCarried;
    };
    const QString hi = QStringLiteral("hi");
    const std::vector<Case> cases = {
        {OutputFamily::bitcoin, hi, hi, true},
        {OutputFamily::bitcoin, QString(), std::nullopt, true}, // an empty memo is dropped
        {OutputFamily::bitcoin, std::nullopt, std::nullopt, true},
        {OutputFamily::evm, hi, hi, false},
        {OutputFamily::evm, QString(), QString(), false}, // kept as it stands
        {OutputFamily::zcash, QString(), QString(), false},
        {OutputFamily::zcash, hi, hi, false},
        {OutputFamily::solana, hi, std::nullopt, false},
        {OutputFamily::tron, hi, std::nullopt, false},
        {OutputFamily::monero, hi, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.family));
        auto output = std::make_shared<FakeOutput>();
        output->memoValue = c.memo;
        output->extraValue = bip353;
        const auto infos = convertOutputs({output}, c.family);
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_EQ(infos[0].memo, c.expectedMemo);
        EXPECT_EQ(infos[0].extra, (c.extraCarried ? bip353 : QMap<QString, QString>{}));
    }
}

} // namespace
} // namespace qv
