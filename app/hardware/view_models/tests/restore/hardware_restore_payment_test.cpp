// Wallets restored through the hardware restore view model pay on a real chain: a Bitcoin wallet from
// an account of the fake Ledger's Bitcoin app (after two pages of accounts), restored by the real Bitcoin
// engine, is funded on litecoind (seen through the Electrum fake), pays the node with the device signing,
// and the node mines the payment.

#include "hardware/view_models/ledger_view_model.h"
#include "hardware/view_models/wallet_hardware_restore_view_model.h"

#include "proxies/proxy_globals.h"
#include "wallets/bitcoin/engine/electrum_wallet.h"
#include "wallets/bitcoin/spend/bitcoin_transaction_credentials.h"
#include "core/transaction_priority.h"

#include <ble/fake_ble_central.h>
#include <electrum/litecoind_chain_source.h>
#include <ledger/bitcoin/fake_bitcoin_app.h>
#include <ledger/fake_ledger.h>
#include <litecoind_suite.h>
#include <loopback_node.h>
#include <qstring_printer.h>
#include <qvcommon/bip32.h>
#include <qvcommon/encoding.h>
#include <qvcommon/hash.h>
#include <qvreactive/scheduler.h>
#include <real_wallets_test.h>
#include <run_task.h>
#include <wait_until.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

namespace qv {
namespace {

using test::runTask;

// The device's keys: the seed of the second BIP-32 test vector.
qvcommon::bip32::ExtendedKey deviceRoot() {
    return qvcommon::bip32::ExtendedKey::fromSeed(
        qvcommon::fromHex("fffcf9f6f3f0edeae7e4e1dedbd8d5d2cfccc9c6c3c0bdbab7b4b1aeaba8a5a29f9c999693908d8a87"
                          "84817e7b7875726f6c696663605d5a5754514e4b484542"));
}

// The witness program of an account's first receive key, derived here and not by any service.
qvcommon::Bytes firstProgramOf(const std::string& accountPath) {
    const auto program = qvcommon::hash160(deviceRoot().derivePath(accountPath).derive(0).derive(0).publicKey());
    return qvcommon::Bytes(program.begin(), program.end());
}

class HardwareRestorePaymentTest : public test::RealWalletsTest {
protected:
    static void SetUpTestSuite() {
        RealWalletsTest::SetUpTestSuite();
        test::startSuiteNode(node);
    }
    static void TearDownTestSuite() { test::stopSuiteNode(node); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RealWalletsTest::SetUp());
        ASSERT_TRUE(node && node->started());
        chain = std::make_unique<test::LitecoindChainSource>(*node, electrum);
        chain->sync();
    }
    void TearDown() override {
        RealWalletsTest::TearDown();
        chain.reset();
    }

    // A segwit address of the node's chain written as the wallet's network writes it, and back.
    static QString onWallet(const QString& nodeAddress) {
        const auto decoded = qvcommon::segwitAddressDecode("rltc", nodeAddress.toStdString());
        return QString::fromStdString(qvcommon::segwitAddressEncode("bc", decoded.witnessVersion, decoded.program));
    }
    static QString onNode(const qvcommon::Bytes& program) {
        return QString::fromStdString(qvcommon::segwitAddressEncode("rltc", 0, program));
    }

    // Indexed again and synced until the wallet's confirmed balance is `amount`.
    void settle(const std::shared_ptr<WalletBase>& wallet, qint64 amount) {
        auto* electrumWallet = dynamic_cast<ElectrumWalletBase*>(wallet.get());
        ASSERT_TRUE(electrumWallet);
        const auto confirmed = [electrumWallet] {
            return electrumWallet->currentBalance().confirmed().amount().convert_to<qint64>();
        };
        chain->sync();
        EXPECT_TRUE(test::waitUntil(
            [&] {
                runTask(wallet->startSync());
                return confirmed() == amount;
            },
            60000))
            << confirmed();
    }

    int confirmations(const QString& txid) const {
        return node->rpc(QStringLiteral("getrawtransaction"), QJsonArray{txid, true})
            .toObject()
            .value(QStringLiteral("confirmations"))
            .toInt();
    }

