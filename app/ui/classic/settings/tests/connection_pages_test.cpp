#include "ui/classic/settings/connection_pages_module.h"
#include "ui/classic/settings/connection_sync_page.h"
#include "ui/classic/settings/domain_lookups_page.h"
#include "ui/classic/settings/settings_cells.h"

#include "app_core/app_store.h"
#include "app_core/authentication_store.h"
#include "app_core/exception_handler.h"
#include "app_core/tor_utils.h"
#include "settings/preferences_key.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/kit/fullscreen_dialog.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/pickers.h"

#include "alert_language_test_support.h"
#include "kit_themed_test.h"
#include "page_test_support.h"
#include "run_task.h"
#include "settings_test_support.h"
#include "started_tor.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include <QAbstractButton>
#include <QDir>
#include <QHostAddress>
#include <QLabel>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

// A wallet of any type and chain that notes, at each connection, whether Tor was up by then.
class SpyWallet : public test::StubWallet {
public:
    SpyWallet(WalletType type, std::optional<int> chain, bool rescan)
        : StubWallet(test::walletInfoFor(QStringLiteral("w"), type), nullptr, type, std::nullopt), m_chain(chain),
          m_rescan(rescan) {}
    std::optional<int> chainId() const override { return m_chain; }
    bool hasRescan() const override { return m_rescan; }
    QCoro::Task<void> connectToNode(std::shared_ptr<Node> node) override {
        const QovaTorInstancePtr tor = sharedTorInstance();
        connections << node->uriRaw();
        torUpAtConnection << (tor && tor->started() && tor->port() != -1);
        co_return;
    }
    QStringList connections;
    QList<bool> torUpAtConnection;

private:
    std::optional<int> m_chain;
    bool m_rescan;
};

int freeLoopbackPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

