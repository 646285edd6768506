#include "ui/new/home/top_bar.h"

#include "home_test_support.h"

#include "ui/new/home/balance_card.h"
#include "ui/new/home/new_home_page.h"
#include "ui/new/home/sync_bar.h"
#include <haptics/haptics.h>

#include <QLabel>
#include <QPointer>

namespace qv::test {
namespace {

using namespace std::chrono_literals;
using newui::SyncBar;
using newui::TopBar;
using newui::WalletInfoBar;

class TopBarTest : public HomeTest {
protected:
    TopBar* build() {
        HomeServices s = home();
        return show<TopBar>([s, this](QWidget* parent) {
            return new TopBar(
                s, [] {}, [this] { ++settingsTaps; }, [this] { ++nodeTaps; }, parent);
        });
    }
    QString shownName(TopBar& bar) const {
        return bar.walletInfo()->isVisible()
                   ? bar.walletInfo()->findChild<QLabel*>(WalletInfoBar::nameKey())->text()
                   : QString();
    }
    int settingsTaps = 0;
    int nodeTaps = 0;
};

TEST_F(TopBarTest, TheSyncedMessageShowsForThreeSecondsAndAStatusChangeCancelsIt) {
    auto w = open(QStringLiteral("Main"), WalletType::litecoin);
    w->setStatus(std::make_shared<SyncingSyncStatus>(500, 0.3));
    TopBar* bar = build();
    // In progress: the spinner in place of the name.
    EXPECT_TRUE(bar->syncReplacesName());
    EXPECT_FALSE(bar->walletInfo()->isVisible());
    EXPECT_TRUE(bar->syncBar()->form().dot);

    w->setStatus(std::make_shared<SyncedSyncStatus>());
    EXPECT_TRUE(bar->showSyncedMessage());
    EXPECT_TRUE(bar->syncBar()->form().lightCheck);
    EXPECT_TRUE(bar->chainIcon()->ringShown());
    clock.advance(2999ms);
    EXPECT_TRUE(bar->showSyncedMessage());
    clock.advance(1ms);
    EXPECT_FALSE(bar->showSyncedMessage());
    EXPECT_EQ(shownName(*bar), QStringLiteral("Main"));
    EXPECT_FALSE(bar->syncBar()->isVisible());

    // A change within the three seconds cancels the timer: a later synced state starts its own.
    w->setStatus(std::make_shared<SyncingSyncStatus>(4, 0.9));
    w->setStatus(std::make_shared<SyncedSyncStatus>());
    clock.advance(2000ms);
    w->setStatus(std::make_shared<LostConnectionSyncStatus>());
    EXPECT_FALSE(bar->showSyncedMessage());
    EXPECT_FALSE(bar->syncedMessagePending());
    EXPECT_TRUE(bar->syncBar()->form().full);
    EXPECT_EQ(bar->syncBar()->form().title, QStringLiteral("Offline"));
    w->setStatus(std::make_shared<SyncedSyncStatus>());
    clock.advance(2000ms);
    EXPECT_TRUE(bar->showSyncedMessage());
    clock.advance(1000ms);
    EXPECT_FALSE(bar->showSyncedMessage());
}

TEST_F(TopBarTest, AWalletSyncedWhenTheBarIsMadeShowsItsNameAtOnceAndTorAfterIt) {
    auto w = open(QStringLiteral("Savings"), WalletType::litecoin);
    w->setStatus(std::make_shared<SyncedSyncStatus>());
    reactive::runInAction([&] { settings->currentBuiltinTor.set(true); });
    TopBar* bar = build();
    EXPECT_FALSE(bar->showSyncedMessage());
    EXPECT_EQ(shownName(*bar), QStringLiteral("Savings"));
    // Only the Tor icon after the name.
    EXPECT_TRUE(bar->syncBar()->isVisible());
    EXPECT_FALSE(bar->syncBar()->form().full);
    EXPECT_TRUE(bar->syncBar()->form().torIcon);
    EXPECT_FALSE(bar->syncBar()->form().dot);
    EXPECT_EQ(bar->syncBar()->accessibleName(), QStringLiteral("Tor connection"));
    reactive::runInAction([&] { settings->currentBuiltinTor.set(false); });
    EXPECT_FALSE(bar->syncBar()->isVisible());
}

TEST_F(TopBarTest, AnErrorBarOpensTheNodeListAndTheSettingsButtonTicks) {
    auto w = open(QStringLiteral("Main"), WalletType::litecoin);
    w->setStatus(std::make_shared<FailedSyncStatus>());
    qvhaptics::RecordingHaptics haptics;
    qvhaptics::Haptics* previous = qvhaptics::installHaptics(&haptics);
    TopBar* bar = build();
    SyncBar* sync = bar->syncBar();
    ASSERT_TRUE(sync->form().full);
    EXPECT_EQ(sync->objectName(), SyncBar::fullKey());
    EXPECT_EQ(sync->accessibleDescription(), QStringLiteral("Manage nodes"));
    QTest::mouseClick(sync, Qt::LeftButton);
    EXPECT_EQ(nodeTaps, 1);
    QTest::mouseClick(bar->findChild<QWidget*>(TopBar::settingsKey()), Qt::LeftButton);
    EXPECT_EQ(settingsTaps, 1);
    EXPECT_EQ(haptics.impacts, std::vector<qvhaptics::Impact>{qvhaptics::Impact::medium});
    // The compact form takes no taps.
    w->setStatus(std::make_shared<SyncingSyncStatus>(200, 0.1));
    ASSERT_FALSE(sync->form().full);
    QTest::mouseClick(sync, Qt::LeftButton);
    EXPECT_EQ(nodeTaps, 1);
    qvhaptics::installHaptics(previous);
}

TEST_F(TopBarTest, TheChainIconCrossFadesWhenTheSyncEndsOnly) {
    auto w = open(QStringLiteral("Monero"), WalletType::monero);
    w->setStatus(std::make_shared<SyncingSyncStatus>(20000, 0.25));
    TopBar* bar = build();
    const double scale = newui::setAnimationScale(1);
    const auto cover = [&] {
        return bar->chainIcon()->findChild<QWidget*>(QStringLiteral("cross_fade_cover"));
    };
    w->setStatus(std::make_shared<SyncingSyncStatus>(10000, 0.5));
    EXPECT_EQ(cover(), nullptr) << "progress alone moves the ring";
    w->setStatus(std::make_shared<SyncedSyncStatus>());
    newui::setAnimationScale(scale);
    QPointer<QWidget> fading = cover();
    ASSERT_TRUE(fading);
    EXPECT_TRUE(waitUntil([&] { return fading.isNull(); }, 3000));
}

TEST_F(TopBarTest, TheSyncStateFadesInOverTheNameAndTheBarFadesBetweenStatusTypes) {
    auto w = open(QStringLiteral("Main"), WalletType::bitcoin);
    w->setStatus(std::make_shared<SyncedSyncStatus>());
    TopBar* bar = build();
    clock.advance(3000ms);
    ASSERT_FALSE(bar->syncReplacesName());
    const auto coverOf = [](QWidget* w) {
        return w->findChild<QWidget*>(QStringLiteral("cross_fade_cover"), Qt::FindDirectChildrenOnly);
    };
    const double scale = newui::setAnimationScale(1);
    w->setStatus(std::make_shared<LostConnectionSyncStatus>());
    ASSERT_TRUE(bar->syncReplacesName());
    QPointer<QWidget> overName = coverOf(bar);
    EXPECT_TRUE(overName) << "the sync state came in without a cross-fade";
    EXPECT_TRUE(waitUntil([&] { return overName.isNull(); }, 3000));
    // The shown pill: a new status type fades, the same type again does not.
    w->setStatus(std::make_shared<SyncingSyncStatus>(200, 0.4));
    ASSERT_TRUE(bar->syncBar()->isVisible());
    QPointer<QWidget> overPill = coverOf(bar->syncBar());
    EXPECT_TRUE(overPill) << "a new status type without a cross-fade";
    EXPECT_TRUE(waitUntil([&] { return overPill.isNull(); }, 3000));
    w->setStatus(std::make_shared<SyncingSyncStatus>(100, 0.7));
    EXPECT_EQ(coverOf(bar->syncBar()), nullptr);
    // The name comes back without a fade.
    w->setStatus(std::make_shared<SyncedSyncStatus>());
    clock.advance(3000ms);
    newui::setAnimationScale(scale);
    EXPECT_FALSE(bar->syncReplacesName());
    EXPECT_EQ(coverOf(bar), nullptr);
}

// Animations slowed tenfold so that a state halfway is there to be seen on a loaded machine.
constexpr double kSlow = 10;

TEST_F(TopBarTest, TheRingFadesAndTheIconGrowsBackWhenTheSyncedMessageEnds) {
    auto w = open(QStringLiteral("Monero"), WalletType::monero);
    w->setStatus(std::make_shared<SyncingSyncStatus>(20000, 0.25));
    TopBar* bar = build();
    newui::ChainIcon* icon = bar->chainIcon();
    ASSERT_TRUE(icon->ringShown());
    EXPECT_DOUBLE_EQ(icon->ringOpacity(), 1);
    EXPECT_DOUBLE_EQ(icon->iconScale(), 0.8);
    w->setStatus(std::make_shared<SyncedSyncStatus>());
    const double scale = newui::setAnimationScale(kSlow);
    clock.advance(3000ms);
    ASSERT_FALSE(icon->ringShown());
    EXPECT_GT(icon->ringOpacity(), 0) << "the ring went without fading";
    EXPECT_LT(icon->iconScale(), 1) << "the icon jumped to its full size";
    EXPECT_TRUE(waitUntil([&] { return icon->ringOpacity() == 0 && icon->iconScale() == 1; }));
    // The ring comes back the same way.
    w->setStatus(std::make_shared<SyncingSyncStatus>(100, 0.5));
    ASSERT_TRUE(icon->ringShown());
    EXPECT_LT(icon->ringOpacity(), 1);
    EXPECT_GT(icon->iconScale(), 0.8);
    EXPECT_TRUE(waitUntil([&] { return icon->ringOpacity() == 1 && icon->iconScale() == 0.8; }));
    newui::setAnimationScale(scale);
}

TEST_F(TopBarTest, TheLightningSwitcherSlidesItsKnobAndTurnsItsIconColours) {
    auto* switcher = show<newui::LightningSwitcher>(
        [](QWidget* parent) { return new newui::LightningSwitcher([] {}, parent); });
    EXPECT_DOUBLE_EQ(switcher->iconTint(), 0);
    const double scale = newui::setAnimationScale(kSlow);
    switcher->setLightningMode(true);
    EXPECT_TRUE(switcher->isChecked());
    EXPECT_LT(switcher->iconTint(), 1) << "the icons changed colour at once";
    EXPECT_LT(switcher->knob(), 1);
    ASSERT_TRUE(waitUntil([&] { return switcher->iconTint() > 0.2; }));
    // A change of mind turns back from where the colours are.
    switcher->setLightningMode(false);
    EXPECT_GT(switcher->iconTint(), 0.1);
    EXPECT_TRUE(waitUntil([&] { return switcher->iconTint() == 0 && switcher->knob() == 0; }));
    newui::setAnimationScale(0);
    switcher->setLightningMode(true);
    EXPECT_DOUBLE_EQ(switcher->iconTint(), 1);
    EXPECT_DOUBLE_EQ(switcher->knob(), 1);
    newui::setAnimationScale(scale);
}

TEST_F(TopBarTest, AHardwareWalletsIconFadesInOnceAndGoesAtOnce) {
    auto* info = show<WalletInfoBar>([](QWidget* parent) { return new WalletInfoBar(parent); });
    const double scale = newui::setAnimationScale(kSlow);
    info->setWallet(QStringLiteral("Cold"), HardwareWalletType::ledger);
    EXPECT_LT(info->iconShown(), 1) << "the device icon came in at once";
    EXPECT_TRUE(waitUntil([&] { return info->iconShown() == 1; }));
    // The same device again does not come in again.
    info->setWallet(QStringLiteral("Cold 2"), HardwareWalletType::ledger);
    EXPECT_DOUBLE_EQ(info->iconShown(), 1);
    info->setWallet(QStringLiteral("Hot"), std::nullopt);
    EXPECT_DOUBLE_EQ(info->iconShown(), 0);
    EXPECT_EQ(info->accessibleName(), QStringLiteral("Hot"));
    newui::setAnimationScale(scale);
}

TEST_F(TopBarTest, ASyncHeavyWalletKeepsTheFullBarForEveryStatusButSynced) {
    auto w = open(QStringLiteral("Monero"), WalletType::monero);
    w->setStatus(std::make_shared<SyncingSyncStatus>(20000, 0.25));
    TopBar* bar = build();
    ASSERT_TRUE(viewModel->isSyncHeavy.get());
    EXPECT_TRUE(bar->syncBar()->form().full);
    EXPECT_TRUE(bar->syncBar()->form().border);
    EXPECT_TRUE(bar->chainIcon()->ringShown());
    EXPECT_DOUBLE_EQ(bar->chainIcon()->progress(), 0.25);
    EXPECT_EQ(bar->chainIcon()->accessibleName(), QStringLiteral("Synchronizing 25%"));
    w->setStatus(std::make_shared<SyncedSyncStatus>());
    EXPECT_TRUE(bar->syncBar()->form().full);
    EXPECT_EQ(bar->syncBar()->form().icon, qv::SyncBarIcon::check);
    EXPECT_EQ(bar->syncBar()->form().title, QStringLiteral("Synced"));
    clock.advance(3000ms);
    EXPECT_FALSE(bar->syncReplacesName());
    EXPECT_EQ(shownName(*bar), QStringLiteral("Monero"));
    EXPECT_FALSE(bar->chainIcon()->ringShown());
}

TEST_F(TopBarTest, AHardwareWalletsNameComesAfterItsDevice) {
    const struct {
        std::optional<HardwareWalletType> type;
        const char* icon;
    } cases[] = {
        {HardwareWalletType::ledger, "assets/new-ui/hardware_wallets/device_ledger_nano_x.svg"},
        {HardwareWalletType::keystone, "assets/images/hardware_wallet/device_qr.svg"},
        {HardwareWalletType::pastelle, "assets/images/pastelle.svg"},
        {std::nullopt, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WalletInfoBar::deviceIconPath(c.type), QString::fromLatin1(c.icon));
    open(QStringLiteral("Cold"), WalletType::litecoin, HardwareWalletType::ledger)
        ->setStatus(std::make_shared<SyncedSyncStatus>());
    TopBar* bar = build();
    EXPECT_EQ(bar->walletInfo()->accessibleName(), QStringLiteral("Cold, Hardware wallet"));
}

// What re-reads what: a status change touches the sync bar and the chain icon, a price only the cards,
// a wallet switch rebuilds the page once.
TEST_F(TopBarTest, EachPartFollowsOnlyWhatItShows) {
    auto w = open(QStringLiteral("One"), WalletType::litecoin);
    w->setBalance(w->currency(),
                  std::make_shared<Balance>(Money(100000000, w->currency()), Money(0, w->currency())));
    w->setStatus(std::make_shared<SyncingSyncStatus>(500, 0.3));
    HomeServices s = home();
    newui::NewHomePage* page =
        show<newui::NewHomePage>([s](QWidget* parent) { return new newui::NewHomePage(s, parent); });
    TopBar* bar = page->topBar();
    const int barRuns = bar->runs();
    const int syncRuns = bar->syncBar()->runs();
    const int chainRuns = bar->chainIcon()->runs();
    const int cardRuns = page->cards()->runs();
    w->setStatus(std::make_shared<SyncingSyncStatus>(400, 0.4));
    EXPECT_EQ(bar->syncBar()->runs(), syncRuns + 1);
    EXPECT_EQ(bar->chainIcon()->runs(), chainRuns + 1);
    EXPECT_EQ(bar->runs(), barRuns);
    EXPECT_EQ(page->cards()->runs(), cardRuns);

    reactive::runInAction([&] { fiat->prices.set(w->currency(), 91.5); });
    EXPECT_EQ(page->cards()->runs(), cardRuns + 1);
    EXPECT_EQ(bar->syncBar()->runs(), syncRuns + 1);
    EXPECT_EQ(bar->runs(), barRuns);

    const int rebuilds = page->rebuilds();
    auto other = std::make_shared<HomeWallet>(QStringLiteral("Two"), WalletType::litecoin);
    other->setBalance(other->currency(),
                      std::make_shared<Balance>(Money(0, other->currency()), Money(0, other->currency())));
    reactive::runInAction([&] { appStore->wallet.set(other); });
    EXPECT_EQ(page->rebuilds(), rebuilds + 1);
    EXPECT_TRUE(waitUntil([&] { return page->topBar()->walletInfo()->name() == QStringLiteral("Two"); }));
}

} // namespace
} // namespace qv::test
