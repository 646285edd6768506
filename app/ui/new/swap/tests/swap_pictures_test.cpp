// The swap pages and sheets as a person sees them, over the scripted double, in the light and the dark
// theme: written into the folder that SHOTS_DIR names (swap_<what>_<theme>.png), and checked either way
// that what must be on screen lies inside the window.

#include "swap_test_support.h"

#include "settings/fiat_currency.h"
#include "settings/theme_store.h"
#include "settings/trocador_providers_view_model.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/swap/swap_address_modals.h"
#include "ui/new/swap/swap_components.h"
#include "ui/new/swap/swap_confirm_sheet.h"
#include "ui/new/swap/swap_options_pages.h"
#include "ui/new/swap/swap_routes.h"

#include <QDir>

namespace qv::test {
namespace {

class SwapPicturesTest : public SwapTest {
protected:
    void SetUp() override {
        SwapTest::SetUp();
        themes.loadThemePreferences(*themePrefs);
        provider = std::make_unique<kit::ThemeProvider>(themes);
        shots = qEnvironmentVariable("SHOTS_DIR");
        vm->fiat = &FiatCurrency::usd();
        vm->sameWalletAddress = [](const CryptoCurrency::Ptr& c) {
            return c == CryptoCurrency::deserialize(currency_raw::btc);
        };
        reactive::runInAction([&] {
            vm->depositAmountValue.set(QStringLiteral("0.05"));
            vm->receiveAmountValue.set(QStringLiteral("8.0251"));
            vm->depositFiatValue.set(QStringLiteral("3150.25"));
            vm->receiveFiatValue.set(QStringLiteral("3141.80"));
            vm->providerDisplay.set(changeNow);
            vm->bestRateProvider.set(changeNow);
            vm->bestRate.set(160.502);
            vm->balanceValue.set(QStringLiteral("0.4213"));
            vm->limits.set({0.1, 2.0});
            vm->selectedProviders.set({changeNow, chainflip});
        });
    }
    void TearDown() override {
        SwapTest::TearDown();
        provider.reset();
    }
    void picture(QWidget& what, const QString& name, const QString& theme) {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        const QImage image = what.grab().toImage();
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        if (!shots.isEmpty()) {
            EXPECT_TRUE(image.save(QDir(shots).filePath(QStringLiteral("swap_%1_%2.png").arg(name, theme))));
        }
    }
    // Each named part is shown and lies wholly inside `within`.
    void inside(QWidget& within, const QStringList& keys) {
        for (const QString& key : keys) {
            QWidget* w = nullptr;
            for (QWidget* candidate : within.findChildren<QWidget*>(key))
                if (candidate->isVisible())
                    w = candidate;
            ASSERT_TRUE(w) << key.toStdString();
            const QRect box(w->mapTo(&within, QPoint(0, 0)), w->size());
            EXPECT_TRUE(within.rect().contains(box)) << key.toStdString();
        }
    }
    QWidget* sheetOf(const QString& key) {
        QWidget* content = nullptr;
        waitUntil([&] { return (content = shownWidget(key)) != nullptr; }, 3000);
        return content ? content->window() : nullptr;
    }
    void closeSheets() {
        for (auto* sheet : window.findChildren<newui::ModalSheet*>())
            sheet->reject();
        QApplication::processEvents();
    }
    QWidget* place(QWidget* w) {
        w->setParent(&window);
        w->setGeometry(window.rect());
        w->show();
        return w;
    }

