#pragma once
// One installation per test (installation_test.h) over the real Bitcoin, Dogecoin and Bitcoin Cash
// engines: the box store the engines keep coin notes in, and an Electrum fake on loopback as the current
// node of the three types. Links: qv_lifecycle, qv_wallets_bitcoin_proxy, qv_fake_electrum,
// qv_settings_test_support.

#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "lifecycle/wallet_loading_service.h"
#include "lifecycle/wallet_new_vm.h"
#include "proxies/wallet_service_table.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "electrum/fake_electrum_server.h"
#include "engine_boxes.h"
#include "installation_test.h"
#include "loopback_node.h"
#include "run_task.h"

#include <boxstore/box.h>

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <optional>
#include <vector>

namespace qv::test {

class RealWalletsTest : public InstallationTest {
protected:
    static constexpr WalletType kTypes[] = {WalletType::bitcoin, WalletType::dogecoin,
                                            WalletType::bitcoinCash};

    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(InstallationTest::SetUp());
        boxes = openEngineBoxes(dir.filePath(QStringLiteral("boxes")));
        inputs.unspentCoinsInfo = boxes->openBox("Unspent");
        inputs.payjoinSessions = boxes->openBox("PayjoinSessions");

        for (const WalletType type : kTypes)
            settings->saveCurrentNode(loopbackNode(electrum.port(), type), type);
    }

    void TearDown() override {
        if (const auto current = appStore->wallet.get())
            runTask(current->close(true));
        for (const auto& opened : m_opened)
            runTask(opened->close(true));
        boxes.reset();
        InstallationTest::TearDown();
    }

    WalletServiceFactory services() override {
        return [this](WalletType type) { return requireWalletServiceFor(type, inputs); };
    }
    std::shared_ptr<WalletLoadingService> loadingService() {
        return std::make_shared<WalletLoadingService>(loadingEnvironment());
    }

    // A new wallet, current once made; with a phrase it joins that phrase's group.
    std::shared_ptr<WalletBase> create(WalletType type, const QString& name,
                                       std::optional<QString> groupPhrase = std::nullopt) {
        const bool child = groupPhrase.has_value();
        const auto vm = std::make_shared<WalletNewVM>(NewWalletArguments{type, std::move(groupPhrase), child},
                                                      appStore, creationService(type), seedSettings());
        reactive::runInAction([&] { vm->name.set(name); });
        runTask(vm->create());
        EXPECT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
        return appStore->wallet.get();
    }

    // Opened beside the current wallet; closed when the test ends.
    std::shared_ptr<WalletBase> open(WalletType type, const QString& name) {
        auto wallet = runTask(loadingService()->load(type, name));
        m_opened.push_back(wallet);
        return wallet;
    }

    // The directory of a wallet's files, looked at without making it (pathForWalletDir makes it).
    static QString walletDir(const QString& name, WalletType type) {
        return QDir(pathForWalletTypeDir(type)).filePath(name);
    }

    FakeElectrumServer electrum;
    std::unique_ptr<qvbox::BoxStore> boxes;
    WalletServiceInputs inputs;

private:
    std::vector<std::shared_ptr<WalletBase>> m_opened;
};

} // namespace qv::test
