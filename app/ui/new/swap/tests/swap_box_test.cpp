// The swap amount box over the scripted double: the fiat field, the address chip and the wallet picker's
// answers, the refund sheet after Send from External, the deposit wallet switch over stored wallets,
// the extra-id field and the amount hint.

#include "swap_test_support.h"

#include "lifecycle/wallet_edit_view_models.h"
#include "lifecycle/wallet_loading_service.h"
#include "run_task.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/send/send_inputs.h"
#include "ui/new/swap/swap_address_modals.h"
#include "ui/new/swap/swap_components.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qv::test {
namespace {

// Opens a stub wallet for every name; `substitute` names a wallet opened instead of the asked one, as a
// loader that falls back to another wallet would.
class StubLoadingService : public WalletLoadingService {
public:
    StubLoadingService() : WalletLoadingService(WalletLoadingEnvironment{}) {}
    std::optional<QString> substitute;
    bool fails = false;
    QCoro::Task<std::shared_ptr<WalletBase>> load(WalletType type, QString name, bool,
                                                  std::optional<QString>) override {
        if (fails)
            throw std::runtime_error("cannot open");
        auto info = walletInfoFor(substitute.value_or(name), type);
        auto wallet = std::make_shared<StubWallet>(info, nullptr, type, std::nullopt);
        wallet->stubHistory();
        co_return wallet;
    }
};

class SwapBoxTest : public SwapTest {
protected:
    newui::SwapAmountBox* box(bool receive) { return receive ? page->receiveBox() : page->depositBox(); }
    QWidget* shown(const QString& name) {
        QWidget* found = nullptr;
        waitUntil([&] { return (found = shownWidget(name)) != nullptr; }, 3000);
        return found;
    }
    // The receive side's one wallet: Monero "Savings" with the account "Rent" at "86account".
    std::shared_ptr<WalletInfo> moneroWalletWithRentAccount() {
        auto savings = walletInfoFor(QStringLiteral("Savings"), WalletType::monero);
        savings->walletInfoId = 7;
        vm->receiveWalletList = {savings};
        auto account = std::make_shared<WalletInfoAddressInfo>();
        account->mapValueAddress = QStringLiteral("86account");
        account->mapValueLabel = QStringLiteral("Rent");
        vm->accountAddresses[7] = {account};
        return savings;
    }
};

TEST_F(SwapBoxTest, FiatFieldFollowsTheViewModelButKeepsWhatWasTyped) {
    show();
    auto* deposit = box(false);
    struct Case {
        QString viewModel;
        QString typed;
        QString shown;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("0.00"), QString(), QString()},
        {QStringLiteral("12.30"), QString(), QStringLiteral("12.3")},
        {QStringLiteral("12.00"), QStringLiteral("12."), QStringLiteral("12.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewModel.toStdString());
        deposit->fiatField()->setText(c.typed);
        reactive::runInAction([&] { vm->depositFiatValue.set(c.viewModel); });
        deposit->updateFiatAmount();
        EXPECT_EQ(deposit->fiatField()->text(), c.shown);
    }
}

TEST_F(SwapBoxTest, FiatBarSwitchesTheEntryAndMaxSendsAllFromTheWalletOnly) {
    // The current wallet holds the deposit currency: the deposit is sent from it.
    vm->sameWalletAddress = [](const CryptoCurrency::Ptr&) { return true; };
    reactive::runInAction([&] { vm->hasAllAmountValue.set(true); });
    show();
    // The bar is rebuilt on every change; the one shown now is the one that counts.
    const auto part = [](QWidget* box, const QString& name) -> QWidget* {
        for (QWidget* w : box->findChildren<QWidget*>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    };
    const auto maxText = [&](QWidget* box) {
        auto* pill = part(box, QStringLiteral("fiat_amount_bar_max"));
        auto* text = pill ? pill->findChild<QLabel*>(QStringLiteral("fiat_amount_bar_max_text")) : nullptr;
        return text ? text->text() : QStringLiteral("<none>");
    };
    auto* deposit = box(false);
    reactive::runInAction([&] {
        vm->depositAvailableAmount.set(QStringLiteral("0.42000000"));
        vm->balanceValue.set(QStringLiteral("0.5"));
    });
    QApplication::processEvents();
    EXPECT_EQ(maxText(deposit), QStringLiteral("0.42")) << "what Max would send";
    EXPECT_EQ(maxText(box(true)), QStringLiteral("<none>")) << "no pill on the receive side";

    QTest::mouseClick(part(deposit, QStringLiteral("fiat_amount_bar_switch")), Qt::LeftButton);
    EXPECT_TRUE(deposit->isFiatMode());
    QApplication::processEvents();
    QTest::mouseClick(part(deposit, QStringLiteral("fiat_amount_bar_max")), Qt::LeftButton);
    EXPECT_FALSE(deposit->isFiatMode()) << "Max leaves fiat entry";
    EXPECT_EQ(vm->callsOf(QStringLiteral("enableSendAllAmount")).size(), 1);

    // From an external wallet the pill only shows the balance.
    reactive::runInAction([&] { vm->isSendFromExternal.set(true); });
    QApplication::processEvents();
    EXPECT_EQ(maxText(deposit), QStringLiteral("0.5"));
}

TEST_F(SwapBoxTest, ReceiveChipShortensLongAddressesInTheMiddle) {
    show();
    auto* receive = box(true);
    EXPECT_EQ(receive->chipLabel(), QStringLiteral("Select Receiver"));
    const QString nineteen = QStringLiteral("abcdefghij123456789");
    reactive::runInAction([&] { vm->receiveAddress.set(nineteen); });
    EXPECT_EQ(receive->chipLabel(), QStringLiteral("To"));
    EXPECT_EQ(receive->chipValue(), nineteen);
    reactive::runInAction([&] { vm->receiveAddress.set(nineteen + QLatin1Char('0')); });
    EXPECT_EQ(receive->chipValue(), QStringLiteral("abcdefgh...34567890"));
    EXPECT_FALSE(shownWidget(QStringLiteral("swap_receive_paste")));
}

TEST_F(SwapBoxTest, MoneroAccountChosenInTheReceivePickerNamesWalletAndAccount) {
    const auto savings = moneroWalletWithRentAccount();
    show();
    box(true)->presentWalletPicker();
    auto* line = qobject_cast<newui::TapFrame*>(shown(QStringLiteral("swap_wallet_line_Savings")));
    ASSERT_TRUE(line);
    // A Monero wallet opens its accounts instead of being chosen.
    QTest::mouseClick(line, Qt::LeftButton);
    auto* entry = shown(QStringLiteral("swap_wallet_account_Rent"));
    ASSERT_TRUE(entry);
    QTest::mouseClick(entry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return vm->receiveAddress.get() == QStringLiteral("86account"); }, 3000));
    EXPECT_EQ(vm->receiveAddressDisplayName.get(), QStringLiteral("Savings → Rent"));
    EXPECT_EQ(box(true)->chipValue(), QStringLiteral("Savings → Rent"));
    EXPECT_EQ(vm->receiveWalletInfo, savings);
}

TEST_F(SwapBoxTest, AMoneroWalletsAccountsOpenUnderATurningArrow) {
    moneroWalletWithRentAccount();
    show();
    box(true)->presentWalletPicker();
    auto* line = qobject_cast<newui::TapFrame*>(shown(QStringLiteral("swap_wallet_line_Savings")));
    ASSERT_TRUE(line);
    auto* disclosure = line->window()->findChild<newui::SwapAccountsDisclosure*>(
        QStringLiteral("swap_wallet_disclosure_Savings"));
    ASSERT_TRUE(disclosure);
    auto* list = line->window()->findChild<QWidget*>(QStringLiteral("swap_wallet_accounts_Savings"));
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(disclosure->arrowTurn(), 180) << "closed: half a turn";

    const double scale = newui::setAnimationScale(1);
    QTest::mouseClick(line, Qt::LeftButton);
    EXPECT_TRUE(disclosure->isExpanded());
    EXPECT_EQ(list->maximumHeight(), 0) << "the list grows from nothing";
    EXPECT_TRUE(waitUntil(
        [&] {
            return disclosure->arrowTurn() == 0 && list->maximumHeight() == QWIDGETSIZE_MAX &&
                   list->height() > 0;
        },
        3000));
    EXPECT_TRUE(shown(QStringLiteral("swap_wallet_account_Rent")));
    QTest::mouseClick(line, Qt::LeftButton);
    EXPECT_TRUE(list->isVisible()) << "it shrinks before it goes";
    EXPECT_TRUE(waitUntil([&] { return disclosure->arrowTurn() == 180 && !list->isVisible(); }, 3000));
    newui::setAnimationScale(scale);
}

TEST_F(SwapBoxTest, ATypedReceiveAddressGrowsItsGoButtonAndIsTaken) {
    show();
    box(true)->presentWalletPicker();
    auto* field = qobject_cast<QLineEdit*>(shown(QStringLiteral("swap_address_selection_address")));
    ASSERT_TRUE(field);
    auto* go = field->window()->findChild<QPushButton*>(QStringLiteral("swap_address_selection_go"));
    ASSERT_TRUE(go);
    EXPECT_FALSE(go->isVisible()) << "nothing typed, no button";

    const double scale = newui::setAnimationScale(1);
    field->setText(QStringLiteral("46typedaddress"));
    EXPECT_TRUE(go->isVisible());
    EXPECT_EQ(go->width(), 0) << "it grows from nothing";
    EXPECT_TRUE(waitUntil([&] { return go->size() == QSize(44, 44); }, 3000));
    field->clear();
    EXPECT_TRUE(go->isVisible()) << "it shrinks before it goes";
    EXPECT_TRUE(waitUntil([&] { return !go->isVisible(); }, 3000));
    newui::setAnimationScale(scale);

    field->setText(QStringLiteral("46typedaddress"));
    ASSERT_TRUE(go->isVisible());
    go->click();
    ASSERT_TRUE(
        waitUntil([&] { return vm->receiveAddress.get() == QStringLiteral("46typedaddress"); }, 3000));
}

TEST_F(SwapBoxTest, SendFromExternalAsksForTheRefundAddress) {
    show();
    auto* deposit = box(false);
    deposit->presentWalletPicker();
    auto* external = qobject_cast<QPushButton*>(shown(QStringLiteral("swap_send_from_external")));
    ASSERT_TRUE(external);
    external->click();
    ASSERT_TRUE(shown(QStringLiteral("refund_address_modal")));
    EXPECT_TRUE(vm->isSendFromExternal.get());
    auto* button = qobject_cast<QPushButton*>(shown(QStringLiteral("refund_address_button")));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral("Skip or Set later"));
    // Closed without the button: no refund address, and the button to set one stays.
    QWidget* refundSheet = button;
    while (refundSheet && !qobject_cast<QDialog*>(refundSheet))
        refundSheet = refundSheet->parentWidget();
    if (refundSheet)
        static_cast<QDialog*>(refundSheet)->reject();
    ASSERT_TRUE(
        waitUntil([] { return shownWidget(QStringLiteral("refund_address_modal")) == nullptr; }, 3000));
    EXPECT_EQ(vm->depositAddress.get(), QString());
    EXPECT_EQ(deposit->chipValue(), QStringLiteral("External"));
    EXPECT_TRUE(shown(QStringLiteral("swap_refund_address_button")));
}

