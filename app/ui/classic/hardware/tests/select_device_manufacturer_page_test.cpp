#include "ui/classic/hardware/hardware_routes.h"
#include "ui/classic/hardware/select_device_manufacturer_page.h"

#include "core/app_database.h"
#include "core_services/hardware/connect_device_params.h"
#include "core_services/service_registry.h"
#include "proxies/offered_wallet_types.h"
#include "ui/classic/new_wallet/new_wallet_type_page.h"
#include "ui/classic/routing/navigator.h"

#include "alert_language_test_support.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"
#include "proxy_doubles.h"
#include "wait_until.h"

#include <QApplication>
#include <QLabel>
#include <QGraphicsOpacityEffect>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace qv {
namespace {

using test::waitUntil;
using Type = HardwareWalletType;

// A build of several coins (the devices route asks for the coin); before anything of this binary reads
// the proxy globals.
const bool kProxies = (test::registerProxyDoubles({WalletType::bitcoin, WalletType::monero, WalletType::ethereum}), true);

class SelectDeviceManufacturerPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kProxies);
        // The coin list looks at the wallets there are.
        ASSERT_TRUE(dir.isValid());
        openAppDatabase(dir.filePath(QStringLiteral("qova.db")));
        std::vector<RouteEntry> routes = hardwareRoutes();
        for (const char* name : {"/", "/restore/hardware_wallet/accounts", "/restore_wallet", "/device/connect"}) {
            // Stand-ins that keep what they were opened with.
            routes.insert(routes.begin(), test::blankPageRoute(QString::fromLatin1(name),
                                                              route_flags::named | route_flags::keepsArguments));
        }
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = test::showNavigator(window, *table, {420, 800}, QStringLiteral("/"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        test::closeWindowAndDialogs(window);
        closeAppDatabase();
    }

    // The page as the route builds it, with the camera and the scan scripted.
    SelectDeviceManufacturerPage* open(SelectDeviceManufacturerArguments arguments = {}) {
        arguments.checkPermission = [this](QWidget*) -> QCoro::Task<bool> {
            ++permissionAsks;
            co_return cameraAllowed;
        };
        arguments.scanForRestoring = [this](QWidget*) -> QCoro::Task<RestoredWallet> {
            ++scans;
            if (!scanned)
                throw std::runtime_error("the scan was cancelled");
            co_return *scanned;
        };
        auto* page = new SelectDeviceManufacturerPage(std::move(arguments));
        navigator->push(handleRouteWithPlatformAwareness([page](QWidget* parent) {
            page->setParent(parent);
            return page;
        }));
        page->ensureBuilt();
        QApplication::processEvents();
        return page;
    }
    static QStringList tiles(SelectDeviceManufacturerPage* page) {
        QStringList names;
        for (auto* tile : page->findChildren<ManufacturerOptionTile*>())
            names << tile->objectName() + (tile->isUnavailable() ? QStringLiteral(" (soon)") : QString());
        return names;
    }
    static ManufacturerOptionTile* tile(SelectDeviceManufacturerPage* page, const char* maker) {
        return page->findChild<ManufacturerOptionTile*>(QStringLiteral("select_manufacturer_%1_tile").arg(maker));
    }

    QTemporaryDir dir;
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QWidget window;
    Navigator* navigator = nullptr;
    int permissionAsks = 0;
    int scans = 0;
    bool cameraAllowed = true;
    std::optional<RestoredWallet> scanned;
};

TEST_F(SelectDeviceManufacturerPageTest, TheListedMakersFollowTheArguments) {
    struct Case {
        bool showUnavailable;
        std::optional<QList<Type>> filter;
        QStringList expected;
    };
    const Case cases[] = {
        {false, std::nullopt,
         {"select_manufacturer_ledger_tile", "select_manufacturer_trezor_tile", "select_manufacturer_coldcard_tile"}},
        {false, QList<Type>{Type::pastelle, Type::coldcard, Type::seedsigner},
         {"select_manufacturer_pastelle_tile", "select_manufacturer_coldcard_tile"}},
        {true, std::nullopt,
         {"select_manufacturer_ledger_tile", "select_manufacturer_trezor_tile", "select_manufacturer_coldcard_tile",
          "select_manufacturer_bitbox_tile (soon)", "select_manufacturer_seedsigner_tile (soon)",
          "select_manufacturer_foundation_tile (soon)", "select_manufacturer_keystone_tile (soon)"}},
    };
    for (const Case& c : cases) {
        SelectDeviceManufacturerArguments arguments;
        arguments.showUnavailable = c.showUnavailable;
        arguments.availableHardwareWalletTypes = c.filter;
        SelectDeviceManufacturerPage* page = open(arguments);
        EXPECT_EQ(tiles(page), c.expected);
        EXPECT_EQ(page->findChild<DottedDivider*>() != nullptr, c.showUnavailable);
        for (auto* shown : page->findChildren<ManufacturerOptionTile*>()) {
            auto* effect = qobject_cast<QGraphicsOpacityEffect*>(shown->graphicsEffect());
            EXPECT_EQ(effect ? effect->opacity() : 1.0, shown->isUnavailable() ? 0.5 : 1.0);
        }
        navigator->pop();
        QApplication::processEvents();
    }
}

