#pragma once
// One installation over the real Bitcoin, Dogecoin and Bitcoin Cash engines per test: wallet files in a
// temporary QOVA_WALLET_DIR, the settings harness's database, preferences and in-memory key store, the
// box store the engines keep coin notes in, and an Electrum fake on loopback as the current node of the
// three types. Links: qv_lifecycle, qv_wallets_bitcoin_proxy, qv_fake_electrum, qv_settings_test_support.

#include "app_core/app_store.h"
#include "app_core/exception_handler.h"
#include "core/app_directory.h"
#include "core/payjoin_session.h"
#include "core/unspent_coins_info.h"
#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "lifecycle/wallet_creation_service.h"
#include "lifecycle/wallet_loading_service.h"
#include "lifecycle/wallet_new_vm.h"
#include "proxies/wallet_service_table.h"
#include "secrets/key_service.h"
#include "settings/seed_settings_store.h"
#include "settings/seed_settings_view_model.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"

#include "electrum/fake_electrum_server.h"
#include "loopback_node.h"
#include "run_task.h"
#include "settings_test_support.h"

#include <boxstore/box.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

namespace qv::test {

class RealWalletsTest : public ::testing::Test {
protected:
    static constexpr WalletType kTypes[] = {WalletType::bitcoin, WalletType::dogecoin,
                                            WalletType::bitcoinCash};

    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        qputenv("QOVA_WALLET_DIR", dir.filePath(QStringLiteral("app")).toUtf8());
        setRootDirFromEnv();
        settings = std::shared_ptr<SettingsStore>(harness.load());
        preferences =
            std::shared_ptr<qvprefs::Preferences>(harness.prefs.get(), [](qvprefs::Preferences*) {});
        keys = std::make_shared<KeyService>(*harness.secure);
        authentication = std::make_shared<AuthenticationStore>();
        appStore = std::make_shared<AppStore>(authentication, settings, nullptr);
        ExceptionHandlerEnvironment handler;
        handler.preferences = harness.prefs.get();
        handler.errorFilePath = dir.filePath(QStringLiteral("error.txt"));
        ExceptionHandler::install(std::move(handler));

        qvbox::BoxStore::setWarningHandler([](const std::string&) {});
        boxes = std::make_unique<qvbox::BoxStore>(dir.filePath(QStringLiteral("boxes")).toStdString());
        boxes->registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
        boxes->registerAdapter(std::make_shared<PayjoinSessionAdapter>());
        inputs.unspentCoinsInfo = boxes->openBox("Unspent");
        inputs.payjoinSessions = boxes->openBox("PayjoinSessions");

        for (const WalletType type : kTypes) {
            settings->saveCurrentNode(loopbackNode(electrum.port(), type), type);
        }
    }

    void TearDown() override {
        if (const auto current = appStore->wallet.get())
            runTask(current->close(true));
        for (const auto& opened : m_opened)
            runTask(opened->close(true));
        boxes.reset();
        qunsetenv("QOVA_WALLET_DIR");
        setRootDirFromEnv();
    }

    WalletServiceFactory services() {
        return [this](WalletType type) { return requireWalletServiceFor(type, inputs); };
    }
    std::shared_ptr<WalletCreationService> creationService(WalletType type) {
        return std::make_shared<WalletCreationService>(type, preferences, settings, keys, services());
    }
    std::shared_ptr<SeedSettingsViewModel> seedSettings() {
        return std::make_shared<SeedSettingsViewModel>(*settings, seedStore);
    }
    std::shared_ptr<WalletLoadingService> loadingService() {
        WalletLoadingEnvironment environment;
        environment.preferences = preferences;
        environment.keyService = keys;
        environment.walletServices = services();
        environment.authentication = authentication;
        return std::make_shared<WalletLoadingService>(std::move(environment));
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

    std::optional<QString> storedPassword(const QString& name) {
        try {
            return runTask(keys->getWalletPassword(name));
        } catch (const WalletPasswordNotFoundException&) {
            return std::nullopt;
        }
    }

    QTemporaryDir dir;
    SettingsHarness harness;
    FakeElectrumServer electrum;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<qvprefs::Preferences> preferences;
    std::shared_ptr<KeyService> keys;
    std::shared_ptr<AuthenticationStore> authentication;
    std::shared_ptr<AppStore> appStore;
    std::unique_ptr<qvbox::BoxStore> boxes;
    WalletServiceInputs inputs;
    SeedSettingsStore seedStore;

private:
    std::vector<std::shared_ptr<WalletBase>> m_opened;
};

} // namespace qv::test