TEST_F(SwapBoxTest, RefundSheetButtonTexts) {
    QString answered = QStringLiteral("none");
    newui::RefundAddressModal external(true, CryptoCurrency::deserialize(currency_raw::btc),
                                       [&](QString t) { answered = t; }, {});
    EXPECT_FALSE(external.button()->isHidden());
    EXPECT_EQ(external.button()->text(), QStringLiteral("Skip or Set later"));
    external.button()->click();
    EXPECT_EQ(answered, QString());
    external.addressField()->setText(QStringLiteral("bc1q"));
    EXPECT_EQ(external.button()->text(), QStringLiteral("Continue"));
    external.button()->click();
    EXPECT_EQ(answered, QStringLiteral("bc1q"));
    // From the options page the button waits for typed text.
    newui::RefundAddressModal ordinary(false, CryptoCurrency::deserialize(currency_raw::btc), [](QString) {},
                                       {});
    EXPECT_TRUE(ordinary.button()->isHidden());
    ordinary.addressField()->setText(QStringLiteral("x"));
    EXPECT_FALSE(ordinary.button()->isHidden());
}

// Mended: a switch that ends on another wallet (or none) keeps the previous deposit and says so.
TEST_F(SwapBoxTest, DepositWalletSwitchContinuesOnlyOnTheChosenWallet) {
    auto loader = std::make_shared<StubLoadingService>();
    auto switcher = std::make_shared<WalletSwitcherViewModel>(appStore, loader);
    vm->currentWallet = [this] { return appStore->wallet.get(); };
    auto chosen = walletInfoFor(QStringLiteral("Cold"), WalletType::bitcoin);
    chosen->address = QStringLiteral("bc1qcoldaddress");
    chosen->save();
    auto a = args();
    a.walletSwitcherViewModel = switcher;
    show(a);
    auto* deposit = box(false);
    reactive::runInAction([&] {
        vm->depositAddress.set(QStringLiteral("bc1qprevious"));
        vm->isSendFromExternal.set(true);
    });
    QString error;
    QObject::connect(deposit, &newui::SwapAmountBox::errorShown, [&](const QString& e) { error = e; });

    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "failed switch" : "another wallet became current");
        loader->substitute = throws ? std::nullopt : std::optional(QStringLiteral("Other"));
        loader->fails = throws;
        error.clear();
        runTask(deposit->switchToDepositWallet(QStringLiteral("Cold")));
        EXPECT_EQ(vm->depositAddress.get(), QStringLiteral("bc1qprevious"));
        EXPECT_TRUE(vm->isSendFromExternal.get());
        EXPECT_EQ(error, QStringLiteral("Could not switch to the wallet \"Cold\""));
    }

    loader->substitute.reset();
    loader->fails = false;
    error.clear();
    reactive::runInAction([&] { vm->isSendFromExternal.set(false); });
    runTask(deposit->switchToDepositWallet(QStringLiteral("Cold")));
    EXPECT_EQ(appStore->wallet.get()->walletInfo()->name, QStringLiteral("Cold"));
    EXPECT_EQ(vm->depositAddress.get(), QStringLiteral("bc1qcoldaddress"));
    EXPECT_EQ(deposit->addressField()->text(), QStringLiteral("bc1qcoldaddress"));
    EXPECT_EQ(error, QString());
}