TEST_F(SelectDeviceManufacturerPageTest, AnAnnouncedMakerOnlyShowsTheToast) {
    SelectDeviceManufacturerArguments arguments;
    arguments.showUnavailable = true;
    SelectDeviceManufacturerPage* page = open(arguments);
    tile(page, "foundation")->click();
    EXPECT_TRUE(waitUntil([] { return test::barShown(QStringLiteral("One more tap and it might work")); }));
    EXPECT_EQ(navigator->currentPage(), page);
    EXPECT_EQ(permissionAsks, 0);
}

TEST_F(SelectDeviceManufacturerPageTest, OnSelectTakesTheChoiceAndNothingScans) {
    std::vector<Type> selected;
    SelectDeviceManufacturerArguments arguments;
    arguments.onSelect = [&](QWidget*, Type type) { selected.push_back(type); };
    SelectDeviceManufacturerPage* page = open(arguments);
    tile(page, "coldcard")->click();
    QApplication::processEvents();
    EXPECT_EQ(selected, std::vector<Type>{Type::coldcard});
    EXPECT_EQ(permissionAsks, 0);
    EXPECT_EQ(scans, 0);
    EXPECT_EQ(navigator->currentPage(), page);
}

TEST_F(SelectDeviceManufacturerPageTest, ATrezorGoesToTheDevicesAndAColdcardScansAgainAfterACancel) {
    SelectDeviceManufacturerPage* page = open();
    tile(page, "trezor")->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() != page; }));
    const PageRoute* devices = navigator->currentRoute();
    EXPECT_EQ(devices->name, QStringLiteral("/restore/hardware_wallet/devices"));
    const auto* list = std::any_cast<RouteList>(&devices->arguments);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(std::any_cast<Type>(list->front()), Type::trezor);
    navigator->pop();
    QApplication::processEvents();

    // Refused camera: no scan. Cancelled scan: the next tap scans again.
    cameraAllowed = false;
    tile(page, "coldcard")->click();
    ASSERT_TRUE(waitUntil([&] { return permissionAsks == 1; }));
    EXPECT_EQ(scans, 0);
    cameraAllowed = true;
    tile(page, "coldcard")->click();
    ASSERT_TRUE(waitUntil([&] { return scans == 1 && !page->isScanning(); }));
    RestoredWallet wallet;
    wallet.type = WalletType::bitcoin;
    scanned = wallet;
    tile(page, "coldcard")->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->currentRouteName() == QStringLiteral("/restore_wallet"); }));
    EXPECT_EQ(scans, 2);
    const std::any& given = navigator->currentRoute()->arguments;
    EXPECT_EQ(route_args::mapValue<WalletType>(given, QStringLiteral("walletType")), WalletType::bitcoin);
    EXPECT_EQ(route_args::mapValue<Type>(given, QStringLiteral("hardwareWalletType")), Type::coldcard);
    // A tap while that restore is open is ignored; closing it frees the page for the next scan.
    EXPECT_TRUE(page->isScanning());
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return !page->isScanning(); }));
}