class ConnectionPagesTest : public test::ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        ExceptionHandlerEnvironment handler;
        handler.errorFilePath = dir.filePath(QStringLiteral("error.txt"));
        ExceptionHandler::install(std::move(handler));
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        registry.registerSingleton<SettingsStore>(settings);
        registry.registerSingleton<AppStore>(appStore);
        RegistrySetup setup(registry);
        connectionPagesModule().registerServices(setup);
        previousTor = sharedTorInstance();
        setSharedTorInstance(std::make_shared<test::StartedTor>(52142));
        resetTorStartFlag();
        std::vector<RouteEntry> routes = connectionPageRoutes();
        for (const char* stand : {"/base", "/rescan", "/manage_pow_nodes"})
            routes.push_back(named(QString::fromLatin1(stand)));
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = test::showNavigator(window, *table, QSize(420, 820), QStringLiteral("/base"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        test::closeWindowAndDialogs(window);
        if (torch)
            test::runTask(torch->stop());
        setSharedTorInstance(previousTor);
        resetTorStartFlag();
        setFullscreenDialogHook({});
        ExceptionHandler::install({});
    }
    static RouteEntry named(const QString& name) {
        return {name, PageRouteKind::standard, route_flags::none,
                [name](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
                    return handleRouteWithPlatformAwareness([name](QWidget* parent) {
                        auto* page = new QWidget(parent);
                        page->setObjectName(name);
                        return page;
                    });
                }};
    }
    std::shared_ptr<SpyWallet> current(WalletType type, std::optional<int> chain = std::nullopt,
                                       bool rescan = false) {
        auto wallet = std::make_shared<SpyWallet>(type, chain, rescan);
        appStore->wallet.set(wallet);
        return wallet;
    }
    ConnectionSyncPage* openConnections() {
        navigator->pushNamed(QStringLiteral("/connection_sync_page"));
        auto* page = qobject_cast<ConnectionSyncPage*>(navigator->currentPage());
        if (page)
            waitUntil([&] { return page->list() && page->list()->isVisible(); });
        return page;
    }
    QWidget* top() const { return navigator->currentPage(); }
    static void tap(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    static QAbstractButton* switchOf(ConnectionSyncPage* page, const QString& key) {
        kit::ListItemStyleWrapper* row = page->list()->row(key);
        return row ? row->findChild<QAbstractButton*>(QStringLiteral("list_item_switch")) : nullptr;
    }
    template <class T = QWidget> T* shown(const QString& name) const { return test::shownWidget<T>(name); }

    QTemporaryDir dir;
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QWidget window;
    Navigator* navigator = nullptr;
    QovaTorInstancePtr previousTor;
    std::shared_ptr<QovaTorTorch> torch;
};

TEST_F(ConnectionPagesTest, RowsFollowTheWalletAndWhetherTorCanRun) {
    const QString tor = QStringLiteral("enable_builtin_tor");
    const QString exchange = QStringLiteral("disable_automatic_exchange_status_updates");
    const QStringList tail{QStringLiteral("fiat_api"), QStringLiteral("swap"), QStringLiteral("domain_lookups")};
    struct Case {
        WalletType type;
        std::optional<int> chain;
        bool rescan;
        QStringList middle;
        bool rescanRow;
    };
    const std::vector<Case> cases{
        {WalletType::bitcoin, std::nullopt, true, {QStringLiteral("enable_mempool_api")}, false},
        {WalletType::litecoin, std::nullopt, true, {}, false},
        {WalletType::monero, std::nullopt, true, {}, true},
        {WalletType::ethereum, 1, false, {QStringLiteral("can_use_blink_protection"), QStringLiteral("can_use_etherscan")},
         false},
        {WalletType::base, 8453, false, {QStringLiteral("can_use_blink_protection"), QStringLiteral("can_use_basescan")},
         false},
        {WalletType::polygon, 137, false, {QStringLiteral("can_use_polygonscan")}, false},
        {WalletType::bsc, 56, false, {QStringLiteral("can_use_bscscan")}, false},
        {WalletType::nano, std::nullopt, false, {QStringLiteral("manage_pow_nodes")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enumToString(c.type).toStdString());
        current(c.type, c.chain, c.rescan);
        ConnectionSyncPage* page = openConnections();
        ASSERT_NE(page, nullptr);
        QStringList expected{tor, exchange};
        expected << c.middle << tail;
        if (c.rescanRow)
            expected << QStringLiteral("rescan");
        EXPECT_EQ(page->rowKeys(), expected);
        navigator->pop();
        ASSERT_TRUE(waitUntil([&] { return top()->objectName() == QStringLiteral("/base"); }));
    }

    // Without Tor on this machine there is no Tor row; a Russian interface names the BSC row in Russian.
    setSharedTorInstance(std::make_shared<QovaTorDisabled>());
    settings->languageCode.set(QStringLiteral("ru"));
    current(WalletType::bsc, 56);
    ConnectionSyncPage* page = openConnections();
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->rowKeys().contains(tor));
    auto* title = page->list()->row(QStringLiteral("can_use_bscscan"))->findChild<QLabel*>(QStringLiteral("list_item_title"));
    EXPECT_EQ(title->text(), QStringLiteral("\u0418\u0441\u0442\u043e\u0440\u0438\u044f BSC (Corvane / Ankr)"));
}

TEST_F(ConnectionPagesTest, TheMempoolServiceGoesOffOnlyWhenTheWarningIsConfirmed) {
    current(WalletType::bitcoin);
    ConnectionSyncPage* page = openConnections();
    ASSERT_NE(page, nullptr);
    const QString key = QStringLiteral("enable_mempool_api");
    ASSERT_TRUE(settings->useMempoolFeeAPI.get());

    tap(switchOf(page, key));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("mempool_off_alert")) != nullptr; }));
    EXPECT_EQ(test::englishLeftOnTheAlertOf(shown(QStringLiteral("mempool_cancel_button"))),
              QStringList()); // open while the language changes
    tap(shown(QStringLiteral("mempool_cancel_button")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("mempool_off_alert")) == nullptr; }));
    EXPECT_TRUE(settings->useMempoolFeeAPI.get());
    ASSERT_TRUE(waitUntil([&] { return switchOf(page, key) && switchOf(page, key)->isChecked(); }))
        << "the switch shows the setting again";

    tap(switchOf(page, key));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("mempool_confirm_button")) != nullptr; }));
    tap(shown(QStringLiteral("mempool_confirm_button")));
    ASSERT_TRUE(waitUntil([&] { return !settings->useMempoolFeeAPI.get(); }));
    ASSERT_TRUE(waitUntil([&] { return switchOf(page, key) && !switchOf(page, key)->isChecked(); }));

    // Switching on asks nothing.
    tap(switchOf(page, key));
    ASSERT_TRUE(waitUntil([&] { return settings->useMempoolFeeAPI.get(); }));
    EXPECT_EQ(shown(QStringLiteral("mempool_off_alert")), nullptr);
}

