#pragma once
// The home parts' tests: the shared dashboard fixture over a stub wallet of any type (with a chain and
// its own coin's balance) and the scriptable coin doubles, the widgets in the light theme in a shown
// window, and a recorder of where the parts go.

#include "core/payjoin_session.h"
#include "core/transaction_description.h"
#include "core_services/xchacha20_file_utils.h"
#include "dashboard/csv_export_service.h"
#include "dashboard/dashboard_view_model.h"
#include "dashboard/tests/dashboard_test_proxies.h"
#include "ui/classic/routing/route_table.h"
#include "ui/new/home/assets_history/home_actions.h"
#include "ui/new/kit/kit_style.h"

#include "dashboard_fixture.h"
#include "kit_themed_test.h"
#include "page_test_support.h"
#include "settings_test_support.h"
#include "stub_wallet.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

namespace qv::test {

class HomeWallet : public StubWallet {
public:
    HomeWallet(const QString& name, WalletType type, std::optional<int> chain)
        : StubWallet(info(name, type), nullptr, type, std::nullopt), chain(chain) {
        stubHistory();
        // Every engine lists its own coin among its balances.
        const CryptoCurrency::Ptr coin = currency();
        setBalance(coin, std::make_shared<Balance>(Money(100000, coin), Money::zero(coin)));
    }
    std::optional<int> chain;
    std::optional<int> chainId() const override { return chain; }

private:
    static std::shared_ptr<WalletInfo> info(const QString& name, WalletType type) {
        auto i = walletInfoFor(name, type);
        i->save();
        return i;
    }
};

// Records every way out; routes are the no-route pages.
class RecordingActions : public newui::HomeActions {
public:
    struct Call {
        QString what; // "transaction", "route", "page", "url"
        QString name;
        std::any arguments;
        bool asPage = false;
    };
    std::vector<Call> calls;
    std::shared_ptr<CsvExportService> csv;

    void openTransaction(QWidget*, std::shared_ptr<TransactionInfo> transaction, bool asPage) override {
        calls.push_back({QStringLiteral("transaction"), transaction->id(), transaction, asPage});
    }
    void pushRoute(QWidget* from, const QString& route, std::any arguments) override {
        calls.push_back({QStringLiteral("route"), route, arguments});
        if (Navigator* navigator = newui::navigatorOf(from))
            navigator->pushNamed(route, std::move(arguments));
    }
    void openPage(QWidget*, const QString& typeName, const QString&, std::any arguments) override {
        calls.push_back({QStringLiteral("page"), typeName, std::move(arguments)});
    }
    void openUrl(const QUrl& url) override { calls.push_back({QStringLiteral("url"), url.toString(), {}}); }
    PageRoute route(const RouteSettings& settings) override {
        PageRoute route;
        route.name = settings.name;
        const std::optional<QString> name = settings.name;
        route.builder = [name](QWidget* parent) { return makeNoRoutePage(name, parent); };
        return route;
    }
    std::shared_ptr<CsvExportService> csvExportService() override { return csv; }

    QStringList names(const QString& what) const {
        QStringList out;
        for (const Call& c : calls)
            if (c.what == what)
                out << c.name;
        return out;
    }
};

class HomeTest : public ThemedTest, public DashboardFixture {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        registerDashboardProxies();
        m_scale = newui::setAnimationScale(0);
        ASSERT_TRUE(boxDir.isValid());
        reactive::runInAction([&] { settings->languageCode.set(QStringLiteral("en")); });
        boxes->registerAdapter(std::make_shared<const TransactionDescriptionAdapter>());
        descriptions = boxes->openBox("TransactionDescriptions");
        services.walletFiles = encryptionFileUtilsFor(false);
        reactive::runInAction([] {
            evmChainScript()->selectedChainId.set(1);
            moneroDouble()->accounts.set({Account{0, QStringLiteral("Main"), {}}});
            moneroDouble()->currentAccount.set(Account{0, QStringLiteral("Main"), {}});
        });
        evmChainScript()->usdt0Tokens = {};
        evmChainScript()->scriptedHistoryStatus.reset();
        actions = std::make_shared<RecordingActions>();
        CsvExportService::Options csv;
        csv.cacheDirectory = boxDir.filePath(QStringLiteral("cache"));
        actions->csv = std::make_shared<CsvExportService>(descriptions, csv);
        window.resize(420, 820);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        closeWindowAndDialogs(window);
        newui::setAnimationScale(m_scale);
    }

    std::shared_ptr<HomeWallet> open(const QString& name, WalletType type,
                                     std::optional<int> chain = std::nullopt) {
        auto w = std::make_shared<HomeWallet>(name, type, chain);
        reactive::runInAction([&] { appStore->wallet.set(w); });
        return w;
    }
    std::shared_ptr<DashboardViewModel> dashboard() {
        auto vm = model();
        vm->loadFilterItems();
        return vm;
    }
    static std::shared_ptr<TransactionInfo> tx(const QString& id, TransactionDirection direction,
                                               qint64 secondsAgo, int confirmations = 3,
                                               int raw = currency_raw::btc) {
        auto t = std::make_shared<TransactionInfo>();
        t->setId(id);
        t->setTxHash(id);
        t->setAmount(Money(12345, CryptoCurrency::deserialize(raw)));
        t->setDirection(direction);
        t->setIsPending(confirmations == 0);
        t->setConfirmations(confirmations);
        t->setDate(QDateTime::currentDateTime().addSecs(-secondsAgo));
        return t;
    }
    static void put(WalletBase& w, std::shared_ptr<TransactionInfo> t) {
        w.transactionHistory().addOne(std::move(t));
    }

    std::shared_ptr<qvbox::Box> descriptions;
    std::shared_ptr<RecordingActions> actions;
    QWidget window;

private:
    double m_scale = 1;
};

} // namespace qv::test
