// The send page over a real send view model: the amount and address fields written into the outputs,
// the shown recipient as recipients come and go, the modes, the entry switch, the two validation alerts,
// a payment from Continue through the authentication and the sheet's swipe to Done, and, with the page in
// a sheet, everything it opens above that sheet.
#include "ui/new/send/new_send_page.h"

#include "core/amount_text.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/kit/confirm_swiper.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/new_future_primary_button.h"
#include "ui/new/send/form_slide.h"
#include "ui/new/send/new_send_address_input.h"
#include "ui/new/send/send_confirm_bottom.h"
#include "ui/new/send/send_confirm_sheet.h"
#include "ui/new/send/send_page_routes.h"
#include "ui/new/send/send_pickers.h"
#include "ui/new/send/send_transaction_details.h"

#include "alert_language_test_support.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "scripted_auth_navigation.h"
#include "send_page_test_support.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::newui;

class NewSendPageTest : public SendViewModelPartsTest {
protected:
    NewSendPage* open(SendPageModes mode = SendPageModes::normal, WalletType type = WalletType::bitcoin,
                      SendPageParams params = {}) {
        vm = make(type);
        reactive::runInAction([&] { wallet->syncStatus.set(std::make_shared<SyncedSyncStatus>()); });
        NewSendPageArgs args;
        args.sendViewModel = vm;
        args.feesViewModel = std::make_shared<FeesViewModel>(f.appStore);
        args.params = params;
        args.params.mode = mode;
        args.authenticate = [this](bool twoFactor, std::function<void(bool)> done) {
            authentications.push_back(twoFactor);
            done(authenticates);
        };
        args.popRoot = [this] {
            ++pops;
            return true;
        };
        args.openHelp = [this](const SendPageHelpContent& help) { helps.push_back(help.title); };
        window = std::make_unique<QWidget>();
        window->resize(420, 800);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        page = new NewSendPage(std::move(args), window.get());
        column->addWidget(page);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return page;
    }
    template <class T = QWidget> T* find(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QLineEdit* amountField() const { return page->amountController(page->selectedOutput()); }
    QLineEdit* addressField() const { return page->addressController(page->selectedOutput()); }
    std::shared_ptr<Output> output(int i) const { return vm->outputs[i]; }
    // The text of the alert shown, if any, which its OK then closes.
    QString takeAlert() {
        QApplication::processEvents();
        auto* alert = window->findChild<kit::AlertWithOneAction*>(QStringLiteral("send_validation_alert"));
        if (!alert)
            return {};
        auto* content = alert->findChild<QLabel*>(QStringLiteral("alert_content"));
        const QString text = content ? content->text() : QStringLiteral("<no text>");
        auto* ok = alert->findChild<QAbstractButton*>(QStringLiteral("send_validation_alert_ok"));
        EXPECT_TRUE(ok);
        if (ok)
            ok->click();
        EXPECT_TRUE(waitUntil([&] { return gone(alert); })) << "OK closes the alert";
        return text;
    }

    std::shared_ptr<SendViewModel> vm;
    std::unique_ptr<QWidget> window;
    NewSendPage* page = nullptr;
    std::vector<bool> authentications;
    bool authenticates = true;
    int pops = 0;
    std::vector<QString> helps;
};

TEST_F(NewSendPageTest, TheAmountFieldWritesTheOutput) {
    open();
    const struct {
        const char* typed;
        bool satoshi;
        const char* stored;
    } cases[] = {
        {"0,5", false, "0.5"},
        {"1.000,5", false, "1000.5"},
        {"150", true, "0.0000015"},
    };
    for (const auto& c : cases) {
        reactive::runInAction([&] {
            f.settings->displayAmountsInSatoshi.set(c.satoshi ? &BitcoinAmountDisplayMode::sats()
                                                              : &BitcoinAmountDisplayMode::bitcoin());
        });
        amountField()->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(output(0)->cryptoAmount.get(), QString::fromLatin1(c.stored)) << c.typed;
        amountField()->clear();
    }
    reactive::runInAction(
        [&] { f.settings->displayAmountsInSatoshi.set(&BitcoinAmountDisplayMode::bitcoin()); });

    // Send-all puts "ALL" in the field and writes nothing; clearing keeps the amount and ends send-all.
    amountField()->setText(QStringLiteral("0.25"));
    runTask(page->sendAll());
    EXPECT_TRUE(output(0)->sendAll.get());
    EXPECT_EQ(amountField()->text(), QStringLiteral("ALL"));
    EXPECT_EQ(output(0)->cryptoAmount.get(), QStringLiteral("0.25"));
    amountField()->clear();
    EXPECT_FALSE(output(0)->sendAll.get());
    EXPECT_EQ(output(0)->cryptoAmount.get(), QStringLiteral("0.25"));
    // A letter deleted from "ALL" clears the field and ends send-all too.
    runTask(page->sendAll());
    ASSERT_EQ(amountField()->text(), QStringLiteral("ALL"));
    amountField()->setText(QStringLiteral("AL"));
    EXPECT_EQ(amountField()->text(), QString());
    EXPECT_FALSE(output(0)->sendAll.get());

    // The address field: a new text ends a resolved name, the address it resolved to keeps it.
    ParsedAddress parsed;
    parsed.source = AddressSource::openAlias;
    parsed.name = QStringLiteral("alice.example");
    parsed.addresses[coin(currency_raw::btc)] = kOther;
    reactive::runInAction([&] {
        output(0)->parsedAddress.set(parsed);
        output(0)->extractedAddress.set(kOther);
    });
    addressField()->setText(kOther);
    EXPECT_TRUE(output(0)->isParsedAddress.get());
    addressField()->setText(kAddress);
    EXPECT_FALSE(output(0)->isParsedAddress.get());
    EXPECT_EQ(output(0)->address.get(), kAddress);
    reactive::runInAction([&] { output(0)->address.set(kThird); });
    EXPECT_EQ(addressField()->text(), kThird) << "the field follows the output";
}

// An open page shows every text in the new language after a change, and a send-all amount still means all.
TEST_F(NewSendPageTest, AnOpenPageShowsItsTextsInANewLanguage) {
    for (const SendPageModes mode : {SendPageModes::normal, SendPageModes::lightningDeposit}) {
        open(mode);
        if (mode == SendPageModes::normal) {
            page->addRecipient();
            runTask(page->sendAll());
        }
        l10n::TextTable::setCurrent(l10n::pseudoTable());
        QEvent change(QEvent::LanguageChange);
        // As Qt sends it: to every widget, some of them gone with the rebuild their parent made.
        QList<QPointer<QWidget>> widgets{window.get()};
        for (QWidget* child : window->findChildren<QWidget*>())
            widgets.append(child);
        for (const QPointer<QWidget>& widget : widgets)
            if (widget)
                QApplication::sendEvent(widget, &change);
        QApplication::processEvents();
        EXPECT_EQ(l10n::englishTextsShownIn(*window), QStringList()) << int(mode);
        if (mode == SendPageModes::normal) {
            EXPECT_EQ(amountField()->text(), S::current().all());
            EXPECT_TRUE(output(page->selectedOutput())->sendAll.get());
        }
        l10n::TextTable::setCurrent(S::base());
        window.reset();
    }
}

TEST_F(NewSendPageTest, RecipientsComeAndGo) {
    open();
    ASSERT_TRUE(find("new_send_page_add_recipient"));
    EXPECT_FALSE(find("new_send_page_remove_recipient"));
    addressField()->setText(kAddress);
    page->addRecipient();
    addressField()->setText(kOther);
    page->addRecipient();
    addressField()->setText(kThird);
    ASSERT_EQ(vm->outputs.size(), 3u);
    EXPECT_EQ(page->controllerCount(), 3);
    EXPECT_EQ(page->selectedOutput(), 2);
    ASSERT_TRUE(find("recipient_dot_row"));
    ASSERT_TRUE(find("new_send_page_remove_recipient"));

    // With the third shown, Remove shows the second.
    page->removeRecipient();
    EXPECT_EQ(vm->outputs.size(), 2u);
    EXPECT_EQ(page->selectedOutput(), 1);
    EXPECT_EQ(addressField()->text(), kOther);
    page->addRecipient();
    addressField()->setText(kThird);
    // With the first shown, Remove shows the new first.
    page->setOutput(0);
    EXPECT_EQ(addressField()->text(), kAddress);
    page->removeRecipient();
    ASSERT_EQ(vm->outputs.size(), 2u);
    EXPECT_EQ(page->selectedOutput(), 0);
    EXPECT_EQ(output(0)->address.get(), kOther);
    EXPECT_EQ(addressField()->text(), kOther);
    EXPECT_EQ(page->controllerCount(), 2);
}

TEST_F(NewSendPageTest, AnotherRecipientSlidesInFromItsSide) {
    open();
    page->addRecipient();
    page->addRecipient();
    ASSERT_EQ(page->selectedOutput(), 2);
    const double scale = setAnimationScale(1);
    const struct {
        int to;
        bool forward;
    } cases[] = {{0, false}, {1, true}, {1, true}};
    int from = 2;
    for (const auto& c : cases) {
        page->setOutput(c.to);
        auto* slide = window->findChild<FormSlide*>(QStringLiteral("new_send_page_form_slide"));
        if (c.to == from) {
            EXPECT_FALSE(slide) << "the same recipient again slides nothing";
        } else {
            ASSERT_TRUE(slide) << c.to;
            EXPECT_EQ(slide->forward(), c.forward) << c.to;
            QPointer<FormSlide> running(slide);
            EXPECT_TRUE(waitUntil([&] { return gone(running); }, 3000));
        }
        auto* form = window->findChild<QWidget*>(QStringLiteral("new_send_page_form_%1").arg(c.to));
        ASSERT_TRUE(form);
        EXPECT_FALSE(form->graphicsEffect()) << "the form is seen again once the slide ends";
        EXPECT_TRUE(form->isAncestorOf(amountField())) << "the recipient's own field is in the new form";
        from = c.to;
    }
    setAnimationScale(scale);
}

TEST_F(NewSendPageTest, ModesDecideTheSections) {
    const struct {
        SendPageModes mode;
        bool address, add, help;
        const char* title;
    } cases[] = {
        {SendPageModes::normal, true, true, false, "Send"},
        {SendPageModes::lightningDeposit, false, false, true, "Deposit"},
        {SendPageModes::lightningWithdrawal, false, false, true, "Withdraw"},
        {SendPageModes::mwebDeposit, false, false, true, "Mask Litecoin"},
        {SendPageModes::mwebWithdrawal, false, false, true, "Unmask Litecoin"},
    };
    for (const auto& c : cases) {
        open(c.mode);
        EXPECT_EQ(find("new_send_page_address_section") != nullptr, c.address) << c.title;
        EXPECT_EQ(find("new_send_page_add_recipient") != nullptr, c.add) << c.title;
        EXPECT_EQ(find("new_send_page_mweb_checkbox"), nullptr) << c.title;
        EXPECT_EQ(sendPageMode(c.mode).title, QString::fromLatin1(c.title));
        auto* help = find<QAbstractButton>("new_send_page_help");
        EXPECT_EQ(help != nullptr, c.help) << c.title;
        if (help) {
            helps.clear();
            help->click();
            ASSERT_EQ(helps.size(), 1u);
            EXPECT_EQ(helps[0], sendPageMode(c.mode).helpContent->title);
        }
    }
    EXPECT_EQ(wrapSendAmount(QStringLiteral("1234567890123456789012345")),
              QStringLiteral("12345678901234567..."));
    EXPECT_EQ(wrapSendAmount(QStringLiteral("12345678901234567890")), QStringLiteral("12345678901234567890"));
}

// The fee row reads the estimate made of the wallet's rates; with no rate from the server it says there is
// no estimate rather than show a fee of 0.
TEST_F(NewSendPageTest, TheFeeRowShowsTheEstimateOrThatThereIsNone) {
    const struct {
        std::map<const TransactionPriority*, int> rates;
        bool estimated;
    } cases[] = {
        {{{&BitcoinTransactionPriority::fast(), 12},
          {&BitcoinTransactionPriority::medium(), 8},
          {&BitcoinTransactionPriority::slow(), 2}},
         true},
        {{}, false},
    };
    for (const auto& c : cases) {
        bitcoinDouble()->feeRates = c.rates;
        open();
        wallet->feeEstimate = 1560;
        runTask(output(0)->calculateEstimatedFee());
        auto* row = find<QWidget>("new_send_page_fees_row");
        ASSERT_TRUE(row);
        auto* value = row->findChild<QLabel*>(QStringLiteral("list_item_trailing_text"));
        ASSERT_TRUE(value);
        const QString expected =
            c.estimated ? QStringLiteral("~0.0000156 BTC") : QStringLiteral("No estimate available");
        EXPECT_TRUE(value->text().startsWith(expected)) << value->text().toStdString();
    }
    bitcoinDouble()->feeRates.clear();
}

// The amount's value in fiat is unknown while its coin has no price, and reads so, never as 0; with a price
// it has a figure.
TEST_F(NewSendPageTest, TheAmountsFiatValueIsUnknownWithoutAPrice) {
    reactive::runInAction([&] { f.fiat->prices.remove(coin(currency_raw::btc)); });
    open();
    amountField()->setText(QStringLiteral("0.5"));
    const auto other = [&] {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* label = find<QLabel>("fiat_amount_bar_other_text");
        return label ? label->text() : QStringLiteral("<no fiat bar>");
    };
    EXPECT_TRUE(other().startsWith(unknownValueText() + QLatin1Char(' '))) << other().toStdString();
    reactive::runInAction([&] { f.fiat->prices.set(coin(currency_raw::btc), 100.0); });
    amountField()->setText(QStringLiteral("0.25"));
    EXPECT_TRUE(other().startsWith(QStringLiteral("25.00 "))) << other().toStdString();
    reactive::runInAction([&] { f.fiat->prices.remove(coin(currency_raw::btc)); });
    EXPECT_TRUE(other().startsWith(unknownValueText() + QLatin1Char(' '))) << other().toStdString();
}

TEST_F(NewSendPageTest, TheSwitchPutsTheOtherAmountInTheField) {
    open();
    reactive::runInAction([&] {
        output(0)->cryptoAmount.set(QStringLiteral("0.5"));
        output(0)->fiatAmount.set(QStringLiteral("12.50"));
    });
    page->onFiatSwitchPressed();
    EXPECT_TRUE(output(0)->isFiatEntry.get());
    EXPECT_EQ(amountField()->text(), QStringLiteral("12.50"));
    page->onFiatSwitchPressed();
    EXPECT_FALSE(output(0)->isFiatEntry.get());
    EXPECT_EQ(amountField()->text(), QStringLiteral("0.5")) << "the same amounts, nothing rewritten";
    reactive::runInAction([&] { output(0)->fiatAmount.set(QStringLiteral("< 0.01")); });
    page->onFiatSwitchPressed();
    EXPECT_EQ(amountField()->text(), QStringLiteral("0")) << "a \"<\" amount puts 0";
}

TEST_F(NewSendPageTest, IncompleteRecipientsStopTheSend) {
    open();
    // One recipient without an address: the field shows its error, no alert.
    amountField()->setText(QStringLiteral("0.1"));
    runTask(page->handleSend());
    EXPECT_EQ(takeAlert(), QString());
    auto* error = find<QLabel>("new_send_address_error");
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisible());
    EXPECT_FALSE(error->text().isEmpty());
    EXPECT_TRUE(authentications.empty());

