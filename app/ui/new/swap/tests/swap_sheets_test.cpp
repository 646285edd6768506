// The pages and sheets around a swap over the scripted double: provider options with an unavailable
// provider and "Decentralized Only", the provider selector, the options page, the confirmation rows,
// the deposit instructions of an external deposit and the provider preview.

#include "swap_test_support.h"

#include "alert_language_test_support.h"

#include "core/transaction_priority.h"
#include "send/fees_view_model.h"
#include "settings/trocador_providers_view_model.h"
#include "ui/classic/kit/qr_image.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/swap/swap_address_modals.h"
#include "ui/new/swap/swap_components.h"
#include "ui/new/swap/swap_confirm_sheet.h"
#include "ui/new/swap/swap_options_pages.h"

#include <QCheckBox>
#include <QPushButton>

namespace qv::test {
namespace {

class SwapSheetsTest : public SwapTest {
protected:
    template <class W> W* place(W* w) {
        w->setParent(&window);
        w->setGeometry(window.rect());
        window.show();
        // A part that hid itself stays hidden.
        if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return w;
    }
    Trade tradeWithId(const QString& id) {
        Trade t;
        t.id = id;
        t.amount = QStringLiteral("0.1");
        t.from = CryptoCurrency::deserialize(currency_raw::btc);
        t.to = CryptoCurrency::deserialize(currency_raw::xmr);
        t.setProvider(ExchangeProviderDescription::trocador());
        t.providerName = QStringLiteral("Partner X");
        t.payoutAddress = QStringLiteral("48edfHu7V9Z84YzzMa6fUueoELZ9ZRXq9Vet");
        return t;
    }
    static const newui::SwapDetailRow* row(const std::vector<newui::SwapDetailRow>& rows, const QString& id) {
        for (const auto& r : rows)
            if (r.id == id)
                return &r;
        return nullptr;
    }
};

TEST_F(SwapSheetsTest, SelectAllWithOneBlockedProviderShowsOneAlert) {
    auto blocked = std::make_shared<ScriptedProvider>(ExchangeProviderDescription::swapTrade(), false);
    auto xo = std::make_shared<ScriptedProvider>(ExchangeProviderDescription::xoSwap());
    reactive::runInAction([&] {
        vm->providerList.set({changeNow, chainflip, blocked, xo, trocador});
        vm->selectedProviders.set({});
    });
    auto* page = place(new newui::ProviderOptionsPage(vm, {}, {}));
    page->selectAll(true, true);
    EXPECT_EQ(shownAlerts(), 1);
    const auto selected = vm->selectedProviders.get();
    EXPECT_EQ(selected, (std::vector<ExchangeProviderPtr>{changeNow, xo, trocador}));
    // Saved, and so the swap reset, once for every provider switched.
    EXPECT_EQ(vm->callsOf(QStringLiteral("saveSelectedProviders")).size(), 3);
    EXPECT_EQ(vm->callsOf(QStringLiteral("addExchangeProvider(SwapTrade)")).size(), 0);
}

// Each alert of the swap, reached as a user reaches it, shows the new language when it changes while the
// alert is open; a provider's name and error and the region message (no table text) stay as they came.
TEST_F(SwapSheetsTest, ItsAlertsFollowALanguageChangeWhileOpen) {
    FeesViewModel fees(appStore);
    const struct {
        const char* what;
        const char* button;
        std::function<QWidget*()> reach;
    } table[] = {
        {"a trade that was not created", "swap_trade_error_ok",
         [&] {
             show();
             reactive::runInAction([&] {
                 vm->tradeState.set({ExchangeTradeStateKind::tradeIsCreatedFailure, QStringLiteral("ChangeNOW"),
                                     QStringLiteral("Amount is below the minimum of 0.001")});
             });
             return page;
         }},
        {"a low fee a second after opening", "swap_low_fee_ignore",
         [&] {
             fees.setTransactionPriority(&BitcoinTransactionPriority::slow());
             vm->fees = &fees;
             show();
             clock.advance(std::chrono::milliseconds(1000));
             return page;
         }},
        {"a provider blocked in the region", "swap_provider_blocked_ok",
         [&] {
             vm->fees = nullptr;
             auto blocked = std::make_shared<ScriptedProvider>(ExchangeProviderDescription::swapTrade(), false);
             reactive::runInAction([&] {
                 vm->providerList.set({changeNow, blocked});
                 vm->selectedProviders.set({});
             });
             auto* options = place(new newui::ProviderOptionsPage(vm, {}, {}));
             options->selectAll(true, true);
             return options;
         }},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        QPointer<QWidget> opened = row.reach();
        const QString key = QString::fromLatin1(row.button);
        ASSERT_TRUE(waitUntil([&] { return shownWidget<QPushButton>(key) != nullptr; }, 3000));
        auto* button = shownWidget<QPushButton>(key);
        QWidget* alert = button;
        while (alert && !qobject_cast<kit::BaseAlertDialog*>(alert))
            alert = alert->parentWidget();
        ASSERT_TRUE(alert);
        EXPECT_FALSE(l10n::englishTextsShownIn(*alert).isEmpty());
        EXPECT_EQ(englishLeftOnTheAlertOf(button), QStringList());
        button->click();
        ASSERT_TRUE(waitUntil([&] { return shownAlerts() == 0; }, 3000));
        delete opened.data();
        page = nullptr;
    }
}

TEST_F(SwapSheetsTest, DecentralizedOnlyDimsTheCentralizedList) {
    reactive::runInAction([&] { vm->selectedProviders.set({changeNow}); });
    auto* page = place(new newui::ProviderOptionsPage(vm, {}, {}));
    EXPECT_FALSE(shownWidget(QStringLiteral("swap_centralized_cover")));
    auto* pref = qobject_cast<newui::TapFrame*>(shownWidget(QStringLiteral("swap_row_pref")));
    ASSERT_TRUE(pref);
    QTest::mouseClick(pref, Qt::LeftButton);
    ASSERT_TRUE(vm->forceDecentralizedExchanges.get());
    QApplication::processEvents();
    auto* cover = shownWidget(QStringLiteral("swap_centralized_cover"));
    ASSERT_TRUE(cover);
    auto* list = shownWidget(QStringLiteral("swap_centralized_list"));
    ASSERT_TRUE(list);
    EXPECT_EQ(cover->geometry(), list->rect());
    // The cover takes the tap meant for ChangeNOW.
    auto* row = shownWidget(QStringLiteral("swap_row_ChangeNOW"));
    ASSERT_TRUE(row);
    const QPoint centre = row->mapTo(list, row->rect().center());
    EXPECT_EQ(list->childAt(centre), cover);
    // Select all still goes to the view model, which refuses centralized ones.
    vm->calls.clear();
    page->selectAll(true, true);
    EXPECT_FALSE(vm->callsOf(QStringLiteral("saveSelectedProviders")).isEmpty());
    EXPECT_EQ(vm->selectedProviders.get(), (std::vector<ExchangeProviderPtr>{changeNow}));
}

TEST_F(SwapSheetsTest, ProviderSelectorListsOnlySelectedProviders) {
    int backs = 0;
    reactive::runInAction([&] { vm->selectedProviders.set({chainflip}); });
    auto* noBest = place(new newui::ProviderSelectorPage(vm, [&] { ++backs; }));
    EXPECT_EQ(noBest->sectionTitles(), QStringList{QStringLiteral("Decentralized")});
    delete noBest;
    reactive::runInAction([&] {
        vm->selectedProviders.set({changeNow, chainflip});
        vm->bestRateProvider.set(changeNow);
    });
    auto* page = place(new newui::ProviderSelectorPage(vm, [&] { ++backs; }));
    EXPECT_EQ(page->sectionTitles(),
              (QStringList{QStringLiteral("Best Rate"), QStringLiteral("Decentralized"),
                           QStringLiteral("Centralized")}));
    EXPECT_FALSE(shownWidget(QStringLiteral("swap_row_Trocador")));
    auto* flip = qobject_cast<newui::TapFrame*>(shownWidget(QStringLiteral("swap_row_Chainflip")));
    ASSERT_TRUE(flip);
    QTest::mouseClick(flip, Qt::LeftButton);
    EXPECT_EQ(vm->forcedProvider.get(), chainflip);
    EXPECT_EQ(backs, 1);
}

TEST_F(SwapSheetsTest, OptionsFixedRateSwitch) {
    place(new newui::SwapOptionsPage(vm, {}, {}));
    auto* pair = shownWidget<QLabel>(QStringLiteral("swap_options_pair"));
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->text(), QStringLiteral("BTC → XMR"));
    auto* fixed = shownWidget<QCheckBox>(QStringLiteral("swap_fixed_rate_switch"));
    ASSERT_TRUE(fixed);
    fixed->click();
    EXPECT_TRUE(vm->isFixedRateMode.get());
    EXPECT_EQ(vm->callsOf(QStringLiteral("enableFixedRateMode")).size(), 1);
    fixed->click();
    EXPECT_FALSE(vm->isFixedRateMode.get());
}

TEST_F(SwapSheetsTest, ConfirmationRows) {
    for (const auto& [id, inRow] : {std::pair{QStringLiteral("abcdefghijklmnopqr"), true},
                                    std::pair{QStringLiteral("abcdefghijklmnopqrs"), false}}) {
        SCOPED_TRACE(id.toStdString());
        reactive::runInAction([&] { trade->trade.set(tradeWithId(id)); });
        const auto rows = newui::swapDetailRows(*vm, *trade, QStringLiteral("3.123456789123"));
        const auto* provider = row(rows, QStringLiteral("provider"));
        ASSERT_TRUE(provider);
        EXPECT_EQ(provider->title, QStringLiteral("Trocador"));
        EXPECT_EQ(provider->value, inRow ? id : QString());
        EXPECT_EQ(provider->below, inRow ? QString() : id);
    }
    const auto rows = newui::swapDetailRows(*vm, *trade, QStringLiteral("3.123456789123"));
    EXPECT_EQ(row(rows, QStringLiteral("receive value"))->value, QStringLiteral("3.12345678 XMR"));
    EXPECT_EQ(row(rows, QStringLiteral("receiver"))->value, QStringLiteral("48edfHu7...ZRXq9Vet"));
    EXPECT_EQ(row(rows, QStringLiteral("trocador provider name"))->value, QStringLiteral("Partner X"));
    EXPECT_EQ(row(rows, QStringLiteral("send value"))->value, QStringLiteral("0.1 BTC"));
    EXPECT_EQ(row(rows, QStringLiteral("sender"))->value, wallet->walletInfo()->name);
    EXPECT_FALSE(row(rows, QStringLiteral("receive memo")));
    reactive::runInAction([&] {
        vm->isSendFromExternal.set(true);
        vm->receiveAddressDisplayName.set(QStringLiteral("Savings"));
    });
    const auto external = newui::swapDetailRows(*vm, *trade, QStringLiteral("3"));
    EXPECT_EQ(row(external, QStringLiteral("sender"))->value, QStringLiteral("External wallet"));
    EXPECT_EQ(row(external, QStringLiteral("receiver"))->value, QStringLiteral("Savings"));
    EXPECT_EQ(row(external, QStringLiteral("receive value"))->value, QStringLiteral("3 XMR"));
}

TEST_F(SwapSheetsTest, ExternalDepositContinuesToTheInstructions) {
    Trade t = tradeWithId(QStringLiteral("t1"));
    t.inputAddress = QStringLiteral("bc1qdepositaddressofprovider000");
    t.extraId = QStringLiteral("778899");
    reactive::runInAction([&] {
        trade->trade.set(t);
        vm->isSendFromExternal.set(true);
    });
    trade->uri = QStringLiteral("bitcoin:bc1qdepositaddressofprovider000?amount=0.1");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int closed = 0;
    newui::openSwapConfirmSheet(&window, confirmArgs(vm, trade, QStringLiteral("3")), [&] { ++closed; });
    EXPECT_EQ(trade->confirmCalls, 0);
    auto* next = qobject_cast<QPushButton*>(shownWidget(QStringLiteral("swap_confirm_continue")));
    ASSERT_TRUE(next);
    next->click();
    ASSERT_TRUE(
        waitUntil([] { return shownWidget(QStringLiteral("swap_send_external_modal")) != nullptr; }, 3000));
    auto* modal = shownWidget<newui::SwapSendExternalModal>(QStringLiteral("swap_send_external_modal"));
    EXPECT_EQ(modal->qrText(), *trade->uri);
    EXPECT_TRUE(shownWidget(QStringLiteral("swap_send_external_extra_id")));
    // "I've sent the funds" closes the instructions and the sheet under them.
    qobject_cast<QPushButton*>(shownWidget(QStringLiteral("swap_send_external_sent")))->click();
    ASSERT_TRUE(waitUntil([&] { return closed == 1; }, 3000));
}

TEST_F(SwapSheetsTest, TheDepositCodeFlipsBetweenItsTwoSidesOnATapOrAKey) {
    const struct {
        int width;
        int small;
        int large;
    } cases[] = {{400, 216, 320}, {600, 324, 480}, {200, 160, 160}};
    for (const auto& c : cases) {
        auto* qr = place(
            new newui::SwapQrToggle(QStringLiteral("bitcoin:bc1qdeposit?amount=0.1"), std::nullopt, c.width));
        const auto code = [qr] {
            return qr->findChild<kit::QrImage*>(QStringLiteral("swap_send_external_qr"));
        };
        EXPECT_EQ(qr->side(), c.small) << c.width;
        ASSERT_TRUE(code());
        EXPECT_EQ(code()->width(), c.small);
        EXPECT_EQ(code()->data(), QStringLiteral("bitcoin:bc1qdeposit?amount=0.1"));
        QTest::mouseClick(qr, Qt::LeftButton);
        EXPECT_TRUE(qr->isExpanded());
        EXPECT_EQ(qr->side(), c.large) << c.width;
        EXPECT_EQ(code()->width(), c.large) << "the code is drawn again at its new side";
        QTest::keyClick(qr, Qt::Key_Space);
        EXPECT_FALSE(qr->isExpanded());
        EXPECT_EQ(qr->side(), c.small);
        delete qr;
    }

    // With animations on the side moves there over time and the code follows once it has arrived.
    const double scale = newui::setAnimationScale(1);
    auto* qr = place(new newui::SwapQrToggle(QStringLiteral("bitcoin:bc1qdeposit"), std::nullopt, 400));
    qr->toggle();
    EXPECT_EQ(qr->side(), 216) << "the move starts where the code was";
    EXPECT_FALSE(qr->findChild<kit::QrImage*>(QStringLiteral("swap_send_external_qr"))->isVisible())
        << "while moving, the larger code is drawn scaled";
    EXPECT_TRUE(waitUntil(
        [&] {
            auto* code = qr->findChild<kit::QrImage*>(QStringLiteral("swap_send_external_qr"));
            return qr->side() == 320 && code && code->isVisible() && code->width() == 320;
        },
        3000));
    newui::setAnimationScale(scale);
}

TEST_F(SwapSheetsTest, ExternalInstructionsWithoutInputAddressShowNothing) {
    newui::SwapSendExternalModal empty(
        newui::SwapSendExternalArgs{QStringLiteral("1"), trade, nullptr, nullptr, QString()}, {});
    EXPECT_EQ(empty.qrText(), QString());
    EXPECT_EQ(empty.size(), QSize(0, 0));
}

TEST_F(SwapSheetsTest, ProviderPreviewWaitsForAnAmountAndAProvider) {
    int opened = 0;
    auto* preview = place(new newui::SwapProviderPreview(vm, [&] { ++opened; }));
    EXPECT_TRUE(preview->isHidden());
    reactive::runInAction([&] { vm->receiveAmountValue.set(QStringLiteral("2")); });
    EXPECT_TRUE(preview->isHidden());
    reactive::runInAction([&] { vm->isFixedRateMode.set(true); });
    EXPECT_FALSE(preview->isHidden());
    auto* provider = preview->findChild<QLabel*>(QStringLiteral("swap_provider_preview_provider"));
    EXPECT_EQ(provider->text(), QStringLiteral("Finding provider..."));
    auto* box = preview->findChild<newui::TapFrame*>(QStringLiteral("swap_provider_preview_box"));
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(opened, 0);
    reactive::runInAction([&] {
        vm->providerDisplay.set(changeNow);
        vm->bestRate.set(160.5);
    });
    EXPECT_EQ(provider->text(), QStringLiteral("ChangeNOW"));
    EXPECT_EQ(preview->findChild<QLabel*>(QStringLiteral("swap_provider_preview_rate"))->text(),
              QStringLiteral("1 BTC ≈ 160.500000 XMR"));
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

class OnePartner : public TrocadorPartnerSource {
public:
    QCoro::Task<QList<TrocadorPartner>> fetchProviders() override {
        co_return QList<TrocadorPartner>{{QStringLiteral("Swapter"), QStringLiteral("A")}};
    }
};

// Each option page and address sheet, open when the language changes, shows its texts in the new language:
// no English text of the table is left, and the texts joined from pieces (titles, notes, the deposit line)
// read the new pieces.
TEST_F(SwapSheetsTest, OpenOptionPagesAndAddressSheetsFollowALanguageChange) {
    Trade t = tradeWithId(QStringLiteral("t1"));
    t.inputAddress = QStringLiteral("bc1qdepositaddressofprovider000");
    t.extraId = QStringLiteral("778899");
    reactive::runInAction([&] {
        trade->trade.set(t);
        vm->selectedProviders.set({changeNow, chainflip});
        vm->bestRateProvider.set(changeNow);
    });
    auto partners = std::make_shared<TrocadorProvidersViewModel>(*settings, std::make_shared<OnePartner>());
    ASSERT_TRUE(waitUntil([&] { return !partners->isLoading.get(); }, 3000));
    const auto btc = CryptoCurrency::deserialize(currency_raw::btc);
    const auto xmr = CryptoCurrency::deserialize(currency_raw::xmr);
    const QString xmrName = xmr->fullName().value_or(xmr->name());

    using Texts = std::function<std::vector<std::pair<QString, QString>>(const S&)>;
    struct Case {
        const char* name;
        std::function<QWidget*()> open;
        // The top bar's title, then object names with their texts, in the current table.
        std::function<QString(const S&)> title;
        Texts joined;
    };
    const auto none = [](const S&) { return std::vector<std::pair<QString, QString>>{}; };
    const Case cases[] = {
        {"options", [&] { return new newui::SwapOptionsPage(vm, {}, {}); },
         [](const S& s) { return s.configure(); }, none},
        {"providers", [&] { return new newui::ProviderOptionsPage(vm, {}, {}); },
         [](const S& s) { return s.swap_providers(); }, none},
        {"selector", [&] { return new newui::ProviderSelectorPage(vm, {}); },
         [](const S& s) { return s.change_provider(); },
         [](const S& s) {
             return std::vector<std::pair<QString, QString>>{
                 {QStringLiteral("provider_selector_note"),
                  s.change_provider_desc_1() + u'\n' + s.change_provider_desc_2()},
                 {QStringLiteral("provider_selector_best_kind"), s.centralized()}};
         }},
        {"trocador", [&] { return new newui::TrocadorProvidersSettings(partners, {}); },
         [](const S& s) { return QStringLiteral("Trocador ") + s.providers(); },
         [](const S& s) {
             return std::vector<std::pair<QString, QString>>{
                 {QStringLiteral("trocador_about_title"), s.about() + QStringLiteral(" Trocador")},
                 {QStringLiteral("trocador_about"), QStringLiteral("Trocador ") + s.trocador_desc()}};
         }},
        {"receive picker", [&] { return new newui::SwapAddressSelectionModal(vm, true, {}, {}); },
         [](const S& s) { return s.receive_to() + QStringLiteral("..."); },
         [&](const S& s) {
             return std::vector<std::pair<QString, QString>>{
                 {QStringLiteral("swap_address_selection_no_wallets"),
                  s.no_wallets_for() + u' ' + xmrName + u'.'}};
         }},
        {"deposit picker", [&] { return new newui::SwapAddressSelectionModal(vm, false, {}, {}); },
         [](const S& s) { return s.send_from() + QStringLiteral("..."); }, none},
        {"refund", [&] { return new newui::RefundAddressModal(true, btc, [](QString) {}, {}); },
         [](const S& s) { return s.set_refund_address(); },
         [](const S& s) {
             return std::vector<std::pair<QString, QString>>{
                 {QStringLiteral("refund_address_description"),
                  s.return_address_desc() + QStringLiteral("\n\n") + s.return_address_desc_external()}};
         }},
        {"deposit instructions",
         [&] {
             return new newui::SwapSendExternalModal(
                 {QStringLiteral("0.1"), trade, btc, xmr, *t.inputAddress}, {});
         },
         nullptr,
         [](const S& s) {
             return std::vector<std::pair<QString, QString>>{
                 {QStringLiteral("swap_send_exactly"),
                  s.send_exactly() + QStringLiteral(" <b>0.1 BTC</b> ") + s.to() + u':'},
                 {QStringLiteral("swap_send_external_extra_id"),
                  s.destination_tag() + QStringLiteral("\n778899")}};
         }},
        // Last: it turns the deposit into one from an external wallet.
        {"confirmation",
         [&] {
             reactive::runInAction([&] { vm->isSendFromExternal.set(true); });
             return new newui::SwapTransactionDetails(confirmArgs(vm, trade, QStringLiteral("3")), {});
         },
         nullptr,
         [](const S& s) {
             return std::vector<std::pair<QString, QString>>{
                 {QStringLiteral("swap_detail_trocador_provider_name_title"),
                  QStringLiteral("Trocador ") + s.provider()}};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QWidget> widget = place(c.open());
        if (auto* picker = qobject_cast<newui::SwapAddressSelectionModal*>(widget.data())) {
            ASSERT_TRUE(waitUntil([&] { return picker->isLoaded(); }, 3000));
        }
        QApplication::processEvents();
        const auto textOf = [&](const QString& name) {
            QObject* target = widget->findChild<QObject*>(name);
            if (auto* label = qobject_cast<QLabel*>(target))
                return label->text();
            if (auto* button = qobject_cast<QAbstractButton*>(target))
                return button->text();
            return QStringLiteral("(none)");
        };
        const auto expectTexts = [&](const S& s) {
            if (c.title) {
                auto* bar = widget->findChild<newui::ModalTopBar*>();
                ASSERT_TRUE(bar);
                EXPECT_EQ(bar->title(), c.title(s));
            }
            for (const auto& [name, text] : c.joined(s))
                EXPECT_EQ(textOf(name), text) << name.toStdString();
        };
        expectTexts(S::base());
        // Opened in English, the page shows texts of the table, which the walk below must not find.
        EXPECT_FALSE(l10n::englishTextsShownIn(*widget).isEmpty());
        EXPECT_EQ(englishLeftAfterALanguageChange(*widget), QStringList());
        expectTexts(S::current());
        l10n::TextTable::setCurrent(S::base());
        delete widget;
    }
}

} // namespace
} // namespace qv::test
