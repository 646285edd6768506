#include "proxies/proxy_globals.h"
#include "proxies/wallet_service_table.h"

#include "bitcoin_proxy_base.h"
#include "stub_wallet.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// No engine implements a proxy in this binary except the small Bitcoin-family doubles below, which
// record what the table hands them; every other family stays unregistered and must read null.
class RecordingService : public test::StubWalletService {
public:
    RecordingService(WalletType type, WalletServiceInputs inputs)
        : StubWalletService(type), inputs(std::move(inputs)) {}
    WalletServiceInputs inputs;
};

class BitcoinDouble : public test::UnusedBitcoinProxy {
public:
    std::unique_ptr<WalletService> createBitcoinWalletService(std::shared_ptr<qvbox::Box> unspent,
                                                              std::shared_ptr<qvbox::Box> payjoin,
                                                              bool direct) override {
        return std::make_unique<RecordingService>(
            WalletType::bitcoin, WalletServiceInputs{std::move(unspent), std::move(payjoin), direct});
    }
    std::unique_ptr<WalletService> createLitecoinWalletService(std::shared_ptr<qvbox::Box> unspent,
                                                               bool direct) override {
        return std::make_unique<RecordingService>(WalletType::litecoin,
                                                  WalletServiceInputs{std::move(unspent), nullptr, direct});
    }
};

class DogeCoinDouble : public DogeCoin {
public:
    std::unique_ptr<WalletService> createDogeCoinWalletService(std::shared_ptr<qvbox::Box> unspent,
                                                               bool direct) override {
        return std::make_unique<RecordingService>(WalletType::dogecoin,
                                                  WalletServiceInputs{std::move(unspent), nullptr, direct});
    }
    std::shared_ptr<WalletCredentials> createDogeCoinNewWalletCredentials(std::optional<QString>, QString,
                                                                          std::optional<QString>,
                                                                          QString) override {
        return nullptr;
    }
    std::shared_ptr<WalletCredentials> createDogeCoinRestoreWalletFromSeedCredentials(QString, QString,
                                                                                      std::optional<QString>,
                                                                                      QString) override {
        return nullptr;
    }
};

// Registered before any test reads a global, as start-up does.
class RegisterDoubles : public ::testing::Environment {
public:
    static inline int bitcoinMade = 0;
    void SetUp() override {
        bitcoinGlobal().registerFactory([] {
            ++bitcoinMade;
            return std::make_unique<BitcoinDouble>();
        });
        dogecoinGlobal().registerFactory([] { return std::make_unique<DogeCoinDouble>(); });
    }
};
[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new RegisterDoubles);

TEST(ProxyGlobals, EachGlobalIsTheSameObjectOnEveryRead) {
    Bitcoin* first = bitcoin();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<BitcoinDouble*>(first), nullptr);
    EXPECT_EQ(bitcoin(), first);
    EXPECT_EQ(bitcoin(), first);
    EXPECT_EQ(RegisterDoubles::bitcoinMade, 1);
    EXPECT_EQ(dogecoin(), dogecoin());
}

TEST(ProxyGlobals, FamiliesWithoutAnEngineReadNull) {
    EXPECT_EQ(evm(), nullptr);
    EXPECT_EQ(solana(), nullptr);
    EXPECT_EQ(tron(), nullptr);
    EXPECT_EQ(monero(), nullptr);
    EXPECT_EQ(zcash(), nullptr);
    EXPECT_EQ(bitcoinCash(), nullptr);
    EXPECT_EQ(evm(), nullptr);
}

TEST(ProxyGlobals, EachFamilyHasItsBuildSwitch) {
    EXPECT_EQ(bitcoinGlobal().inBuild(), QV_WITH_BITCOIN == 1);
    EXPECT_EQ(evmGlobal().inBuild(), QV_WITH_EVM == 1);
    EXPECT_EQ(solanaGlobal().inBuild(), QV_WITH_SOLANA == 1);
    EXPECT_EQ(tronGlobal().inBuild(), QV_WITH_TRON == 1);
    EXPECT_EQ(moneroGlobal().inBuild(), QV_WITH_MONERO == 1);
    EXPECT_EQ(zcashGlobal().inBuild(), QV_WITH_ZCASH == 1);
    EXPECT_EQ(dogecoinGlobal().inBuild(), QV_WITH_DOGECOIN == 1);
    EXPECT_EQ(bitcoinCashGlobal().inBuild(), QV_WITH_BITCOIN_CASH == 1);
}

// The table only passes the boxes on; a distinct handle that is never opened is enough to see which
// box went where.
std::shared_ptr<qvbox::Box> boxHandle() {
    auto owner = std::make_shared<int>();
    return std::shared_ptr<qvbox::Box>(owner, reinterpret_cast<qvbox::Box*>(owner.get()));
}

TEST(WalletServiceTable, ANewServicePerRequestFromTheFamilysProxy) {
    const WalletServiceInputs in{boxHandle(), boxHandle(), true};
    auto first = createWalletServiceFor(WalletType::bitcoin, in);
    auto second = createWalletServiceFor(WalletType::bitcoin, in);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    auto& made = dynamic_cast<RecordingService&>(*first);
    EXPECT_EQ(made.getType(), WalletType::bitcoin);
    EXPECT_EQ(made.inputs.unspentCoinsInfo, in.unspentCoinsInfo);
    EXPECT_EQ(made.inputs.payjoinSessions, in.payjoinSessions);
    EXPECT_TRUE(made.inputs.walletPasswordDirectInput);

    // Litecoin is served by the Bitcoin proxy, without the payjoin box.
    auto ltc = createWalletServiceFor(WalletType::litecoin, in);
    ASSERT_NE(ltc, nullptr);
    EXPECT_EQ(ltc->getType(), WalletType::litecoin);
    EXPECT_EQ(dynamic_cast<RecordingService&>(*ltc).inputs.payjoinSessions, nullptr);

    auto doge = createWalletServiceFor(WalletType::dogecoin, in);
    ASSERT_NE(doge, nullptr);
    EXPECT_EQ(doge->getType(), WalletType::dogecoin);
}

TEST(WalletServiceTable, NoServiceForAbsentFamiliesOrUnofferedTypes) {
    const WalletServiceInputs in;
    for (auto type :
         {WalletType::monero, WalletType::bitcoinCash, WalletType::solana, WalletType::tron,
          WalletType::zcash, WalletType::ethereum, WalletType::polygon, WalletType::base,
          WalletType::arbitrum, WalletType::bsc, WalletType::robinhood, WalletType::none, WalletType::haven,
          WalletType::nano, WalletType::banano, WalletType::wownero, WalletType::zano, WalletType::decred}) {
        SCOPED_TRACE(static_cast<int>(type));
        EXPECT_EQ(createWalletServiceFor(type, in), nullptr);
    }
}

} // namespace
} // namespace qv