    // Two recipients, the second without an address while the first is shown.
    addressField()->setText(kAddress);
    page->addRecipient();
    amountField()->setText(QStringLiteral("0.2"));
    page->setOutput(0);
    runTask(page->handleSend());
    EXPECT_EQ(takeAlert(), QStringLiteral("Please enter recipient address"));
    EXPECT_EQ(page->selectedOutput(), 1) << "the page shows the recipient to complete";

    // Both with addresses, the second without an amount.
    addressField()->setText(kOther);
    amountField()->clear();
    page->setOutput(0);
    runTask(page->handleSend());
    EXPECT_EQ(takeAlert(), QStringLiteral("Please, check receiver forms"));
    EXPECT_EQ(page->selectedOutput(), 0);
    EXPECT_TRUE(authentications.empty());
    EXPECT_FALSE(page->confirmSheet());

    // The second's amount is no amount while the first is shown: the page shows it with its message.
    page->setOutput(1);
    amountField()->setText(QStringLiteral("1e308"));
    page->setOutput(0);
    runTask(page->handleSend());
    EXPECT_EQ(takeAlert(), QStringLiteral("Please, check receiver forms"));
    EXPECT_EQ(page->selectedOutput(), 1) << "the page shows the recipient to mend";
    auto* amountError = find<QLabel>("new_send_amount_error");
    ASSERT_TRUE(amountError);
    EXPECT_EQ(amountError->text(), QStringLiteral("Amount can only contain numbers"));
    EXPECT_FALSE(amountError->isHidden());
    EXPECT_TRUE(authentications.empty());
    EXPECT_FALSE(page->confirmSheet());
    EXPECT_TRUE(wallet->made.empty()) << "nothing was built";
}

