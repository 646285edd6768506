#include "app_directory_scope.h"
#include "core/app_database.h"
#include "core/state_error.h"
#include "core/wallet_info.h"
#include "core_services/hardware/hardware_wallet_service.h"
#include "evm_devices/evm_device_fakes.h"
#include "proxies/proxy_globals.h"
#include "proxies/proxy_guards.h"
#include "proxies/wallet_service_table.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_chain_wallet_service.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;
using qv::test::runTask;

namespace {

class ProxyDevicesAndSavings : public ::testing::Test {
protected:
    void SetUp() override {
        registerEvmProxy();
        ASSERT_NE(evm(), nullptr);
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(test::useAppDirectory(m_dir.path()));
        initDb();
        test::FakeEvmLedger::installAppMaker();
    }
    void TearDown() override {
        closeAppDatabase();
        test::leaveAppDirectory();
    }
    static void attach(WalletCredentials& credentials, WalletType type) {
        credentials.walletInfo =
            WalletInfo::external(WalletBase::idFor(credentials.name, type), credentials.name, type, false, 0,
                                 QDateTime::currentDateTime(), QString(), QString(), false);
    }
    std::shared_ptr<WalletBase> seeded(const QString& name, WalletType type) {
        auto credentials = evm()->createEVMRestoreWalletFromSeedCredentials(
            QStringLiteral("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
                           "abandon about"),
            name, std::nullopt, QStringLiteral("pw"));
        attach(*credentials, type);
        return runTask(createWalletServiceFor(type, {})->restoreFromSeed(credentials, std::nullopt));
    }
    QTemporaryDir m_dir;
};

} // namespace

// A device's account becomes a wallet through the proxy's credentials, and signs once its device is bound.
TEST_F(ProxyDevicesAndSavings, HardwareWalletsAreRestoredAndBoundToTheirDevice) {
    EVM& proxy = *evm();
    auto ledger = std::make_shared<test::FakeEvmLedger>();
    auto bitbox = std::make_shared<test::FakeEvmBitbox>();
    auto trezor = std::make_shared<test::FakeEvmTrezor>();
    struct Case {
        HardwareWalletType type;
        std::shared_ptr<HardwareWalletService> service;
    };
    const Case cases[] = {{HardwareWalletType::ledger, proxy.getLedgerHardwareWalletService(ledger)},
                          {HardwareWalletType::bitbox, proxy.getBitboxHardwareWalletService(bitbox)},
                          {HardwareWalletType::trezor, proxy.getTrezorHardwareWalletService(trezor)}};
    const test::EvmDeviceKeys keys;
    std::vector<std::shared_ptr<WalletBase>> wallets;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        const std::vector<HardwareAccountData> accounts = runTask(c.service->getAvailableAccounts(0));
        ASSERT_EQ(accounts.size(), 5u);
        const QString name = QStringLiteral("device%1").arg(static_cast<int>(c.type));
        auto credentials = proxy.createEVMHardwareWalletCredentials(accounts[2], name);
        credentials->hardwareWalletType = c.type;
        attach(*credentials, WalletType::ethereum);
        auto wallet =
            runTask(createWalletServiceFor(WalletType::ethereum, {})->restoreFromHardwareWallet(credentials));
        ASSERT_TRUE(wallet);
        // A BitBox02 counts its accounts in the address index; the wallet keeps the path it was shown at.
        const QString path = c.type == HardwareWalletType::bitbox ? QStringLiteral("m/44'/60'/0'/0/2")
                                                                  : QStringLiteral("m/44'/60'/2'/0/0");
        EXPECT_EQ(wallet->walletInfo()->getDerivationInfo()->derivationPath, path);
        EXPECT_EQ(proxy.getAddress(*wallet), QString::fromStdString(keys.addressAt(path.toStdString())));
        EXPECT_EQ(proxy.getPrivateKey(*wallet), QString());
        EXPECT_EQ(proxy.getPublicKey(*wallet), proxy.getAddress(*wallet).toLower());
        // Unbound, nothing is signed.
        EXPECT_THROW(runTask(wallet->signMessage(QStringLiteral("hello"), std::nullopt)),
                     DeviceNotConnectedException);
        proxy.setHardwareWalletService(*wallet, c.service);
        const QString signature = runTask(wallet->signMessage(QStringLiteral("hello"), std::nullopt));
        EXPECT_TRUE(
            runTask(wallet->verifyMessage(QStringLiteral("hello"), signature, proxy.getAddress(*wallet))));
        wallets.push_back(wallet);
    }
    // A service of another device, or a software wallet, is refused.
    EXPECT_THROW(proxy.setHardwareWalletService(*wallets[0], cases[1].service), ProxyTypeError);
    auto software = seeded(QStringLiteral("software"), WalletType::ethereum);
    EXPECT_THROW(proxy.setHardwareWalletService(*software, cases[2].service), ProxyTypeError);
    for (auto& wallet : wallets)
        runTask(wallet->close(false));
    runTask(software->close(false));
}

