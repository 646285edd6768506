// An Ethereum wallet restored through the hardware restore view model from a BitBox02 (the scripted
// native side of the "bitbox_usb" channel on a test seed, behind the real bridge and BitBox view model)
// and the real EVM engine pays on ganache from an account other than the first: the device signs the
// transfer at the path it showed the account at, and the node mines it.

#include "hardware/bixlet/bitbox_manager.h"
#include "hardware/bixlet/bitbox_usb_platform.h"
#include "hardware/view_models/bitbox_view_model.h"
#include "hardware/view_models/wallet_hardware_restore_view_model.h"

#include "core/transaction_priority.h"
#include "proxies/wallet_service_table.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/evm_endpoints.h"

#include <ganache_node.h>
#include <installation_test.h>
#include <psbt/bip_path.h>
#include <qstring_printer.h>
#include <qvcommon/bip32.h>
#include <qvcommon/encoding.h>
#include <run_task.h>
#include <scripted_bitbox.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;

const qvcommon::Bytes kSeed =
    qvcommon::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const QString kRecipient = QStringLiteral("0x3535353535353535353535353535353535353535");

class BitboxEthereumRestoreTest : public test::InstallationTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(test::InstallationTest::SetUp());
        bixlet::BitboxUsbPlatform::setInstance(std::make_shared<bixlet::MethodChannelBitboxUsb>(&messenger));
        // The wallet asks no block explorer: its history comes from the node only.
        m_endpoints = evmchain::EvmEndpoints::current();
        evmchain::EvmEndpoints local = m_endpoints;
        local.explorerHost = QStringLiteral("127.0.0.1:9");
        local.explorerKey.clear();
        evmchain::EvmEndpoints::replace(local);
    }
    void TearDown() override {
        if (const auto wallet = appStore->wallet.get())
            runTask(wallet->close(false));
        evmchain::EvmEndpoints::replace(m_endpoints);
        bixlet::BitboxUsbPlatform::setInstance(nullptr);
        test::InstallationTest::TearDown();
    }
    WalletServiceFactory services() override {
        return [](WalletType type) { return createWalletServiceFor(type, WalletServiceInputs{}); };
    }

    channels::LocalMessenger messenger;
    test::ScriptedBitbox device{messenger, kSeed};
    evmchain::EvmEndpoints m_endpoints;
};

TEST_F(BitboxEthereumRestoreTest, AnEthereumWalletRestoredFromABitboxAccountPaysAndIsMined) {
    BitboxViewModel::Options options;
    options.manager = std::make_shared<bixlet::BitboxManager>();
    const auto bitbox = std::make_shared<BitboxViewModel>(std::move(options));
    const auto vm = std::make_shared<WalletHardwareRestoreViewModel>(
        WalletType::ethereum, bitbox, appStore, creationService(WalletType::ethereum), seedSettings());
    reactive::runInAction([&] { vm->isLoadingMoreAccounts.set(true); });
    runTask(vm->getNextAvailableAccounts());
    ASSERT_EQ(vm->availableAccounts.size(), 5u) << vm->error.get().value_or(QString()).toStdString();
    for (std::size_t i = 0; i < 5; ++i) {
        const HardwareAccountData& account = vm->availableAccounts.at(i);
        const std::vector<std::uint32_t> levels =
            qvcommon::BIPPath::fromString(account.derivationPath).path();
        EXPECT_EQ(account.accountIndex, int(i));
        // A BitBox02 counts accounts in the address index under account 0.
        EXPECT_EQ(account.derivationPath, "m/44'/60'/0'/0/" + std::to_string(i));
        EXPECT_EQ(account.address, device.ethAddressAt(levels)) << account.derivationPath;
    }
    const HardwareAccountData chosen = vm->availableAccounts.at(1);
    const std::vector<std::uint32_t> chosenLevels =
        qvcommon::BIPPath::fromString(chosen.derivationPath).path();

    // The chain funds the chosen account's key.
    test::GanacheNode::Options chain;
    chain.chainId = 1;
    const auto key = device.keyAt(chosenLevels).privateKey();
    chain.accounts = {{QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(key)),
                       QStringLiteral("10000000000000000000")}};
    test::GanacheNode ganache(chain);

    reactive::runInAction([&] {
        vm->name.set(QStringLiteral("On the BitBox"));
        vm->selectedAccount.set(chosen);
    });
    runTask(vm->create());
    ASSERT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
    const std::shared_ptr<WalletBase> wallet = appStore->wallet.get();
    ASSERT_TRUE(wallet);
    EXPECT_EQ(wallet->walletInfo()->hardwareWalletType, HardwareWalletType::bitbox);
    EXPECT_EQ(wallet->walletAddresses().address().toLower().toStdString(), chosen.address);
    EXPECT_EQ(wallet->walletInfo()->getDerivationInfo()->derivationPath,
              QString::fromStdString(chosen.derivationPath));

    runTask(bitbox->initWallet(wallet));
    Node::Params params;
    params.uri = ganache.hostPort();
    params.type = WalletType::ethereum;
    params.useSSL = false;
    runTask(wallet->connectToNode(std::make_shared<Node>(params)));
    runTask(wallet->updateBalance());

    OutputInfo out{Money(BigInt(1000000000000000), wallet->currency()),
                   kRecipient,
                   std::nullopt,
                   false,
                   false,
                   std::nullopt,
                   {}};
    const std::size_t callsBefore = device.calls.size();
    auto pending =
        runTask(wallet->createTransaction(std::make_shared<evmchain::EVMChainTransactionCredentials>(
            QList<OutputInfo>{out}, &EVMChainTransactionPriority::medium(), wallet->currency())));
    ASSERT_TRUE(pending);
    runTask(pending->commit());
    const QJsonObject receipt = ganache.receipt(pending->id());
    EXPECT_EQ(receipt[QStringLiteral("status")].toString(), QStringLiteral("0x1"));
    EXPECT_EQ(receipt[QStringLiteral("from")].toString().toStdString(), chosen.address);
    EXPECT_EQ(receipt[QStringLiteral("to")].toString(), kRecipient);
    // The device signed it, with the chosen account's key.
    bool signedOnDevice = false;
    for (std::size_t i = callsBefore; i < device.calls.size(); ++i) {
        if (!device.calls[i].method.contains(QStringLiteral("ign")))
            continue;
        signedOnDevice = true;
        const QString keypath = device.calls[i].arguments.toMap().value(QStringLiteral("keypath")).toString();
        EXPECT_EQ(test::levelsOfKeyPath(keypath), chosenLevels) << device.calls[i].method.toStdString();
    }
    EXPECT_TRUE(signedOnDevice);
}

} // namespace
} // namespace qv