// An address one character off has the shape of one but not its checksum: the field refuses it with the
// address message, before anything is built or asked.
TEST_F(NewSendPageTest, AMistypedAddressIsRefusedByTheField) {
    open();
    QString mistyped = kAddress;
    mistyped.back() = mistyped.back() == QLatin1Char('q') ? QLatin1Char('p') : QLatin1Char('q');
    addressField()->setText(mistyped);
    amountField()->setText(QStringLiteral("0.1"));
    runTask(page->handleSend());
    EXPECT_EQ(takeAlert(), QString());
    auto* error = find<QLabel>("new_send_address_error");
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("Wallet address must correspond to the type\nof cryptocurrency"));
    EXPECT_TRUE(authentications.empty());
    EXPECT_FALSE(page->confirmSheet());
    EXPECT_TRUE(wallet->made.empty()) << "nothing was built";
}

// From the address field Tab reaches the amount field, and every control it meets on the way stands
// between the two in reading order.
TEST_F(NewSendPageTest, TabGoesFromTheAddressToTheAmountInReadingOrder) {
    open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    addressField()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(addressField()->hasFocus());
    // The field's own buttons stand in its row, centred beside it.
    const int addressTop = find("new_send_page_address_section")->mapTo(window.get(), QPoint(0, 0)).y();
    const int amountTop = amountField()->mapTo(window.get(), QPoint(0, 0)).y();
    QStringList met;
    for (int i = 0; i < 30 && !amountField()->hasFocus(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_TRUE(now);
        met << now->objectName();
        if (now == amountField())
            break;
        const int top = now->mapTo(window.get(), QPoint(0, 0)).y();
        EXPECT_TRUE(top >= addressTop && top < amountTop)
            << now->objectName().toStdString() << " at " << top << " is not between the two fields";
    }
    EXPECT_TRUE(amountField()->hasFocus()) << "Tab met " << met.join(QStringLiteral(", ")).toStdString();
}

TEST_F(NewSendPageTest, APaymentFromContinueToDone) {
    open();
    addressField()->setText(kAddress);
    amountField()->setText(QStringLiteral("0.1"));
    auto* next = find<NewFuturePrimaryButton>("new_send_page_continue");
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->isDisabledState());

    // A refused authentication changes nothing.
    authenticates = false;
    runTask(next->press());
    EXPECT_EQ(authentications.size(), 1u);
    EXPECT_FALSE(page->confirmSheet());

    authenticates = true;
    runTask(next->press());
    ASSERT_TRUE(page->confirmSheet());
    EXPECT_TRUE(
        waitUntil([&] { return vm->state.get().kind == ExecutionState::Kind::executedSuccessfully; }));
    EXPECT_EQ(output(0)->cryptoAmount.get(), QStringLiteral("0.1"));
    EXPECT_TRUE(waitUntil([&] {
        auto* button = find<NewFuturePrimaryButton>("new_send_page_continue");
        return button && button->isDisabledState();
    })) << "Continue waits while the sheet holds a built transaction";
    auto* sheet = qobject_cast<ModalSheet*>(page->confirmSheet());
    ASSERT_TRUE(sheet);
    auto* swiper = sheet->findChild<ConfirmSwiper*>();
    ASSERT_TRUE(swiper);
    swiper->dragBy(swiper->maxDrag() + 10);
    swiper->endDrag();
    EXPECT_TRUE(
        waitUntil([&] { return vm->state.get().kind == ExecutionState::Kind::transactionCommitted; }));
    auto* committed = sheet->findChild<SendConfirmSheet*>();
    ASSERT_TRUE(committed);
    EXPECT_TRUE(committed->isCommitted());
    QTest::mouseClick(sheet->findChild<QWidget*>(QStringLiteral("transaction_committed_done")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return gone(page->confirmSheet()); }));
    EXPECT_EQ(pops, 1) << "the committed payment closes the page";
    EXPECT_TRUE(waitUntil([&] { return vm->state.get().kind == ExecutionState::Kind::initial; }));
}