TEST_F(ProxyDevicesAndSavings, SavingsAreNullOffEthereumAndUsdt0GoesToTheOtherChains) {
    EVM& proxy = *evm();
    auto polygon = seeded(QStringLiteral("onpolygon"), WalletType::polygon);
    EXPECT_EQ(runTask(proxy.getDEuroInterestRate(*polygon)), std::nullopt);
    EXPECT_EQ(runTask(proxy.getDEuroSavingsBalance(*polygon)), std::nullopt);
    EXPECT_EQ(runTask(proxy.getDEuroSavingsV1Balance(*polygon)), std::nullopt);
    EXPECT_EQ(runTask(proxy.getDEuroAccruedInterest(*polygon)), std::nullopt);
    EXPECT_EQ(runTask(proxy.getDEuroSavingsApproved(*polygon)), std::nullopt);
    EXPECT_EQ(runTask(proxy.enableDEuroSaving(*polygon, nullptr)), nullptr);
    EXPECT_EQ(runTask(proxy.addDEuroSaving(*polygon, 1, nullptr)), nullptr);
    EXPECT_EQ(runTask(proxy.removeDEuroSaving(*polygon, 1, nullptr)), nullptr);
    EXPECT_EQ(runTask(proxy.reinvestDEuroInterest(*polygon, nullptr)), nullptr);
    EXPECT_EQ(runTask(proxy.withdrawDEuroSavingV1(*polygon, nullptr)), nullptr);

    auto chainsOf = [&](WalletBase& wallet) {
        QList<int> ids;
        for (const ChainInfo& chain : proxy.getUSDT0DestinationChains(wallet))
            ids << chain.chainId;
        return ids;
    };
    EXPECT_EQ(chainsOf(*polygon), (QList<int>{1, 42161}));
    auto arbitrum = seeded(QStringLiteral("onarbitrum"), WalletType::arbitrum);
    EXPECT_EQ(chainsOf(*arbitrum), (QList<int>{1, 137}));
    auto base = seeded(QStringLiteral("onbase"), WalletType::base);
    EXPECT_EQ(chainsOf(*base), (QList<int>{1, 137, 42161}));
    // Without a node there is no quote.
    try {
        runTask(proxy.quoteUSDT0Transfer(
            *arbitrum, 1000000, 1, QStringLiteral("0x3535353535353535353535353535353535353535"), 42161));
        ADD_FAILURE() << "a quote without a node";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Wallet not connected"));
    }
    for (auto* wallet : {&polygon, &arbitrum, &base})
        runTask((*wallet)->close(false));
}

// The allowance questions reach the wallet's engine: without a node nothing can be read, so an approval
// of a token counts as required, and never one of the coin's placeholders or of nothing.
TEST_F(ProxyDevicesAndSavings, AllowanceQuestionsAreTheEnginesAnswers) {
    EVM& proxy = *evm();
    auto wallet = seeded(QStringLiteral("allowances"), WalletType::ethereum);
    const QString token = QStringLiteral("0xdAC17F958D2ee523a2206206994597C13D831ec7");
    const QString spender = QStringLiteral("0x7e57000000000000000000000000000000000002");
    EXPECT_EQ(runTask(proxy.getAllowance(*wallet, token, spender)), std::nullopt);
    EXPECT_TRUE(runTask(proxy.isApprovalRequired(*wallet, token, spender, 1)));
    EXPECT_FALSE(runTask(proxy.isApprovalRequired(*wallet, token, spender, 0)));
    EXPECT_FALSE(runTask(proxy.isApprovalRequired(
        *wallet, QStringLiteral("0xEeeeeEeeeEeEeeEeEeEeeEEEeeeeEeeeeeeeEEeE"), spender, 1)));
    EXPECT_FALSE(runTask(proxy.isApprovalRequired(
        *wallet, QStringLiteral("0x0000000000000000000000000000000000000000"), spender, 1)));
    runTask(wallet->close(false));
}