TEST_F(ConnectionPagesTest, AModePickerStoresTheChoiceAndTheRowShowsIt) {
    current(WalletType::monero, std::nullopt, true);
    ConnectionSyncPage* page = openConnections();
    ASSERT_NE(page, nullptr);
    const auto valueOf = [&](const QString& key) {
        auto* value = page->list()->row(key)->findChild<QLabel*>(QStringLiteral("list_item_value"));
        return value ? value->text() : QString();
    };
    EXPECT_EQ(valueOf(QStringLiteral("fiat_api")), QStringLiteral("Enabled"));
    tap(page->list()->row(QStringLiteral("fiat_api")));
    auto* picker = shown<kit::PickerView>(QStringLiteral("fiat_api_picker"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->selectedItemLabel()->text(), QStringLiteral("Enabled"));
    EXPECT_EQ(picker->shownIndexes(), (QList<int>{1, 2}));
    picker->chooseRow(0);
    ASSERT_TRUE(waitUntil([&] { return valueOf(QStringLiteral("fiat_api")) == QStringLiteral("Tor only"); }));
    EXPECT_EQ(settings->fiatApiMode.get(), &FiatApiMode::torOnly());
    EXPECT_EQ(settings->exchangeStatus.get(), &ExchangeApiMode::enabled());
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("fiat_api_picker")) == nullptr; }));

    // The swap picker, reached by the keyboard.
    QWidget* swap = page->list()->row(QStringLiteral("swap"));
    swap->setFocus();
    QTest::keyClick(swap, Qt::Key_Return);
    picker = shown<kit::PickerView>(QStringLiteral("swap_picker"));
    ASSERT_NE(picker, nullptr);
    picker->chooseRow(1); // "Disabled", after "Tor only" in the list without the current "Enabled"
    ASSERT_TRUE(waitUntil([&] { return settings->exchangeStatus.get() == &ExchangeApiMode::disabled(); }));
    ASSERT_TRUE(waitUntil([&] { return valueOf(QStringLiteral("swap")) == QStringLiteral("Disabled"); }));

    // The navigation rows open their routes.
    tap(page->list()->row(QStringLiteral("rescan")));
    ASSERT_TRUE(waitUntil([&] { return top()->objectName() == QStringLiteral("/rescan"); }));
}

TEST_F(ConnectionPagesTest, LookupSwitchesInTheirOrderWriteTheirOwnSetting) {
    current(WalletType::monero);
    ConnectionSyncPage* connections = openConnections();
    ASSERT_NE(connections, nullptr);
    tap(connections->list()->row(QStringLiteral("domain_lookups")));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<DomainLookupsPage*>(top()) != nullptr; }));
    auto* page = qobject_cast<DomainLookupsPage*>(top());
    ASSERT_EQ(page->cells().size(), 15);
    QStringList labels;
    for (SettingsSwitcherCell* cell : page->cells())
        labels << cell->title();
    QStringList expected;
    for (AddressSource source : lookupSources())
        expected << addressSourceInfo(source).label;
    EXPECT_EQ(labels, expected);
    EXPECT_EQ(page->cells().front()->objectName(), QStringLiteral("lookup_lnurlPay"));
    for (SettingsSwitcherCell* cell : page->cells()) {
        EXPECT_EQ(cell->value(), cell->objectName() != QStringLiteral("lookup_thorChain")) << cell->title().toStdString();
        QWidget* icon = cell->findChild<QWidget*>(QStringLiteral("lookup_blank_icon"));
        if (!icon)
            icon = cell->findChild<QWidget*>(QStringLiteral("lookup_icon"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->size(), QSize(24, 24));
    }
    SettingsSwitcherCell* ens = page->findChild<SettingsSwitcherCell*>(QStringLiteral("lookup_ens"));
    ASSERT_NE(ens, nullptr);
    tap(ens->switcher());
    ASSERT_TRUE(waitUntil([&] { return !settings->lookupsENS.get(); }));
    EXPECT_EQ(harness.prefs->getBool(QStringLiteral("looks_up_ens")), std::optional<bool>(false));
    EXPECT_FALSE(ens->value());
    // A change made elsewhere shows too.
    settings->lookupsThorChain.set(true);
    EXPECT_TRUE(page->findChild<SettingsSwitcherCell*>(QStringLiteral("lookup_thorChain"))->value());
}

