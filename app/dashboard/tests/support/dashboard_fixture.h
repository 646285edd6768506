#pragma once
// A dashboard view model over the in-memory settings, a temporary box folder and a stub wallet of any
// type, for tests of the pages and rows that read it.

#include "core/payjoin_session.h"
#include "dashboard/dashboard_view_model.h"
#include "settings_test_support.h"
#include "stub_wallet.h"

#include <boxstore/box.h>

#include <QTemporaryDir>

#include <memory>

namespace qv::test {

class DashboardFixture {
public:
    DashboardFixture() {
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        boxes = std::make_unique<qvbox::BoxStore>(boxDir.path().toStdString());
        boxes->registerAdapter(std::make_shared<const OrderAdapter>());
        boxes->registerAdapter(std::make_shared<const PayjoinSessionAdapter>());
        boxes->registerAdapter(std::make_shared<const AnonpayInvoiceInfoAdapter>());
        services.anonpayTransactionsStore =
            std::make_shared<AnonpayTransactionsStore>(boxes->openBox(AnonpayInvoiceInfo::boxName));
        services.ordersStore =
            std::make_shared<OrdersStore>(boxes->openBox("Orders", qvcommon::SecureBytes(32, 7)), settings);
        payjoinBox = boxes->openBox(PayjoinSession::boxName);
        services.payjoinTransactionsStore = std::make_shared<PayjoinTransactionsStore>(payjoinBox);
        services.appStore = appStore;
        services.settingsStore = settings;
        services.preferences = prefs;
        services.keyService = std::make_shared<KeyService>(*harness.secure);
        services.transactionFilterStore = std::make_shared<TransactionFilterStore>(appStore);
        services.tradeFilterStore = std::make_shared<TradeFilterStore>();
        services.orderFilterStore = std::make_shared<OrderFilterStore>();
        services.tradesStore = std::make_shared<TradesStore>(appStore);
        services.tradeMonitor = std::make_shared<TradeMonitor>(appStore, prefs, services.tradesStore,
                                                               std::make_shared<ExchangeProviderFactory>(),
                                                               TradeMonitorOptions{&clock, {}});
        services.accountListFactory = [] { return std::shared_ptr<WalletAccountListViewModel>(); };
        services.scheduler = &clock;
    }

    // A stub wallet made current; `ready` sets it up before it is.
    std::shared_ptr<StubWallet> open(WalletType type,
                                     std::optional<HardwareWalletType> hardware = std::nullopt,
                                     const std::function<void(StubWallet&)>& ready = {}) {
        auto info = walletInfoFor(QStringLiteral("Main %1").arg(walletTypeToDisplayName(type)), type);
        info->hardwareWalletType = hardware;
        auto w = std::make_shared<StubWallet>(info, nullptr, type, hardware);
        w->stubHistory();
        if (ready)
            ready(*w);
        reactive::runInAction([&] { appStore->wallet.set(w); });
        return w;
    }
    // A view model of the wallet current now.
    std::shared_ptr<DashboardViewModel> model() {
        services.balanceViewModel =
            std::make_shared<BalanceViewModel>(appStore, std::make_shared<FiatConversionStore>(), settings);
        return std::make_shared<DashboardViewModel>(services);
    }

    QTemporaryDir boxDir;
    SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<qvprefs::Preferences> prefs{qvprefs::Preferences::inMemory()};
    std::unique_ptr<qvbox::BoxStore> boxes;
    std::shared_ptr<qvbox::Box> payjoinBox;
    reactive::ManualScheduler clock;
    DashboardServices services;
};

} // namespace qv::test