    std::unique_ptr<qvprefs::Preferences> themePrefs = qvprefs::Preferences::inMemory();
    ThemeStore themes{[] { return ThemeBrightness::light; }};
    std::unique_ptr<kit::ThemeProvider> provider;
    QString shots;
};

TEST_F(SwapPicturesTest, EveryPageAndSheetInBothThemes) {
    auto savings = walletInfoFor(QStringLiteral("Savings"), WalletType::monero);
    savings->walletInfoId = 7;
    auto travel = walletInfoFor(QStringLiteral("Travel"), WalletType::monero);
    travel->walletInfoId = 8;
    vm->receiveWalletList = {savings, travel};
    for (const auto& label : {QStringLiteral("Rent"), QStringLiteral("Holidays")}) {
        auto account = std::make_shared<WalletInfoAddressInfo>();
        account->mapValueAddress = QStringLiteral("86") + label;
        account->mapValueLabel = label;
        vm->accountAddresses[7].push_back(account);
    }
    Trade t;
    t.id = QStringLiteral("f3a91c02be7d4411a0c9");
    t.amount = QStringLiteral("0.05");
    t.from = CryptoCurrency::deserialize(currency_raw::btc);
    t.to = CryptoCurrency::deserialize(currency_raw::xmr);
    t.setProvider(ExchangeProviderDescription::changeNow());
    t.inputAddress = QStringLiteral("bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh");
    t.payoutAddress = QStringLiteral(
        "48edfHu7V9Z84YzzMa6fUueoELZ9ZRXq9VetWzYGzKt52XU5xvqgzYnDK9URnRoJMk1j8nLwEVsaSWJ4fhdUyZijBGUicoD");
    t.extraId = QStringLiteral("104455");
    reactive::runInAction([&] { trade->trade.set(t); });

    for (const auto& [theme, name] : {std::pair{ThemeList::lightTheme(), QStringLiteral("light")},
                                      std::pair{ThemeList::darkTheme(), QStringLiteral("dark")}}) {
        SCOPED_TRACE(name.toStdString());
        themes.setTheme(theme);
        // The double keeps the display name that the view model would clear with the address.
        reactive::runInAction([&] {
            vm->receiveAddress.set(QString());
            vm->receiveAddressDisplayName.set(QString());
            vm->isSendFromExternal.set(false);
        });
        show();
        page->depositBox()->amountField()->setText(QStringLiteral("0.05"));
        page->receiveBox()->amountField()->setText(QStringLiteral("8.0251"));
        inside(*page, {QStringLiteral("swap_deposit_box"), QStringLiteral("swap_receive_box"),
                       QStringLiteral("swap_provider_preview"), QStringLiteral("swap_button"),
                       QStringLiteral("swap_options_button"), QStringLiteral("swap_limit_popup")});
        picture(*page, QStringLiteral("page"), name);

        // A typed text that is no amount stays as typed, with the amount message under it.
        QLineEdit* deposit = page->depositBox()->amountField();
        deposit->clear();
        QTest::keyClicks(deposit, QStringLiteral("1e308"));
        EXPECT_EQ(deposit->text(), QStringLiteral("1e308"));
        EXPECT_EQ(page->depositBox()->errorText(), QStringLiteral("Amount can only contain numbers"));
        inside(*page, {QStringLiteral("swap_deposit_box_error"), QStringLiteral("swap_button")});
        picture(*page, QStringLiteral("page_no_amount"), name);
        deposit->setText(QStringLiteral("0.05"));
        EXPECT_EQ(page->depositBox()->errorText(), QString());

        reactive::runInAction([&] { vm->receiveAddress.set(t.payoutAddress.value()); });
        reactive::runInAction([&] { vm->receiveAddressDisplayName.set(QStringLiteral("Savings → Rent")); });
        picture(*page, QStringLiteral("page_with_receiver"), name);

        // A receive currency with a destination tag adds the memo input under the address row.
        const auto xmr = vm->receiveCurrency.get();
        reactive::runInAction(
            [&] { vm->receiveCurrency.set(CryptoCurrency::deserialize(currency_raw::xrp)); });
        inside(*page, {QStringLiteral("swap_extra_id_input"), QStringLiteral("swap_button")});
        picture(*page, QStringLiteral("page_with_tag"), name);
        reactive::runInAction([&] { vm->receiveCurrency.set(xmr); });

        page->receiveBox()->presentWalletPicker();
        QWidget* picker = sheetOf(QStringLiteral("swap_address_selection_modal"));
        ASSERT_TRUE(picker);
        // The wallets and their accounts load after the sheet opens.
        newui::TapFrame* line = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                line = shownWidget<newui::TapFrame>(QStringLiteral("swap_wallet_line_Savings"));
                return line != nullptr;
            },
            3000));
        QTest::mouseClick(line, Qt::LeftButton);
        inside(*picker,
               {QStringLiteral("swap_wallet_account_Holidays"), QStringLiteral("swap_wallet_line_Travel")});
        picture(*picker, QStringLiteral("receive_picker"), name);
        closeSheets();

        page->depositBox()->presentWalletPicker();
        QWidget* depositPicker = sheetOf(QStringLiteral("swap_address_selection_modal"));
        ASSERT_TRUE(depositPicker);
        picture(*depositPicker, QStringLiteral("send_picker"), name);
        closeSheets();

        newui::openRefundAddressModal(page, vm->depositCurrency.get(), true, [](std::optional<QString>) {});
        QWidget* refund = sheetOf(QStringLiteral("refund_address_modal"));
        ASSERT_TRUE(refund);
        inside(*refund, {QStringLiteral("refund_address_button"), QStringLiteral("refund_address_field")});
        picture(*refund, QStringLiteral("refund"), name);
        closeSheets();