TEST_F(ConnectionPagesTest, SwitchingTheRealTorOnShowsTheDialogAndReconnectsOnceAfterItsPort) {
    QovaTorInstance::Options options;
    options.port = freeLoopbackPort();
    options.cacheDirectory = dir.filePath(QStringLiteral("tor"));
    options.extraTorrcLines = {QStringLiteral("DisableNetwork 1")};
    torch = test::runTask(QovaTorTorch::getInstance(options));
    ASSERT_TRUE(torch) << "no tor program installed (scripts/install-deps)";
    setSharedTorInstance(torch);
    Node node;
    node.id = 1;
    node.setUriRaw(QStringLiteral("127.0.0.1:18081"));
    node.setTypeRaw(serializeToInt(WalletType::monero));
    settings->saveCurrentNode(node, WalletType::monero);
    std::shared_ptr<SpyWallet> wallet = current(WalletType::monero);
    ConnectionSyncPage* page = openConnections();
    ASSERT_NE(page, nullptr);

    tap(switchOf(page, QStringLiteral("enable_builtin_tor")));
    EXPECT_TRUE(settings->currentBuiltinTor.get());
    EXPECT_EQ(harness.prefs->getBool(PreferencesKey::builtinTor), std::optional<bool>(true));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("fullscreen_progress_dialog")) != nullptr; }));
    EXPECT_NE(shown(QStringLiteral("fullscreen_progress_indicator")), nullptr);
    // Neither Escape nor a press beside the spinner takes it away.
    QWidget* dialog = shown(QStringLiteral("fullscreen_progress_dialog"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_NE(shown(QStringLiteral("fullscreen_progress_dialog")), nullptr);
    auto* notice = shown<kit::BaseAlertDialog>(QStringLiteral("tor_notice_alert"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->titleText(), QStringLiteral("Tor connection"));
    EXPECT_EQ(test::englishLeftOnTheAlertOf(notice), QStringList()); // open while the language changes
    // With a folder for the roads' pictures, the window as the user sees it now.
    if (const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS"); !folder.isEmpty()) {
        EXPECT_TRUE(window.grab().save(QDir(folder).filePath(QStringLiteral("tor_switching_on.png"))));
    }
    EXPECT_TRUE(wallet->connections.isEmpty());
    // The list built again for the new value is shown under them.
    ASSERT_TRUE(waitUntil([&] { return page->list() && page->list()->isVisible(); }));
    EXPECT_GT(page->list()->height(), 200);

    ASSERT_TRUE(waitUntil([&] { return !wallet->connections.isEmpty(); }, 20000));
    EXPECT_EQ(wallet->connections, QStringList{QStringLiteral("127.0.0.1:18081")});
    EXPECT_EQ(wallet->torUpAtConnection, QList<bool>{true});
    EXPECT_TRUE(torch->torList().front()->isRunning());
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("fullscreen_progress_dialog")) == nullptr; }, 5000));
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(wallet->connections.size(), 1);
    EXPECT_TRUE(switchOf(page, QStringLiteral("enable_builtin_tor"))->isChecked());
}

} // namespace
} // namespace qv
