#pragma once
// What the WalletConnect service's tests share: a sheet queue that records every sheet and answers the
// request sheets as the test says, a key service with one fixed EVM (or Solana) account, and the global
// registry filled with them, the app store and the service over a loopback relay.

#include "app_core/app_store.h"
#include "core_services/service_registry.h"
#include "web3/wallet_connect/bottom_sheet_service.h"
#include "web3/wallet_connect/wallet_connect_chains.h"
#include "web3/wallet_connect/wallet_connect_key_service.h"
#include "web3/wallet_connect/wallet_kit_service.h"

#include "fake_walletconnect_relay.h"
#include "prefs/preferences.h"
#include "securestore/memory_secure_store.h"
#include "settings_test_support.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <vector>

namespace qv::test {

// Every sheet as it was queued; request sheets answered after a turn of the event loop.
class RecordingSheets : public BottomSheetService {
public:
    struct Queued {
        wc_sheet::Sheet sheet;
        int closeAfter = 0;
        bool dismissible = false;
    };
    std::vector<Queued> queued;
    WCSheetAnswer connectionAnswer = WCBottomSheetResult::one;
    WCSheetAnswer signingAnswer = WCBottomSheetResult::one;

    QCoro::Task<WCSheetAnswer> queueBottomSheet(wc_sheet::Sheet sheet, int closeAfter = 0,
                                                bool isModalDismissible = false) override {
        queued.push_back({sheet, closeAfter, isModalDismissible});
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (std::holds_alternative<wc_sheet::ConnectionRequest>(sheet))
            co_return connectionAnswer;
        if (std::holds_alternative<wc_sheet::SigningRequest>(sheet))
            co_return signingAnswer;
        co_return std::nullopt;
    }
    void showNext() override {}

    template <class S> std::vector<S> all() const {
        std::vector<S> out;
        for (const Queued& q : queued)
            if (const S* s = std::get_if<S>(&q.sheet))
                out.push_back(*s);
        return out;
    }
    template <class S> const Queued* last() const {
        for (auto it = queued.rbegin(); it != queued.rend(); ++it)
            if (std::holds_alternative<S>(it->sheet))
                return &*it;
        return nullptr;
    }
};

// The account the wallet offers: an EVM address on the six EVM chains (or nothing for other types).
class FixedKeyService : public WalletConnectKeyService {
public:
    QString privateKey;
    QString address;
    // False: the wallet's selected chain is none of the six, so getKeysForChain has nothing.
    bool onSupportedChain = true;

    QList<ChainKeyModel> getKeys(WalletBase& wallet) override {
        if (!isEVMCompatibleChain(wallet.type()))
            return {};
        QStringList chains;
        for (const char* id :
             {"eip155:1", "eip155:137", "eip155:8453", "eip155:42161", "eip155:56", "eip155:4663"})
            chains.append(QString::fromLatin1(id));
        return {ChainKeyModel{chains, privateKey, address}};
    }
    QList<ChainKeyModel> getKeysForChain(WalletBase& wallet) override {
        return onSupportedChain ? getKeys(wallet) : QList<ChainKeyModel>();
    }
};

class KitWallet : public StubWallet {
public:
    KitWallet(WalletType type, const QString& name)
        : StubWallet(walletInfoFor(name, type), nullptr, type, std::nullopt) {}
    QCoro::Task<void> close(bool) override { co_return; }
};

// The global registry with the app store, the recording sheets, the key service and the service over
// the loopback relay; every line the service logs is kept.
class KitHarness {
public:
    KitHarness() {
        serviceRegistry().reset();
        WalletConnectEndpoints endpoints = WalletConnectEndpoints::current();
        endpoints.relayUrl = relay.url().toString();
        endpoints.projectId = QStringLiteral("corvane-tests");
        WalletConnectEndpoints::replace(endpoints);
        settings = std::shared_ptr<SettingsStore>(settingsHarness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        sheets = std::make_shared<RecordingSheets>();
        keys = std::make_shared<FixedKeyService>();
        keys->privateKey = QStringLiteral("0123456789abcdef").repeated(4);
        keys->address = QStringLiteral("0x14791697260e4c9a71f18484c9f997b308e59325");
        prefs = std::shared_ptr<qvprefs::Preferences>(
            qvprefs::Preferences::open(dir.filePath(QStringLiteral("preferences.json"))));
        service = std::make_shared<WalletKitServiceBase>(
            sheets, keys, appStore, prefs, secure, [this](const QString& line) { logged.append(line); });
        ServiceRegistry& registry = serviceRegistry();
        registry.registerSingleton<AppStore>(appStore);
        registry.registerSingleton<BottomSheetService>(sheets);
        registry.registerSingleton<WalletConnectKeyService>(keys);
        registry.registerSingleton<WalletKitServiceBase>(service);
        appStore->setWalletKitService(service);
        m_registered = service;
    }
    // The chain handlers that a client holds keep the app store alive, and the store the registered
    // service: each service in use is released and the store lets go of its service, so that nothing of
    // this harness outlives it (no relay reconnecting, no line reaching its log).
    ~KitHarness() {
        for (const std::shared_ptr<WalletKitServiceBase>& kit : {m_registered, service}) {
            if (!kit)
                continue;
            QCoro::Task<> releasing = kit->onDispose();
        }
        appStore->setWalletKitService(nullptr);
        serviceRegistry().reset();
    }

    // The wallet made current directly, the client made and started for it.
    void openAndStart(WalletType type, const QString& name = QStringLiteral("kit")) {
        auto wallet = std::make_shared<KitWallet>(type, name);
        reactive::runInAction([&] { appStore->wallet.set(wallet); });
        service->create();
        bool done = false;
        [[maybe_unused]] auto started = startAndMark(&done);
        EXPECT_TRUE(waitUntil([&] { return done; }));
    }

    QCoro::Task<> startAndMark(bool* done) {
        co_await service->init();
        *done = true;
    }

    QTemporaryDir dir;
    qvwc::test::FakeWalletConnectRelay relay;
    SettingsHarness settingsHarness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<RecordingSheets> sheets;
    std::shared_ptr<FixedKeyService> keys;
    std::shared_ptr<qvprefs::Preferences> prefs;
    qvsecure::MemorySecureStore secure;
    std::shared_ptr<WalletKitServiceBase> service;
    QStringList logged;

private:
    std::shared_ptr<WalletKitServiceBase> m_registered;
};

} // namespace qv::test