    static test::LitecoindRegtest* node;
    std::unique_ptr<test::LitecoindChainSource> chain;
};

test::LitecoindRegtest* HardwareRestorePaymentTest::node = nullptr;

TEST_F(HardwareRestorePaymentTest, ABitcoinWalletRestoredFromALedgerAccountPaysAndIsMined) {
    reactive::ManualScheduler clock;
    auto backend = std::make_shared<test::FakeLedgerBackend>();
    const auto device = backend->addDevice({"usb-1", "Nano S Plus", LedgerConnectionType::usb});
    const auto app = std::make_shared<test::FakeBitcoinApp>(deviceRoot());
    device->installApp("Bitcoin", app);
    device->openApp("Bitcoin");
    LedgerViewModel::Options options;
    options.transport = backend;
    options.central = std::make_shared<qvfakeble::FakeBleCentral>(clock);
    options.bitcoin = bitcoin();
    const auto ledger = std::make_shared<LedgerViewModel>(std::move(options));
    ASSERT_TRUE(runTask(
        ledger->connectDevice(std::make_shared<LedgerHardwareWalletDevice>(device->record()), WalletType::bitcoin)));

    const auto vm = std::make_shared<WalletHardwareRestoreViewModel>(WalletType::bitcoin, ledger, appStore,
                                                                     creationService(WalletType::bitcoin), seedSettings());
    for (int page = 0; page < 2; ++page) {
        reactive::runInAction([&] { vm->isLoadingMoreAccounts.set(true); });
        runTask(vm->getNextAvailableAccounts());
    }
    ASSERT_EQ(vm->availableAccounts.size(), 10u) << vm->error.get().value_or(QString()).toStdString();
    for (std::size_t i = 0; i < 10; ++i) {
        const HardwareAccountData& account = vm->availableAccounts.at(i);
        const std::string path = "m/84'/0'/" + std::to_string(i) + "'";
        EXPECT_EQ(account.derivationPath, path);
            EXPECT_EQ(account.address, qvcommon::segwitAddressEncode("bc", 0, firstProgramOf(path)));
    }

    // The node pays the first receive address of the first account before the wallet exists.
    const HardwareAccountData chosen = vm->availableAccounts.at(0);
    node->rpc(QStringLiteral("sendtoaddress"), QJsonArray{onNode(firstProgramOf(chosen.derivationPath)), 0.5},
              QStringLiteral("fixture"));
    node->mine(1);

    reactive::runInAction([&] {
        vm->name.set(QStringLiteral("On the Ledger"));
        vm->selectedAccount.set(chosen);
    });
    runTask(vm->create());
    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    const std::shared_ptr<WalletBase> wallet = appStore->wallet.get();
    ASSERT_TRUE(wallet);
    EXPECT_EQ(wallet->walletInfo()->hardwareWalletType, HardwareWalletType::ledger);
    EXPECT_EQ(wallet->walletAddresses().address().toStdString(), chosen.address);

    // The device signs what the wallet builds.
    runTask(ledger->initWallet(wallet));
    runTask(wallet->connectToNode(std::make_shared<Node>(test::loopbackNode(electrum.port(), WalletType::bitcoin))));
    ASSERT_NO_FATAL_FAILURE(settle(wallet, 50000000));

    const QString payee = node->rpc(QStringLiteral("getnewaddress"), QJsonArray{QString(), QStringLiteral("bech32")},
                                    QStringLiteral("fixture"))
                              .toString();
    auto credentials = std::make_shared<BitcoinTransactionCredentials>();
    credentials->outputs = {OutputInfo{Money(20000000, wallet->currency()), onWallet(payee), {}, false, false, {}, {}}};
    credentials->priority = &BitcoinTransactionPriority::custom();
    credentials->feeRate = 3;
    std::shared_ptr<PendingTransaction> pending;
    try {
        pending = runTask(wallet->createTransaction(credentials));
    } catch (const std::exception& e) {
        std::string reasons;
        for (const std::string& r : app->rejections)
            reasons += r + "; ";
        FAIL() << e.what() << " the device: " << reasons;
    }
    ASSERT_TRUE(pending);
    runTask(pending->commit());
    EXPECT_TRUE(app->rejections.empty());
    EXPECT_EQ(app->signaturesYielded, 1u);

    const QJsonArray mempool = node->rpc(QStringLiteral("getrawmempool")).toArray();
    ASSERT_TRUE(mempool.contains(pending->id())) << pending->id().toStdString();
    node->mine(1);
    EXPECT_EQ(confirmations(pending->id()), 1);
    EXPECT_DOUBLE_EQ(
        node->rpc(QStringLiteral("getreceivedbyaddress"), QJsonArray{payee, 1}, QStringLiteral("fixture")).toDouble(),
        0.2);
}

} // namespace
} // namespace qv