TEST_F(SwapBoxTest, BitcoinCashAddressLosesItsPrefixInTheField) {
    show();
    box(false)->changeAddress(QStringLiteral("bitcoincash:qr95sy3j9xwd2ap32xkykttr4cvcu7as4y0qverfuy"));
    EXPECT_EQ(box(false)->addressField()->text(),
              QStringLiteral("qr95sy3j9xwd2ap32xkykttr4cvcu7as4y0qverfuy"));
}

TEST_F(SwapBoxTest, ExtraIdFieldFollowsTheReceiveCurrency) {
    show();
    auto* field = box(true)->extraIdField();
    EXPECT_TRUE(field->isHidden() || !field->isVisibleTo(page));
    reactive::runInAction([&] { vm->receiveCurrency.set(CryptoCurrency::deserialize(currency_raw::xrp)); });
    EXPECT_TRUE(field->isVisibleTo(page));
    EXPECT_EQ(field->maxLength(), 20);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Destination tag (optional)"));
    field->setText(QStringLiteral("12345"));
    EXPECT_EQ(vm->receiveAddressExtraId.get(), QStringLiteral("12345"));
    reactive::runInAction([&] { vm->receiveAddressExtraId.set(QStringLiteral("999")); });
    EXPECT_EQ(field->text(), QStringLiteral("999"));
    auto* input = box(true)->findChild<newui::NewSendMemoInput*>(QStringLiteral("swap_extra_id_input"));
    ASSERT_TRUE(input);
    EXPECT_EQ(field->parentWidget()->parentWidget(), input)
        << "the send page's memo input lays the field out";
    EXPECT_EQ(input->findChild<QLabel*>(QStringLiteral("new_send_memo_disclaimer"))->text(),
              QStringLiteral(
                  "Required by the receiver to credit your funds. Missing or wrong tag means lost funds."));
    // Other changes keep the input, and with it the field's focus.
    reactive::runInAction([&] { vm->receiveAmountValue.set(QStringLiteral("3")); });
    EXPECT_EQ(field->parentWidget()->parentWidget(), input);
    // A memo currency rebuilds it with its own length; the typed text stays.
    reactive::runInAction([&] { vm->receiveCurrency.set(CryptoCurrency::deserialize(currency_raw::xlm)); });
    EXPECT_EQ(field->maxLength(), 256);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Memo (optional)"));
    EXPECT_EQ(field->text(), QStringLiteral("999"));
    EXPECT_TRUE(field->isVisibleTo(page));
}