TEST_F(SelectDeviceManufacturerPageTest, TheCoinChoiceLeadsToTheDeviceOrStraightToTheAccounts) {
    ASSERT_GT(availableWalletTypes().size(), 1);
    struct Case {
        Type maker;
        WalletType coin;
        const char* route;
    };
    const Case cases[] = {
        {Type::trezor, WalletType::litecoin, "/restore/hardware_wallet/accounts"},
        {Type::trezor, WalletType::ethereum, "/restore/hardware_wallet/accounts"},
        {Type::trezor, WalletType::bitcoin, "/device/connect"},
        {Type::trezor, WalletType::monero, "/device/connect"},
        {Type::ledger, WalletType::litecoin, "/device/connect"},
    };
    for (const Case& c : cases) {
        navigator->pushNamed(QStringLiteral("/restore/hardware_wallet/devices"), RouteList{c.maker});
        auto* types = qobject_cast<NewWalletTypePage*>(navigator->currentPage());
        ASSERT_NE(types, nullptr);
        types->ensureBuilt();
        types->onTypeSelected(c.coin);
        ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() != types; }));
        EXPECT_EQ(navigator->currentRouteName(), QString::fromLatin1(c.route));
        const std::any& given = navigator->currentRoute()->arguments;
        if (const auto* list = std::any_cast<RouteList>(&given)) {
            ASSERT_EQ(list->size(), 2u);
            EXPECT_EQ(std::any_cast<WalletType>((*list)[0]), c.coin);
            EXPECT_EQ(std::any_cast<Type>((*list)[1]), c.maker);
        } else {
            const auto* params = std::any_cast<ConnectDevicePageParams>(&given);
            ASSERT_NE(params, nullptr);
            EXPECT_EQ(params->walletType, c.coin);
            EXPECT_EQ(params->hardwareWalletType, c.maker);
            EXPECT_FALSE(params->isReconnect || params->allowChangeWallet);
            // Once connected, the accounts of that coin and maker.
            QWidget* stand = navigator->currentPage();
            params->onConnectDevice(stand, {});
            ASSERT_TRUE(waitUntil([&] { return navigator->currentRouteName() == QStringLiteral("/restore/hardware_wallet/accounts"); }));
            navigator->pop();
        }
        navigator->pop();
        navigator->pop();
        QApplication::processEvents();
    }
}

// The open page, announced makers' tags included, shows its texts in the new language.
TEST_F(SelectDeviceManufacturerPageTest, TheOpenPageShowsItsTextsInANewLanguage) {
    SelectDeviceManufacturerArguments arguments;
    arguments.showUnavailable = true;
    SelectDeviceManufacturerPage* page = open(arguments);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(l10n::englishTextsShownIn(*page).isEmpty());
    const S& pseudo = l10n::pseudoTable();
    l10n::TextTable::setCurrent(pseudo);
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(page, &change);
    EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
    const QList<QLabel*> tags = page->findChildren<QLabel*>(QStringLiteral("manufacturer_option_tile_tag"));
    ASSERT_FALSE(tags.isEmpty());
    for (const QLabel* tag : tags)
        EXPECT_EQ(tag->text(), pseudo.coming_soon_tag());
    l10n::TextTable::setCurrent(S::base());
}

TEST_F(SelectDeviceManufacturerPageTest, TheWalletCodeAlertFollowsALanguageChangeAndKeepsTheScansMessage) {
    SelectDeviceManufacturerPage* page = open();
    // What the scan of a code naming no coin hands over.
    const QString message = QStringLiteral("Can't determine wallet type, please pick it manually");
    QPointer<QDialog> alert = showRestoreCodeAlert(page, QStringLiteral("Error"), message);
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(waitUntil([&] { return test::shownWidget(QStringLiteral("restore_code_alert_ok")) != nullptr; }));
    EXPECT_EQ(test::englishLeftOnTheAlertOf(test::shownWidget(QStringLiteral("restore_code_alert_ok"))),
              QStringList()); // open while the language changes
    bool kept = false;
    for (const QLabel* label : alert->findChildren<QLabel*>())
        kept = kept || label->text() == message;
    EXPECT_TRUE(kept);
    QTest::mouseClick(test::shownWidget(QStringLiteral("restore_code_alert_ok")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !alert || !alert->isVisible(); }));
}

TEST(DottedDividerTest, DashesStartEveryFourteenPixelsBelowTheWidth) {
    EXPECT_EQ(DottedDivider::dashStarts(0), QList<int>{});
    EXPECT_EQ(DottedDivider::dashStarts(14), QList<int>{0});
    EXPECT_EQ(DottedDivider::dashStarts(15), (QList<int>{0, 14}));
    EXPECT_EQ(DottedDivider::dashStarts(43), (QList<int>{0, 14, 28, 42}));
}

} // namespace
} // namespace qv