// A name server that knows one name.
class OneNameLookup : public AddressLookupProvider {
public:
    explicit OneNameLookup(ParsedAddress answer) : m_answer(std::move(answer)) {}
    AddressSource source() const override { return AddressSource::openAlias; }
    std::vector<CryptoCurrency::Ptr> supportedCurrencies() const override {
        return {coin(currency_raw::btc)};
    }
    bool isEnabled(const SettingsStore&) const override { return true; }
    bool canHandle(const QString& text) const override { return text.contains(QLatin1Char('.')); }
    QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr>, QString text,
                                                    const WalletBase*) override {
        if (text == m_answer.name)
            co_return std::vector<ParsedAddress>{m_answer};
        co_return std::vector<ParsedAddress>{};
    }

private:
    ParsedAddress m_answer;
};

TEST_F(NewSendPageTest, ATypedNameIsResolvedWhenTheFieldIsLeftAndAppliedOnceConfirmed) {
    ParsedAddress answer;
    answer.source = AddressSource::openAlias;
    answer.name = QStringLiteral("donate.example.org");
    answer.addresses.emplace(coin(currency_raw::btc), kOther);
    resolver = std::make_shared<AddressResolverService>(*f.settings, [answer] {
        AddressResolverService::Providers providers;
        providers.push_back(std::make_unique<OneNameLookup>(answer));
        return providers;
    });
    for (const bool confirm : {false, true}) {
        open();
        addressField()->setFocus();
        QApplication::processEvents();
        addressField()->setText(answer.name);
        amountField()->setFocus();
        ASSERT_TRUE(waitUntil([&] {
            return window->findChild<kit::AlertWithOneAction*>(QStringLiteral("address_detected_alert"));
        }));
        auto* alert = window->findChild<kit::AlertWithOneAction*>(QStringLiteral("address_detected_alert"));
        EXPECT_EQ(alert->findChild<QLabel*>(QStringLiteral("alert_content"))->text(),
                  QStringLiteral("You will be sending funds to\ndonate.example.org (") +
                      addressSourceInfo(AddressSource::openAlias).label + QLatin1Char(')'));
        if (confirm)
            alert->findChild<QAbstractButton*>(QStringLiteral("address_detected_ok"))->click();
        else
            alert->reject();
        ASSERT_TRUE(waitUntil([&] {
            return gone(
                window->findChild<kit::AlertWithOneAction*>(QStringLiteral("address_detected_alert")));
        }));
        const QString shown = confirm ? kOther : answer.name;
        EXPECT_TRUE(waitUntil([&] { return addressField()->text() == shown; }, 5000));
        EXPECT_EQ(output(0)->isParsedAddress.get(), confirm);
        EXPECT_EQ(output(0)->extractedAddress.get(), confirm ? kOther : QString());
    }
}

