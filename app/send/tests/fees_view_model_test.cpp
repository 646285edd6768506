#include "proxy_doubles.h"
#include "qstring_printer.h"
#include "send_test_doubles.h"
#include "settings_test_support.h"
#include "stub_wallet.h"

#include "core/transaction_priority.h"
#include "send/fees_view_model.h"
#include "send/send_registrations.h"

#include <qvreactive/reaction.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::SettingsHarness;

const bool kDoubles = test::registerSendDoubles();

class ChainWallet : public test::StubWallet {
public:
    explicit ChainWallet(WalletType type, std::optional<int> chain = std::nullopt)
        : StubWallet(test::walletInfoFor(QStringLiteral("w"), type), nullptr, type, std::nullopt),
          m_chain(chain) {}
    std::optional<int> chainId() const override { return m_chain; }

private:
    std::optional<int> m_chain;
};

class FeesViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        test::bitcoinDouble()->feeRates.clear();
    }

    // The wallet current, with this priority stored for its type first.
    std::unique_ptr<FeesViewModel> open(WalletType type, const TransactionPriority* stored,
                                        std::optional<int> chain = std::nullopt) {
        settings->setPriority(type, stored);
        appStore->wallet.set(std::make_shared<ChainWallet>(type, chain));
        return std::make_unique<FeesViewModel>(appStore);
    }

    SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
};