        reactive::runInAction([&] { vm->isSendFromExternal.set(true); });
        newui::openSwapConfirmSheet(page, confirmArgs(vm, trade, QStringLiteral("8.02510000123")), {});
        QWidget* confirm = sheetOf(QStringLiteral("swap_confirm_sheet"));
        ASSERT_TRUE(confirm);
        inside(*confirm, {QStringLiteral("swap_confirm_continue"), QStringLiteral("swap_detail_provider")});
        picture(*confirm, QStringLiteral("confirmation"), name);
        closeSheets();

        newui::openSwapSendExternalModal(
            page, newui::SwapSendExternalArgs{t.amount, trade, t.from, t.to, *t.inputAddress}, {});
        QWidget* external = sheetOf(QStringLiteral("swap_send_external_modal"));
        ASSERT_TRUE(external);
        picture(*external, QStringLiteral("deposit_instructions"), name);
        auto* qr = external->findChild<newui::SwapQrToggle*>();
        ASSERT_TRUE(qr);
        qr->toggle();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        inside(*external,
               {QStringLiteral("swap_send_external_qr"), QStringLiteral("swap_send_external_sent")});
        picture(*external, QStringLiteral("deposit_instructions_large_code"), name);
        closeSheets();
        delete page;
        page = nullptr;

        auto* options = place(new newui::SwapOptionsPage(vm, {}, {}));
        picture(*options, QStringLiteral("options"), name);
        delete options;
        auto* providers = place(new newui::ProviderOptionsPage(vm, {}, {}));
        picture(*providers, QStringLiteral("providers"), name);
        reactive::runInAction([&] { vm->forceDecentralizedExchanges.set(true); });
        QApplication::processEvents();
        picture(*providers, QStringLiteral("providers_decentralized_only"), name);
        reactive::runInAction([&] { vm->forceDecentralizedExchanges.set(false); });
        delete providers;
        auto* selector = place(new newui::ProviderSelectorPage(vm, {}));
        picture(*selector, QStringLiteral("provider_selector"), name);
        delete selector;
    }
}

class ListedPartners : public TrocadorPartnerSource {
public:
    QCoro::Task<QList<TrocadorPartner>> fetchProviders() override {
        co_return QList<TrocadorPartner>{{QStringLiteral("Swapter"), QStringLiteral("A")},
                                         {QStringLiteral("StealthEx"), QStringLiteral("B")},
                                         {QStringLiteral("Exolix"), QStringLiteral("C")}};
    }
};

TEST_F(SwapPicturesTest, SwapFromSendAndTheTrocadorPartnersInBothThemes) {
    const auto btc = wallet->currency();
    wallet->setBalance(btc,
                       std::make_shared<Balance>(Money::parse(QStringLiteral("0.4213"), btc), Money(0, btc)));
    BalanceViewModel balances(appStore, std::make_shared<FiatConversionStore>(), settings);
    for (const auto& [theme, name] : {std::pair{ThemeList::lightTheme(), QStringLiteral("light")},
                                      std::pair{ThemeList::darkTheme(), QStringLiteral("dark")}}) {
        SCOPED_TRACE(name.toStdString());
        themes.setTheme(theme);
        AnyPaySwapIntent intent;
        intent.request.paymentRequest.address =
            QStringLiteral("48edfHu7V9Z84YzzMa6fUueoELZ9ZRXq9VetWzYGzKt52XU5");
        intent.currency = CryptoCurrency::deserialize(currency_raw::xmr);
        intent.walletType = WalletType::monero;
        auto a = args();
        a.fromSend = SwapFromSendArgs::fromIntent(intent);
        a.depositBalanceByAsset = newui::depositBalanceByAsset(&balances);
        show(a);
        page->receiveBox()->amountField()->setText(QStringLiteral("8.0251"));
        inside(*page, {QStringLiteral("swap_source_selector"), QStringLiteral("any_pay_swap_footer"),
                       QStringLiteral("swap_button"), QStringLiteral("swap_receive_box")});
        picture(*page, QStringLiteral("from_send"), name);
        delete page;
        page = nullptr;

        auto partners =
            std::make_shared<TrocadorProvidersViewModel>(*settings, std::make_shared<ListedPartners>());
        ASSERT_TRUE(waitUntil([&] { return !partners->isLoading.get(); }, 3000));
        auto* trocadorPage = place(new newui::TrocadorProvidersSettings(partners, {}));
        picture(*trocadorPage, QStringLiteral("trocador_partners"), name);
        EXPECT_TRUE(shownWidget(QStringLiteral("trocador_rating_Swapter")));
        delete trocadorPage;
    }
}

} // namespace
} // namespace qv::test