// Each alert of the page, reached as a user reaches it, shows the new language when it changes while the
// alert is open; the looked-up name stays as it came.
TEST_F(NewSendPageTest, ItsAlertsFollowALanguageChangeWhileOpen) {
    ParsedAddress answer;
    answer.source = AddressSource::openAlias;
    answer.name = QStringLiteral("donate.example.org");
    answer.addresses.emplace(coin(currency_raw::btc), kOther);
    resolver = std::make_shared<AddressResolverService>(*f.settings, [answer] {
        AddressResolverService::Providers providers;
        providers.push_back(std::make_unique<OneNameLookup>(answer));
        return providers;
    });
    const struct {
        const char* what;
        const char* alert;
        std::function<void()> reach;
    } table[] = {
        {"a second recipient without an address", "send_validation_alert",
         [&] {
             addressField()->setText(kAddress);
             page->addRecipient();
             amountField()->setText(QStringLiteral("0.2"));
             page->setOutput(0);
             runTask(page->handleSend());
         }},
        {"a second recipient without an amount", "send_validation_alert",
         [&] {
             addressField()->setText(kAddress);
             amountField()->setText(QStringLiteral("0.1"));
             page->addRecipient();
             addressField()->setText(kOther);
             page->setOutput(0);
             runTask(page->handleSend());
         }},
        {"a typed name found", "address_detected_alert",
         [&] {
             addressField()->setFocus();
             QApplication::processEvents();
             addressField()->setText(answer.name);
             amountField()->setFocus();
         }},
    };
    for (const auto& row : table) {
        open();
        row.reach();
        EXPECT_TRUE(alertFollowsALanguageChange(*window, row.alert)) << row.what;
        if (QDialog* alert = findAlert(*window, row.alert)) {
            // A message made with the name is no text of the table the walk knows: it is seen changed.
            EXPECT_TRUE(alert->findChild<QLabel*>(QStringLiteral("alert_content"))->text().startsWith(u'⟦'))
                << row.what;
            alert->reject();
            EXPECT_TRUE(waitUntil([&] { return gone(alert); })) << row.what;
        }
    }
}

