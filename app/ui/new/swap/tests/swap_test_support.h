#pragma once
// The swap pages' fixture: a current stub wallet, the scripted exchange double with two providers, the
// hand-driven clock for every delay of the page, and a window that shows the page and its sheets.

#include "dashboard_fixture.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"
#include "scripted_exchange.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/buttons.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/swap/new_swap_page.h"
#include "ui/new/swap/swap_amount_box.h"
#include "ui/new/swap/swap_confirm_sheet.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace qv::test {

// The confirmation sheet's arguments over the double, with no device and the sheet's own timer.
inline newui::SwapConfirmArgs confirmArgs(std::shared_ptr<ExchangeViewModelInterface> vm,
                                          std::shared_ptr<ExchangeTradeViewModelInterface> trade,
                                          const QString& receiveAmount) {
    newui::SwapConfirmArgs args;
    args.viewModel = std::move(vm);
    args.tradeViewModel = std::move(trade);
    args.receiveAmount = receiveAmount;
    return args;
}

using l10n::englishLeftAfterALanguageChange;

class SwapTest : public ::testing::Test, public DashboardFixture {
protected:
    void SetUp() override {
        m_scale = newui::setAnimationScale(0);
        wallet = open(WalletType::bitcoin);
        reactive::runInAction([&] {
            vm->walletValue.set(wallet);
            vm->depositCurrency.set(CryptoCurrency::deserialize(currency_raw::btc));
            vm->receiveCurrency.set(CryptoCurrency::deserialize(currency_raw::xmr));
            vm->providerList.set({changeNow, chainflip, trocador});
            vm->selectedProviders.set({changeNow});
        });
        window.resize(420, 860);
    }
    void TearDown() override {
        closeWindowAndDialogs(window);
        newui::setAnimationScale(m_scale);
    }

    newui::NewSwapPageArgs args() {
        newui::NewSwapPageArgs a;
        a.exchangeViewModel = vm;
        a.authenticate = [this](bool totp, std::function<void(bool)> done) {
            authentications << totp;
            done(authenticates);
        };
        a.newTradeViewModel = [this] {
            ++tradeViewModelsMade;
            return trade;
        };
        a.scheduler = &clock;
        a.pushPage = [this](QWidget* page, std::function<void()> closed) {
            pushed.push_back(page);
            page->setParent(&window);
            page->setGeometry(window.rect());
            page->show();
            onPushedClosed = std::move(closed);
        };
        a.close = [this] { ++closes; };
        return a;
    }
    newui::NewSwapPage* show(newui::NewSwapPageArgs a) {
        page = new newui::NewSwapPage(std::move(a), &window);
        page->setGeometry(0, 0, 420, 860);
        page->show();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The page wires its fields after the first frame.
        QApplication::processEvents();
        QApplication::processEvents();
        return page;
    }
    newui::NewSwapPage* show() { return show(args()); }

    // Types one text after the other, as quick keys would.
    void type(QLineEdit* field, const QStringList& texts) {
        for (const QString& t : texts)
            field->setText(t);
    }
    int shownAlerts() const {
        int count = 0;
        for (auto* d : window.findChildren<kit::BaseAlertDialog*>())
            count += d->isVisible() ? 1 : 0;
        return count;
    }

    std::shared_ptr<ScriptedExchangeViewModel> vm = std::make_shared<ScriptedExchangeViewModel>();
    std::shared_ptr<ScriptedTradeViewModel> trade = std::make_shared<ScriptedTradeViewModel>();
    ExchangeProviderPtr changeNow =
        std::make_shared<ScriptedProvider>(ExchangeProviderDescription::changeNow());
    ExchangeProviderPtr chainflip =
        std::make_shared<ScriptedProvider>(ExchangeProviderDescription::chainflip());
    ExchangeProviderPtr trocador =
        std::make_shared<ScriptedProvider>(ExchangeProviderDescription::trocador());
    std::shared_ptr<StubWallet> wallet;
    QList<bool> authentications;
    bool authenticates = true;
    int tradeViewModelsMade = 0;
    int closes = 0;
    std::vector<QPointer<QWidget>> pushed;
    std::function<void()> onPushedClosed;
    QWidget window;
    newui::NewSwapPage* page = nullptr;

private:
    double m_scale = 1;
};

} // namespace qv::test