TEST_F(SwapBoxTest, DepositHintReadsFetchingWhileTheReceiveSideDrives) {
    show();
    auto* amount = box(false)->amountField();
    EXPECT_EQ(amount->placeholderText(), QStringLiteral("0"));
    reactive::runInAction([&] {
        vm->isFixedRateMode.set(true);
        vm->receiveAmountValue.set(QStringLiteral("2"));
    });
    EXPECT_EQ(amount->placeholderText(), QStringLiteral("Fetching"));
    reactive::runInAction([&] { vm->depositAmountValue.set(QStringLiteral("0.1")); });
    EXPECT_EQ(amount->placeholderText(), QStringLiteral("0"));
}

TEST_F(SwapBoxTest, PickerWithOneCurrencyLeftOpensNothing) {
    auto a = args();
    a.fromSend = std::nullopt;
    show(a);
    reactive::runInAction(
        [&] { vm->receiveCurrencyList.set({CryptoCurrency::deserialize(currency_raw::xmr)}); });
    newui::SwapAmountBoxArgs boxArgs;
    boxArgs.isReceive = true;
    boxArgs.pickerWalletType = WalletType::monero;
    auto* only = new newui::SwapAmountBox(vm, boxArgs, page);
    only->presentCurrencyPicker();
    QApplication::processEvents();
    EXPECT_FALSE(shownWidget(QStringLiteral("currency_picker_sheet")));
    for (auto* sheet : window.findChildren<newui::ModalSheet*>())
        EXPECT_FALSE(sheet->isVisible());
}

} // namespace
} // namespace qv::test