TEST_F(NewSendPageTest, APageInASheetAuthenticatesOnTheWindowsGuardedNavigator) {
    QWidget window;
    window.resize(420, 800);
    auto* column = new QVBoxLayout(&window);
    auto* navigator = new GuardedNavigator([](const RouteSettings&) { return PageRoute{}; }, &window);
    column->addWidget(navigator);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QPointer<QWidget> inSheet;
    ModalSheet* sheet = showModalSheet(&window, [&](ModalSheet&) {
        inSheet = new QWidget;
        return inSheet.data();
    });
    ASSERT_TRUE(sheet);
    EXPECT_EQ(authNavigatorFor(inSheet), static_cast<AuthNavigator*>(navigator));
    auto* onPage = new QWidget(navigator);
    EXPECT_EQ(authNavigatorFor(onPage), static_cast<AuthNavigator*>(navigator));
    QWidget alone;
    EXPECT_EQ(authNavigatorFor(&alone), nullptr);
    sheet->close();
}

// After the send action opened its sheet, the page goes: its route when it is on top, the sheet it sits in
// when the layer-two selector's pages lie over it, and nothing else.
TEST_F(NewSendPageTest, TheSentPageGoesWithItsRouteOrItsSheet) {
    QWidget window;
    window.resize(420, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QPointer<Navigator> navigator;
    QPointer<QWidget> sendPage;
    QPointer<ModalSheet> sheet = showModalSheet(&window, [&](ModalSheet& s) {
        navigator = new Navigator([](const RouteSettings&) { return PageRoute{}; }, &s);
        navigator->push(
            handleRouteWithPlatformAwareness([](QWidget* parent) { return new QWidget(parent); }));
        navigator->push(handleRouteWithPlatformAwareness([&](QWidget* parent) {
            sendPage = new QWidget(parent);
            return sendPage.data();
        }));
        return navigator.data();
    });
    ASSERT_TRUE(sheet && sendPage);
    // On top: only its route goes.
    EXPECT_TRUE(popSendPage(sendPage));
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    EXPECT_TRUE(sheet);

    navigator->push(handleRouteWithPlatformAwareness([&](QWidget* parent) {
        sendPage = new QWidget(parent);
        return sendPage.data();
    }));
    navigator->push(handleRouteWithPlatformAwareness([](QWidget* parent) { return new QWidget(parent); }));
    // Under a page of its own: the whole sheet closes.
    EXPECT_TRUE(popSendPage(sendPage));
    EXPECT_TRUE(waitUntil([&] { return gone(sheet); }));

    // Under another page outside any sheet nothing can take it away.
    auto* column = new QVBoxLayout(&window);
    auto* plain = new Navigator([](const RouteSettings&) { return PageRoute{}; }, &window);
    column->addWidget(plain);
    plain->push(handleRouteWithPlatformAwareness([&](QWidget* parent) {
        sendPage = new QWidget(parent);
        return sendPage.data();
    }));
    plain->push(handleRouteWithPlatformAwareness([](QWidget* parent) { return new QWidget(parent); }));
    EXPECT_FALSE(popSendPage(sendPage));
    EXPECT_EQ(plain->depth(), 2);
}

TEST_F(NewSendPageTest, TheRequestThePageOpensWithFillsTheFormAfterTheFirstFrame) {
    PaymentRequest request;
    request.address = kOther;
    request.amount = QStringLiteral("0.25");
    request.note = QStringLiteral("rent");
    const struct {
        const char* what;
        SendPageModes mode;
        std::optional<QString> raw;
        QString address, amount, note;
    } cases[] = {
        {"a request", SendPageModes::normal, std::nullopt, kOther, QStringLiteral("0.25"),
         QStringLiteral("rent")},
        {"a raw link wins over the request", SendPageModes::normal,
         QStringLiteral("bitcoin:") + kThird + QStringLiteral("?amount=0.5&message=dinner"), kThird,
         QStringLiteral("0.5"), QStringLiteral("dinner")},
        {"a deposit, which has no address field", SendPageModes::lightningDeposit, std::nullopt, kOther,
         QStringLiteral("0.25"), QStringLiteral("rent")},
    };
    for (const auto& c : cases) {
        SendPageParams params;
        params.initialPaymentRequest = request;
        params.initialRawInput = c.raw;
        open(c.mode, WalletType::bitcoin, params);
        ASSERT_TRUE(waitUntil([&] { return !output(0)->address.get().isEmpty(); }, 5000)) << c.what;
        EXPECT_EQ(output(0)->address.get(), c.address) << c.what;
        EXPECT_EQ(output(0)->cryptoAmount.get(), c.amount) << c.what;
        EXPECT_EQ(output(0)->note.get(), c.note) << c.what;
    }
}

// The send page as the application shows it: the first page of a sheet over the window's navigator.
// Everything it opens comes above the sheet, driven only through the window as the display server hands
// it the mouse and the keys: the PIN page the window's navigator shows, the confirmation sheet, the fee
// picker, the address book's picker and the validation alert. Each has the clicks and keys while it is
// shown, nothing reaches the sheet under it, and once it closes the sheet is on top again as it was.
class SendSheetLayersTest : public NewSendPageTest {
protected:
    void openInSheet() {
        vm = make(WalletType::bitcoin);
        reactive::runInAction([&] { wallet->syncStatus.set(std::make_shared<SyncedSyncStatus>()); });
        window = std::make_unique<QWidget>();
        window->resize(420, 800);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        // The window's routes: the PIN page, the address book's picker and the home, each a page named after
        // its route with a field and a button that pops it (the PIN page with the answer it is told to give).
        root = new Navigator(
            [this](const RouteSettings& settings) {
                const QString name = settings.name.value_or(QStringLiteral("/home"));
                return handleRouteWithPlatformAwareness([this, name](QWidget* parent) -> QWidget* {
                    auto* stand = new QWidget(parent);
                    stand->setObjectName(name);
                    auto* rows = new QVBoxLayout(stand);
                    (new QLineEdit(stand))->setObjectName(name + QStringLiteral("_field"));
                    rows->addWidget(stand->findChild<QLineEdit*>());
                    auto* button = new QPushButton(name, stand);
                    button->setObjectName(name + QStringLiteral("_button"));
                    rows->addWidget(button);
                    rows->addStretch();
                    // It pops the navigator that shows it: the window's, or the sheet's own.
                    QObject::connect(button, &QPushButton::clicked, stand, [this, name, stand] {
                        auto* shownBy = qobject_cast<Navigator*>(stand->parentWidget());
                        if (name != QStringLiteral("/home") && shownBy)
                            shownBy->pop(std::any(authenticates));
                    });
                    return stand;
                });
            },
            window.get());
        column->addWidget(root);
        root->pushNamed(QStringLiteral("/home"));
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        fees = std::make_shared<FeesViewModel>(f.appStore);
        sheet = showModalSheet(root->currentPage(), [&](ModalSheet&) -> QWidget* {
            return new ModalNavigator(
                [this](QWidget* parent) -> QWidget* {
                    NewSendPageArgs args;
                    args.sendViewModel = vm;
                    args.feesViewModel = fees;
                    // As the application asks: the PIN page on the window's navigator.
                    args.authenticate = [this](bool twoFactor, std::function<void(bool)> done) {
                        authentications.push_back(twoFactor);
                        root->pushNamed(QStringLiteral("/auth"), {}, [done](const std::any& result) {
                            const bool* yes = std::any_cast<bool>(&result);
                            done(yes && *yes);
                        });
                    };
                    args.pickPriority = [this](std::shared_ptr<Output> o) {
                        [](QCoro::Task<> picking) -> QCoro::Task<> {
                            co_await std::move(picking);
                        }(pickTransactionPriority(page, fees, std::move(o)));
                    };
                    args.popRoot = [this] {
                        ++pops;
                        return true;
                    };
                    page = new NewSendPage(std::move(args), parent);
                    return page;
                },
                root->routeGenerator(), ModalHeightModes::fullScreen);
        });
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(waitUntil([&] { return addressField() && onTop(addressField()); }));
    }

    // A press and release where the window shows the widget's middle, as the display server sends it.
    void clickOn(const QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(window.get(), widget->rect().center()));
    }
    void type(const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(window->windowHandle(), c.toLatin1());
    }
    // What the window shows under the widget's middle is the widget (or a part of it).
    bool onTop(const QWidget* widget) const {
        if (!widget || !widget->isVisible())
            return false;
        const QWidget* at = window->childAt(widget->mapTo(window.get(), widget->rect().center()));
        return at && (at == widget || widget->isAncestorOf(at));
    }
    bool inside(const QWidget* container, const QWidget* widget) const {
        return container && widget && (container == widget || container->isAncestorOf(widget));
    }

    Navigator* root = nullptr;
    QPointer<ModalSheet> sheet;
    std::shared_ptr<FeesViewModel> fees;
};

