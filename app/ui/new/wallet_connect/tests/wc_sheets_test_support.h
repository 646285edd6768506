#pragma once
// WalletConnect's sheets in the light theme with animations ended at once, over a shown window of the
// dashboard's size: an app store whose wallet the test sets, a key service that answers the keys the test
// gives, and the queue of sheets behind WalletConnect's queue.

#include "app_core/app_store.h"
#include "ui/new/kit/bottom_sheet_listener.h"
#include "ui/new/kit/bottom_sheet_service.h"
#include "ui/new/kit/confirm_swiper.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/wallet_connect/bottom_sheet_service_impl.h"
#include "web3/wallet_connect/wallet_connect_key_service.h"

#include "kit_themed_test.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "qstring_printer.h"
#include "settings_test_support.h"
#include "stub_wallet.h"
#include "wait_until.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

inline void PrintTo(WCBottomSheetResult result, std::ostream* os) {
    *os << toString(result).toStdString();
}

namespace test {

// Answers the keys the test gives, for any wallet.
class GivenKeys : public WalletConnectKeyService {
public:
    QList<ChainKeyModel> keys;
    QList<ChainKeyModel> getKeys(WalletBase&) override { return keys; }
    QList<ChainKeyModel> getKeysForChain(WalletBase&) override { return keys; }
};

inline ChainKeyModel keyAt(const QString& address) {
    return ChainKeyModel{{QStringLiteral("eip155:1")}, QString(), address};
}

using l10n::englishLeftAfterALanguageChange;

class WCSheetsTest : public ThemedTest {
protected:
    static constexpr QSize kDashboard{420, 860};

    void SetUp() override {
        ThemedTest::SetUp();
        m_scale = newui::setAnimationScale(0);
        window.resize(kDashboard);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        appStore =
            std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(),
                                       std::shared_ptr<SettingsStore>(settingsHarness.load()), nullptr);
        service = std::make_shared<newui::BottomSheetServiceImpl>(queue, keys, appStore);
    }
    void TearDown() override {
        newui::ConfirmSwiper::setAccessibilityProbe(m_probe);
        newui::setAnimationScale(m_scale);
    }

    // Makes a wallet of that name current.
    void openWallet(const QString& name) {
        auto wallet = std::make_shared<StubWallet>(walletInfoFor(name, WalletType::ethereum), nullptr,
                                                   WalletType::ethereum, std::nullopt);
        reactive::runInAction([&] { appStore->wallet.set(wallet); });
    }
    // Swipes run through the accessible form (a plain button) when `on`.
    void accessibleNavigation(bool on) {
        const auto previous = newui::ConfirmSwiper::setAccessibilityProbe([on] { return on; });
        if (!m_probeSaved) {
            m_probe = previous;
            m_probeSaved = true;
        }
    }

    // Queues the sheet through WalletConnect's queue; the answer outlives the test, as it may come later.
    std::size_t ask(wc_sheet::Sheet sheet, int closeAfter = 0, bool dismissible = false) {
        const std::size_t slot = answers->size();
        answers->emplace_back();
        [](QCoro::Task<WCSheetAnswer> wait, std::shared_ptr<std::vector<std::optional<WCSheetAnswer>>> out,
           std::size_t at) -> QCoro::Task<void> {
            (*out)[at] = co_await wait;
        }(service->queueBottomSheet(std::move(sheet), closeAfter, dismissible), answers, slot);
        return slot;
    }
    bool answered(std::size_t slot) const { return (*answers)[slot].has_value(); }
    WCSheetAnswer answer(std::size_t slot) const { return (*answers)[slot].value_or(std::nullopt); }

    // The shown widget of that name on any window.
    template <class W = QWidget> static W* shown(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (W* w : top->findChildren<W*>(name)) {
                if (w->isVisible())
                    return w;
            }
        }
        return nullptr;
    }

    SettingsHarness settingsHarness;
    QWidget window;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<GivenKeys> keys = std::make_shared<GivenKeys>();
    std::shared_ptr<newui::BottomSheetService> queue = std::make_shared<newui::BottomSheetService>();
    std::shared_ptr<newui::BottomSheetServiceImpl> service;
    std::shared_ptr<std::vector<std::optional<WCSheetAnswer>>> answers =
        std::make_shared<std::vector<std::optional<WCSheetAnswer>>>();

private:
    double m_scale = 1;
    newui::ConfirmSwiper::AccessibilityProbe m_probe;
    bool m_probeSaved = false;
};

} // namespace test
} // namespace qv
