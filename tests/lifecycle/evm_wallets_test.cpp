// The six EVM wallet types through the lifecycle's view models over the real EVM engine: each made on
// the new-wallet view model, restored from its phrase and from its private key on the restore view
// model, and opened again by the loading service, every one on its own chain. Every current node is a
// closed loopback port: nothing is asked of a node.

#include "core/wallet_addresses.h"
#include "core/wallet_info.h"
#include "lifecycle/wallet_loading_service.h"
#include "lifecycle/wallet_new_vm.h"
#include "lifecycle/wallet_restore_view_model.h"
#include "proxies/proxy_globals.h"
#include "proxies/wallet_service_table.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include "installation_test.h"
#include "loopback_node.h"
#include "run_task.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;

const QString kPhrase = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
// m/44'/60'/0'/0/0 of that phrase, and a key with its address (EIP-55 forms).
const QString kPhraseAddress = QStringLiteral("0x9858EfFD232B4033E47d90003D41EC34EcaEda94");
const QString kKey = QStringLiteral("0x4c0883a69102937d6231471b5dbb6204fe5129617082792ae468d01a3f362318");
const QString kKeyAddress = QStringLiteral("0x2c7536E3605D9C16a7a3D7b1898e529396a65c23");

constexpr WalletType kTypes[] = {WalletType::ethereum, WalletType::polygon, WalletType::base,
                                 WalletType::arbitrum, WalletType::bsc,     WalletType::robinhood};

quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

class EvmLifecycleTest : public test::InstallationTest {
protected:
    static void SetUpTestSuite() { registerEvmProxy(); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(InstallationTest::SetUp());
        const quint16 port = closedPort();
        for (const WalletType type : kTypes)
            settings->saveCurrentNode(test::loopbackNode(port, type), type);
    }
    void TearDown() override {
        if (const auto current = appStore->wallet.get())
            runTask(current->close(true));
        for (const auto& opened : m_opened)
            runTask(opened->close(true));
        InstallationTest::TearDown();
    }

    WalletServiceFactory services() override {
        return [](WalletType type) { return requireWalletServiceFor(type, {}); };
    }

    std::shared_ptr<WalletBase> create(WalletType type, const QString& name) {
        const auto vm = std::make_shared<WalletNewVM>(NewWalletArguments{type, std::nullopt, false}, appStore,
                                                      creationService(type), seedSettings());
        reactive::runInAction([&] { vm->name.set(name); });
        runTask(vm->create());
        EXPECT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
        return appStore->wallet.get();
    }

    // Restored on the restore page's view model, from a phrase or (with `key`) from a private key.
    std::shared_ptr<WalletBase> restore(WalletType type, const QString& name, const QString& secret,
                                        bool key) {
        const auto vm = std::make_shared<WalletRestoreViewModel>(type, std::nullopt, std::nullopt, appStore,
                                                                 creationService(type), seedSettings());
        reactive::runInAction([&] {
            vm->name.set(name);
            vm->mode.set(key ? WalletRestoreMode::keys : WalletRestoreMode::seed);
        });
        RestoreCredentialMap form{{QStringLiteral("walletType"), type}, {QStringLiteral("name"), name}};
        form.insert(key ? QStringLiteral("private_key") : QStringLiteral("seed"), secret);
        runTask(vm->create(form));
        EXPECT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
        return appStore->wallet.get();
    }

    std::shared_ptr<WalletBase> open(WalletType type, const QString& name) {
        auto wallet = runTask(std::make_shared<WalletLoadingService>(loadingEnvironment())->load(type, name));
        m_opened.push_back(wallet);
        return wallet;
    }

private:
    std::vector<std::shared_ptr<WalletBase>> m_opened;
};

TEST_F(EvmLifecycleTest, EachTypeIsMadeRestoredAndOpenedOnItsChain) {
    for (const WalletType type : kTypes) {
        SCOPED_TRACE(enumToString(type).toStdString());
        const int chainId = evm()->getChainIdByWalletType(type);
        const QString suffix = QStringLiteral(" ") + enumName(type);

        const auto made = create(type, QStringLiteral("Made") + suffix);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->type(), type);
        EXPECT_EQ(made->chainId(), chainId);
        EXPECT_EQ(made->seed().split(u' ').size(), 12);
        const QString madeAddress = made->walletAddresses().address();
        const auto record = WalletInfo::get(QStringLiteral("Made") + suffix, type);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->address, madeAddress);

        const auto fromPhrase = restore(type, QStringLiteral("Phrase") + suffix, kPhrase, false);
        ASSERT_NE(fromPhrase, nullptr);
        EXPECT_EQ(fromPhrase->walletAddresses().address(), kPhraseAddress);
        EXPECT_EQ(fromPhrase->chainId(), chainId);
        const auto restoredRecord = WalletInfo::get(QStringLiteral("Phrase") + suffix, type);
        ASSERT_NE(restoredRecord, nullptr);
        EXPECT_TRUE(restoredRecord->isRecovery);

        const auto fromKey = restore(type, QStringLiteral("Key") + suffix, kKey, true);
        ASSERT_NE(fromKey, nullptr);
        EXPECT_EQ(fromKey->walletAddresses().address(), kKeyAddress);
        EXPECT_EQ(evm()->getPrivateKey(*fromKey), kKey.mid(2)); // the key as its hex digits

        // The first two, closed as the next became current, open again from their files.
        const auto reopened = open(type, QStringLiteral("Made") + suffix);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->walletAddresses().address(), madeAddress);
        EXPECT_EQ(reopened->seed(), made->seed());
        EXPECT_EQ(evm()->getSelectedChainId(*reopened), chainId);
        const auto phraseAgain = open(type, QStringLiteral("Phrase") + suffix);
        ASSERT_NE(phraseAgain, nullptr);
        EXPECT_EQ(phraseAgain->walletAddresses().address(), kPhraseAddress);
    }
}

} // namespace
} // namespace qv