TEST_F(SendSheetLayersTest, WhatTheSendSheetOpensComesAboveItAndClosingItShowsTheSheetAsItWas) {
    const auto named = [this](const char* name) { return find<QWidget>(name); };
    const auto continueButton = [named] { return named("new_send_page_continue"); };
    struct Case {
        const char* name;
        std::function<void()> open;        // what the user does on the send sheet
        std::function<QWidget*()> control; // the opened layer's or page's control, on top once opened
        const char* field;                 // a field of it that takes what is typed, if any
        std::function<void()> close;       // what the user does to close it
    };
    const Case cases[] = {
        {"the PIN page",
         [&] {
             authenticates = false;
             clickOn(continueButton());
         },
         [named] { return named("/auth_button"); }, "/auth_field", [&] { clickOn(named("/auth_button")); }},
        {"the confirmation sheet",
         [&] {
             authenticates = true;
             clickOn(continueButton());
             ASSERT_TRUE(waitUntil([&] { return onTop(named("/auth_button")); }));
             clickOn(named("/auth_button"));
         },
         [this] {
             return page->confirmSheet() ? page->confirmSheet()->findChild<ConfirmSwiper*>() : nullptr;
         },
         nullptr, [&] { QTest::keyClick(window->windowHandle(), Qt::Key_Escape); }},
        {"the fee picker",
         [&] {
             clickOn(named("new_send_page_advanced"));
             ASSERT_TRUE(waitUntil([&] { return onTop(named("new_send_page_fees_row")); }));
             clickOn(named("new_send_page_fees_row"));
         },
         [named] { return named("send_fee_priority_picker"); }, nullptr,
         [&] { QTest::keyClick(window->windowHandle(), Qt::Key_Escape); }},
        {"the address book's picker", [&] { clickOn(named("new_send_address_book")); },
         [named] { return named("/picker_address_book_button"); }, "/picker_address_book_field",
         [&] { clickOn(named("/picker_address_book_button")); }},
        {"the validation alert",
         [&] {
             page->addRecipient();
             page->setOutput(0);
             ASSERT_TRUE(waitUntil([&] { return onTop(continueButton()); }));
             clickOn(continueButton());
         },
         [named] { return named("send_validation_alert_ok"); }, nullptr,
         [&] { clickOn(named("send_validation_alert_ok")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openInSheet();
        if (HasFatalFailure())
            return;
        clickOn(addressField());
        type(kAddress);
        clickOn(amountField());
        type(QStringLiteral("0.1"));
        ASSERT_EQ(addressField()->text(), kAddress);
        ASSERT_EQ(amountField()->text(), QStringLiteral("0.1"));

        c.open();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitUntil([&] { return onTop(c.control()); })) << "it is not what the window shows";
        QWidget* control = c.control();
        EXPECT_FALSE(inside(page, QApplication::focusWidget())) << "the send page kept the keyboard";
        EXPECT_FALSE(onTop(continueButton()));
        // Keys typed now reach it, never the send page under it.
        if (c.field) {
            clickOn(named(c.field));
            type(QStringLiteral("2580"));
            EXPECT_EQ(find<QLineEdit>(c.field)->text(), QStringLiteral("2580"));
        } else {
            type(QStringLiteral("9"));
        }
        EXPECT_EQ(output(0)->address.get(), kAddress);
        EXPECT_EQ(output(0)->cryptoAmount.get(), QStringLiteral("0.1"));
        EXPECT_TRUE(inside(control->window(), control));

        c.close();
        ASSERT_TRUE(waitUntil([&] { return !onTop(c.control()); })) << "it did not close";
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(waitUntil([&] { return onTop(continueButton()); })) << "the sheet is not on top again";
        EXPECT_TRUE(waitUntil([&] { return inside(sheet, QApplication::focusWidget()); }))
            << "the sheet does not have the keyboard again";
        EXPECT_EQ(root->depth(), 1);
        EXPECT_EQ(output(0)->address.get(), kAddress);
        EXPECT_EQ(output(0)->cryptoAmount.get(), QStringLiteral("0.1"));
        // The sheet takes the clicks and keys again.
        page->setOutput(0);
        ASSERT_TRUE(waitUntil([&] { return onTop(amountField()); }));
        clickOn(amountField());
        QTest::keyClick(window->windowHandle(), Qt::Key_End);
        type(QStringLiteral("5"));
        EXPECT_EQ(amountField()->text(), QStringLiteral("0.15"));
        sheet->reject();
        ASSERT_TRUE(waitUntil([&] { return gone(sheet); }));
        window.reset();
    }
}

TEST_F(NewSendPageTest, AsSeenInBothThemes) {
    pictures(
        QStringLiteral("page_two_recipients"), {420, 760}, kit::ColorRole::surface,
        [&](QWidget& host) {
            vm = make();
            reactive::runInAction([&] { wallet->syncStatus.set(std::make_shared<SyncedSyncStatus>()); });
            NewSendPageArgs args;
            args.sendViewModel = vm;
            args.feesViewModel = std::make_shared<FeesViewModel>(f.appStore);
            auto* column = new QVBoxLayout(&host);
            column->setContentsMargins(0, 0, 0, 0);
            auto* made = new NewSendPage(std::move(args), &host);
            column->addWidget(made);
            made->addressController(0)->setText(kAddress);
            made->addRecipient();
            made->addressController(1)->setText(kOther);
            made->onFiatSwitchPressed();
            made->amountController(1)->setText(QStringLiteral("125.40"));
        },
        [](QWidget& host) {
            for (const char* key :
                 {"new_send_page_top_bar", "new_send_address_input", "new_send_amount_input",
                  "fiat_amount_bar", "recipient_dot_row", "new_send_page_continue",
                  "new_send_page_remove_recipient", "new_send_page_add_recipient"})
                inside(host, host.findChild<QWidget*>(QString::fromLatin1(key)), QString::fromLatin1(key));
        });
}

} // namespace
} // namespace qv::test
