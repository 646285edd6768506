#pragma once
// One installation per test for the lifecycle: an application directory of its own (wallet files go
// there), the settings harness's database, preferences and in-memory key store, the exception handler
// writing into the directory, the app store, and a new wallet engine double behind the proxy doubles.

#include "app_core/app_store.h"
#include "app_core/exception_handler.h"
#include "core/app_directory.h"
#include "core/wallet_info.h"
#include "lifecycle/wallet_creation_service.h"
#include "lifecycle/wallet_loading_service.h"
#include "proxies/wallet_service_table.h"
#include "secrets/key_service.h"
#include "settings/seed_settings_store.h"
#include "settings/seed_settings_view_model.h"

#include "proxy_doubles.h"
#include "run_task.h"
#include "settings_test_support.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace qv::test {

// The dialogs as the user would see them; nothing is clicked, the notice answers `showSeeds`.
class RecordingSeedsPresenter : public CorruptedSeedsPresenter {
public:
    int notices = 0;
    QStringList shown;
    bool answerShow = true;
    QCoro::Task<bool> showCorruptedSeedsNotice() override {
        ++notices;
        co_return answerShow;
    }
    QCoro::Task<> showSeeds(QString text) override {
        shown.append(text);
        co_return;
    }
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        qputenv("QOVA_WALLET_DIR", dir.filePath(QStringLiteral("app")).toUtf8());
        setRootDirFromEnv();
        engine = std::make_shared<WalletEngineDouble>();
        proxyEngine() = engine;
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
        errors = std::make_shared<AuthenticatedErrorStream>();
    }
    void TearDown() override {
        proxyEngine().reset();
        qunsetenv("QOVA_WALLET_DIR");
        setRootDirFromEnv();
    }

    static WalletServiceFactory services() {
        return [](WalletType type) { return createWalletServiceFor(type, WalletServiceInputs{}); };
    }

    std::shared_ptr<WalletLoadingService> loadingService() {
        WalletLoadingEnvironment environment;
        environment.preferences = preferences;
        environment.keyService = keys;
        environment.walletServices = services();
        environment.authentication = authentication;
        environment.presenter = presenter;
        environment.authenticatedErrors = errors;
        return std::make_shared<WalletLoadingService>(std::move(environment));
    }

    std::shared_ptr<WalletCreationService> creationService(WalletType type) {
        return std::make_shared<WalletCreationService>(type, preferences, settings, keys, services());
    }

    std::shared_ptr<SeedSettingsViewModel> seedSettings() {
        return std::make_shared<SeedSettingsViewModel>(*settings, seedStore);
    }

    // A stored wallet of an earlier run: its record (in this sort order), its file and its password.
    QString storeWallet(const QString& name, WalletType type, int sortOrder, const QString& password,
                        const QString& phrase = newDoublePhrase()) {
        auto record = std::make_shared<WalletInfo>();
        record->name = name;
        record->type = type;
        record->id = WalletBase::idFor(name, type);
        record->sortOrder = sortOrder;
        record->save();
        runTask(keys->saveWalletPassword(password, name));
        return WalletEngineDouble::writeWalletFile(name, type, password,
                                                   DoubleWallet::Contents{phrase, {}, {}, {}});
    }

    std::optional<QString> storedPassword(const QString& name) {
        try {
            return runTask(keys->getWalletPassword(name));
        } catch (const WalletPasswordNotFoundException&) {
            return std::nullopt;
        }
    }

    QString errorFile() const {
        QFile file(dir.filePath(QStringLiteral("error.txt")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir dir;
    SettingsHarness harness;
    std::shared_ptr<WalletEngineDouble> engine;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<qvprefs::Preferences> preferences;
    std::shared_ptr<KeyService> keys;
    std::shared_ptr<AuthenticationStore> authentication;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<RecordingSeedsPresenter> presenter = std::make_shared<RecordingSeedsPresenter>();
    std::shared_ptr<AuthenticatedErrorStream> errors;
    SeedSettingsStore seedStore;
};

} // namespace qv::test