TEST(PriorityForWalletType, ListsEachFamilyInDisplayOrder) {
    const auto titles = [](WalletType type, std::optional<int> chain = std::nullopt) {
        QStringList out;
        for (const TransactionPriority* p : priorityForWalletType(type, chain))
            out << p->title();
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(titles(WalletType::bitcoin), "Fast Medium Slow Custom");
    EXPECT_EQ(titles(WalletType::litecoin), "Fast Medium Slow");
    EXPECT_EQ(titles(WalletType::dogecoin), "Fast Medium Slow");
    EXPECT_EQ(titles(WalletType::monero), "Slow Automatic Medium Fast Fastest");
    EXPECT_EQ(titles(WalletType::zcash), "Slow Automatic Medium Fast Fastest");
    EXPECT_EQ(titles(WalletType::ethereum), "Fast Medium Slow");
    EXPECT_EQ(titles(WalletType::polygon, 137), "Fast Medium Slow");
    EXPECT_EQ(titles(WalletType::bsc), "") << "BNB Smart Chain is chain 56 without a chain id";
    EXPECT_EQ(titles(WalletType::base, 8453), "Fast Medium Slow");
    for (int chain : {56, 4663, 42161})
        EXPECT_EQ(titles(WalletType::ethereum, chain), "") << chain;
    for (WalletType type : {WalletType::arbitrum, WalletType::robinhood, WalletType::solana, WalletType::tron,
                            WalletType::nano, WalletType::banano, WalletType::haven, WalletType::none})
        EXPECT_EQ(titles(type), "") << enumToString(type).toStdString();
    for (WalletType type : {WalletType::wownero, WalletType::zano, WalletType::decred})
        EXPECT_THROW(priorityForWalletType(type), BadWalletTypeException);
    // Each family's own items, so a stored priority of another family is told apart.
    EXPECT_EQ(priorityForWalletType(WalletType::litecoin).first(), &LitecoinTransactionPriority::fast());
    EXPECT_EQ(priorityForWalletType(WalletType::ethereum).last(), &EVMChainTransactionPriority::slow());
}

TEST_F(FeesViewModelTest, RepairsTheStoredPriorityOnConstruction) {
    struct Case {
        const char* what;
        WalletType type;
        std::optional<int> chain;
        const TransactionPriority* stored;
        const TransactionPriority* expected;
    };
    const Case cases[] = {
        {"Bitcoin custom becomes medium", WalletType::bitcoin, std::nullopt,
         &BitcoinTransactionPriority::custom(), &BitcoinTransactionPriority::medium()},
        {"Bitcoin slow stays", WalletType::bitcoin, std::nullopt, &BitcoinTransactionPriority::slow(),
         &BitcoinTransactionPriority::slow()},
        {"Litecoin with a Bitcoin priority", WalletType::litecoin, std::nullopt,
         &BitcoinTransactionPriority::medium(), &LitecoinTransactionPriority::fast()},
        {"Litecoin with none", WalletType::litecoin, std::nullopt, nullptr,
         &LitecoinTransactionPriority::fast()},
        {"Monero with none", WalletType::monero, std::nullopt, nullptr, &MoneroTransactionPriority::slow()},
        {"Zcash with fast", WalletType::zcash, std::nullopt, &MoneroTransactionPriority::fast(),
         &MoneroTransactionPriority::fast()},
        {"Ethereum with none", WalletType::ethereum, 1, nullptr, &EVMChainTransactionPriority::fast()},
        {"Ethereum on BNB Smart Chain", WalletType::ethereum, 56, nullptr, nullptr},
        {"Solana", WalletType::solana, std::nullopt, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const auto vm = open(c.type, c.stored, c.chain);
        EXPECT_EQ(settings->priority.get(c.type).value_or(nullptr), c.expected) << c.what;
    }
    // The custom rate itself stays.
    settings->customBitcoinFeeRate.set(33);
    const auto vm = open(WalletType::bitcoin, &BitcoinTransactionPriority::custom());
    EXPECT_EQ(vm->customBitcoinFeeRate.get(), 33);
    vm->setCustomBitcoinFeeRate(40);
    EXPECT_EQ(settings->customBitcoinFeeRate.get(), 40);
}

TEST_F(FeesViewModelTest, TransactionPriorityAndItsErrors) {
    auto vm = open(WalletType::ethereum, nullptr, 56);
    EXPECT_FALSE(vm->hasFeesPriority.get());
    EXPECT_EQ(vm->transactionPriority(), nullptr);
    EXPECT_FALSE(vm->isLowFee());

    vm = open(WalletType::litecoin, nullptr);
    EXPECT_EQ(vm->transactionPriority(), &LitecoinTransactionPriority::fast());
    settings->setPriority(WalletType::litecoin, nullptr);
    try {
        vm->transactionPriority();
        ADD_FAILURE() << "no error";
    } catch (const BadWalletTypeException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unexpected type WalletType.litecoin"));
    }
    EXPECT_EQ(vm->setTransactionPriority(&LitecoinTransactionPriority::slow()),
              &LitecoinTransactionPriority::slow());
    EXPECT_EQ(vm->transactionPriority(), &LitecoinTransactionPriority::slow());
}

TEST_F(FeesViewModelTest, DefaultsAndLowFees) {
    struct Case {
        WalletType type;
        std::optional<int> chain;
        const TransactionPriority* defaultPriority; // none: nothing is stored
        const TransactionPriority* slowest;
        bool slowIsLowFee;
    };
    const Case cases[] = {
        {WalletType::bitcoin,
         {},
         &BitcoinTransactionPriority::medium(),
         &BitcoinTransactionPriority::slow(),
         true},
        {WalletType::litecoin,
         {},
         &LitecoinTransactionPriority::medium(),
         &LitecoinTransactionPriority::slow(),
         true},
        {WalletType::bitcoinCash,
         {},
         &BitcoinCashTransactionPriority::medium(),
         &BitcoinCashTransactionPriority::slow(),
         true},
        {WalletType::dogecoin,
         {},
         &DogecoinTransactionPriority::medium(),
         &DogecoinTransactionPriority::slow(),
         true},
        {WalletType::monero,
         {},
         &MoneroTransactionPriority::automatic(),
         &MoneroTransactionPriority::slow(),
         true},
        {WalletType::zcash,
         {},
         &MoneroTransactionPriority::automatic(),
         &MoneroTransactionPriority::slow(),
         false},
        {WalletType::ethereum, 1, &EVMChainTransactionPriority::medium(),
         &EVMChainTransactionPriority::slow(), true},
        {WalletType::polygon, 137, &EVMChainTransactionPriority::medium(),
         &EVMChainTransactionPriority::slow(), true},
    };
    for (const Case& c : cases) {
        const auto vm = open(c.type, c.slowest, c.chain);
        const QString what = enumToString(c.type);
        EXPECT_EQ(vm->isLowFee(), c.slowIsLowFee) << what.toStdString();
        vm->setDefaultTransactionPriority();
        EXPECT_EQ(vm->transactionPriority(), c.defaultPriority) << what.toStdString();
        EXPECT_FALSE(vm->isLowFee()) << what.toStdString();
    }
    // Without priorities the default stores nothing.
    const auto arbitrum = open(WalletType::arbitrum, &EVMChainTransactionPriority::slow(), 42161);
    arbitrum->setDefaultTransactionPriority();
    EXPECT_EQ(settings->priority.get(WalletType::arbitrum).value_or(nullptr),
              &EVMChainTransactionPriority::slow());
    EXPECT_FALSE(arbitrum->isLowFee());
}

TEST_F(FeesViewModelTest, RatesLabelsAndTheCustomSlider) {
    test::bitcoinDouble()->feeRates = {{&BitcoinTransactionPriority::fast(), 12},
                                       {&BitcoinTransactionPriority::medium(), 7},
                                       {&LitecoinTransactionPriority::slow(), 2}};
    auto vm = open(WalletType::bitcoin, &BitcoinTransactionPriority::fast());
    EXPECT_EQ(vm->maxCustomFeeRate(), 120);
    EXPECT_EQ(vm->displayFeeRate(BitcoinTransactionPriority::medium()),
              QStringLiteral("Medium (7 sat/byte)"));
    EXPECT_EQ(vm->displayFeeRate(BitcoinTransactionPriority::custom(), 30),
              QStringLiteral("Custom (30 sat/byte)"));
    EXPECT_EQ(vm->displayFeeRate(BitcoinTransactionPriority::custom()),
              QStringLiteral("Custom (0 sat/byte)"));
    EXPECT_EQ(vm->getCustomPriorityIndex(priorityForWalletType(WalletType::bitcoin)), 3);
    EXPECT_EQ(vm->getCustomPriorityIndex(priorityForWalletType(WalletType::litecoin)), std::nullopt);

    vm = open(WalletType::litecoin, &LitecoinTransactionPriority::slow());
    EXPECT_EQ(vm->maxCustomFeeRate(), std::nullopt);
    EXPECT_EQ(vm->displayFeeRate(LitecoinTransactionPriority::slow()),
              QStringLiteral("Slow (2 Litoshi/byte)"));
    EXPECT_EQ(vm->getCustomPriorityIndex(priorityForWalletType(WalletType::bitcoin)), std::nullopt);

    vm = open(WalletType::monero, &MoneroTransactionPriority::fast());
    EXPECT_EQ(vm->displayFeeRate(MoneroTransactionPriority::fast()), QStringLiteral("Fast"));
    EXPECT_FALSE(vm->lacksFeeEstimate(MoneroTransactionPriority::fast())) << "no rate to lack";
}

// With no estimate from the server there is no rate, and no label shows a number for one; Custom keeps the
// user's own rate.
TEST_F(FeesViewModelTest, WithoutTheServersEstimateNoRateIsShown) {
    test::bitcoinDouble()->feeRates.clear();
    auto vm = open(WalletType::bitcoin, &BitcoinTransactionPriority::fast());
    EXPECT_TRUE(vm->lacksFeeEstimate(BitcoinTransactionPriority::medium()));
    EXPECT_EQ(vm->feeRate(BitcoinTransactionPriority::medium()), std::nullopt);
    EXPECT_EQ(vm->feeRateText(BitcoinTransactionPriority::medium()), std::nullopt);
    EXPECT_EQ(vm->displayFeeRate(BitcoinTransactionPriority::medium()),
              QStringLiteral("Medium (no estimate)"));
    EXPECT_FALSE(vm->lacksFeeEstimate(BitcoinTransactionPriority::custom()));
    EXPECT_EQ(vm->displayFeeRate(BitcoinTransactionPriority::custom(), 30),
              QStringLiteral("Custom (30 sat/byte)"));
    // Ten times no Fast rate bounds no custom rate.
    EXPECT_EQ(vm->maxCustomFeeRate(), std::nullopt);

    test::bitcoinDouble()->feeRates = {{&LitecoinTransactionPriority::fast(), 9}};
    vm = open(WalletType::litecoin, &LitecoinTransactionPriority::fast());
    EXPECT_EQ(vm->feeRateText(LitecoinTransactionPriority::fast()), QStringLiteral("9 Litoshi/byte"));
    EXPECT_TRUE(vm->lacksFeeEstimate(LitecoinTransactionPriority::slow()));
    test::bitcoinDouble()->feeRates.clear();
}

TEST_F(FeesViewModelTest, FollowsTheCurrentWalletAndTheSettings) {
    const auto vm = open(WalletType::bitcoin, &BitcoinTransactionPriority::fast());
    EXPECT_TRUE(vm->isElectrumWallet.get());
    EXPECT_TRUE(vm->hasFees.get());
    for (WalletType type : {WalletType::nano, WalletType::banano, WalletType::solana}) {
        appStore->wallet.set(std::make_shared<ChainWallet>(type));
        EXPECT_EQ(vm->walletType.get(), type);
        EXPECT_EQ(vm->hasFees.get(), type == WalletType::solana);
        EXPECT_FALSE(vm->isElectrumWallet.get());
        EXPECT_FALSE(vm->hasFeesPriority.get());
    }
    settings->fiatApiMode.set(&FiatApiMode::disabled());
    EXPECT_TRUE(vm->isFiatDisabled());
    settings->fiatApiMode.set(&FiatApiMode::enabled());
    EXPECT_FALSE(vm->isFiatDisabled());
    settings->customBitcoinFeeRate.set(5);
    EXPECT_EQ(vm->toString(),
              QStringLiteral("walletType: WalletType.solana,\ncustomBitcoinFeeRate: 5,\n"
                             "hasFees: true,\nhasFeesPriority: false,\nisElectrumWallet: false,\n"
                             "fiatCurrency: ") +
                  settings->fiatCurrency.get()->title());
}

TEST_F(FeesViewModelTest, TheSendModuleMakesANewOneForEachPage) {
    appStore->wallet.set(std::make_shared<ChainWallet>(WalletType::dogecoin));
    ServiceRegistry registry;
    RegistrySetup setup{registry};
    registry.registerSingleton<AppStore>(appStore);
    sendModule().registerServices(setup);
    const auto first = registry.get<FeesViewModel>();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(registry.get<FeesViewModel>(), first);
    EXPECT_EQ(first->walletType.get(), WalletType::dogecoin);
    EXPECT_EQ(first->transactionPriority(), &DogecoinTransactionPriority::fast());
}

// Closing the wallet with the send page open: the cells that follow the wallet type keep answering for the
// last wallet instead of reading a null one, and follow the next wallet made current.
TEST_F(FeesViewModelTest, CellsKeepTheLastWalletWhileNoneIsCurrentAndFollowTheNext) {
    auto vm = open(WalletType::bitcoin, &BitcoinTransactionPriority::medium());
    std::vector<WalletType> seen;
    const reactive::Disposer watching = reactive::autorun([&] {
        seen.push_back(vm->walletType.get());
        (void)vm->hasFeesPriority.get();
        (void)vm->isElectrumWallet.get();
    });
    appStore->wallet.set(nullptr);
    EXPECT_EQ(vm->walletType.get(), WalletType::bitcoin);
    EXPECT_TRUE(vm->isElectrumWallet.get());
    EXPECT_NE(vm->transactionPriority(), nullptr);
    appStore->wallet.set(std::make_shared<ChainWallet>(WalletType::litecoin));
    EXPECT_EQ(vm->walletType.get(), WalletType::litecoin);
    EXPECT_EQ(seen, (std::vector<WalletType>{WalletType::bitcoin, WalletType::litecoin}));
}

} // namespace
} // namespace qv
