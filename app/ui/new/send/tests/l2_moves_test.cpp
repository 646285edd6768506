// The layer-two moves of the send page: the wallet selector a deposit or withdrawal passes (which wallets
// it offers, where a withdrawal goes, the switch a deposit from another wallet makes and the send it
// allows only from the chosen wallet), and the modal that shows the wallet's layer-two payment request
// to an outside wallet.
#include "ui/new/send/l2_action_wallet_selector.h"
#include "ui/new/send/l2_send_external_modal.h"

#include "core_services/payment_uri.h"
#include "lifecycle/wallet_loading_service.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/home/wallet_row.h"
#include "ui/new/kit/new_primary_button.h"

#include "alert_language_test_support.h"
#include "proxy_doubles.h"
#include "send_page_test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

using namespace qv::newui;

const QString kDeposit = QStringLiteral("bc1pdeposit0address0of0the0lightning0balance");
const QString kOwnSegwit = QStringLiteral("bc1qownunusedsegwit");
const QString kSpareAddress = QStringLiteral("bc1qsparestoredaddress");
const QString kTyped = QStringLiteral("bc1qtypedbytheuser");
const QString kInvoice = QStringLiteral("lnbc10u1pfakeinvoicefortheexternaldeposit");

// Opens a scripted wallet of the record asked for; or, as the recovery pass of a wallet that does not
// open does, another one; or fails.
class ScriptedLoading : public WalletLoadingService {
public:
    ScriptedLoading() : WalletLoadingService(WalletLoadingEnvironment{}) {}
    QStringList loaded;
    std::optional<QString> opensInstead;
    bool fails = false;
    QCoro::Task<std::shared_ptr<WalletBase>> load(WalletType type, QString name, bool,
                                                  std::optional<QString>) override {
        loaded << name;
        if (fails)
            throw std::runtime_error("the wallet file cannot be read");
        co_return std::make_shared<ScriptedWallet>(type, opensInstead.value_or(name));
    }
};

struct Sent {
    QString address;
    QString from;
};

class L2MovesTest : public SendViewModelPartsTest {
protected:
    void SetUp() override {
        SendViewModelPartsTest::SetUp();
        *bitcoinDouble() = BitcoinProxyDouble();
        bitcoinDouble()->segwitAddress = kOwnSegwit;
        loading = std::make_shared<ScriptedLoading>();
        switcher = std::make_shared<WalletSwitcherViewModel>(f.appStore, loading);
    }
    void TearDown() override {
        window.reset();
        SendViewModelPartsTest::TearDown();
    }
    struct Stored {
        Stored(const char* n, WalletType t = WalletType::bitcoin, std::optional<HardwareWalletType> h = {},
               QString a = {})
            : name(n), type(t), hardware(h), address(std::move(a)) {}
        const char* name;
        WalletType type;
        std::optional<HardwareWalletType> hardware;
        QString address;
    };
    void store(std::initializer_list<Stored> wallets) {
        for (const auto& w : wallets) {
            auto info = walletInfoFor(QString::fromLatin1(w.name), w.type);
            info->hardwareWalletType = w.hardware;
            info->address = w.address;
            info->save();
        }
    }
    static QCoro::Task<> recordSend(L2MovesTest* test) {
        const auto current = test->f.appStore->wallet.get();
        test->sent.push_back({test->vm->outputs[0]->address.get(), current->walletInfo()->name});
        co_return;
    }
    // The current wallet (named, with a signer when asked) with the deposit address in its first output,
    // and the selector of that form on a navigator.
    void open(L2Actions action, bool list, WalletType type = WalletType::bitcoin,
              const QString& current = QStringLiteral("Main"),
              std::optional<HardwareWalletType> hardware = std::nullopt) {
        vm = make(type);
        if (current != QLatin1String("Main") || hardware)
            wallet = f.useWallet(type, current, hardware);
        fill(*vm, {{kDeposit, QStringLiteral("0.001")}});
        window = std::make_unique<QWidget>();
        window->resize(420, 800);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator([](const RouteSettings&) { return PageRoute{}; }, window.get());
        column->addWidget(navigator);
        L2ActionWalletSelectorArgs args;
        args.showWalletList = list;
        args.sendViewModel = vm;
        args.action = action;
        args.onContinue = [this] { return recordSend(this); };
        args.walletSwitcherViewModel = switcher;
        args.scheduler = &f.clock;
        navigator->push(handleRouteWithPlatformAwareness([this, args](QWidget* parent) {
            selector = new L2ActionWalletSelector(args, parent);
            return selector.data();
        }));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(selector);
        drainPostedEvents();
        baseline = f.clock.pendingCount();
    }
    // Moves the clock over the selector's next wait once it has asked for it.
    void passWait(std::chrono::milliseconds wait) {
        ASSERT_TRUE(waitUntil([&] { return f.clock.pendingCount() > baseline; }));
        f.clock.advance(wait);
    }
    void passBothWaits() {
        passWait(L2ActionWalletSelector::kBeforeSwitch);
        passWait(L2ActionWalletSelector::kAfterSwitch);
    }
    void pressContinue() {
        auto* button = selector->findChild<NewPrimaryButton*>(QStringLiteral("l2_continue"));
        ASSERT_TRUE(button);
        button->click();
        QApplication::processEvents();
    }
    QStringList walletNames() const {
        QStringList names;
        for (const auto& w : selector->wallets())
            names << w->name;
        return names;
    }
    // "name" for each row, "+" when it is marked current, "[x]" when ticked.
    QStringList rows() const {
        QStringList shown;
        for (int i = 0;; ++i) {
            auto* row = selector->findChild<WalletRow*>(QStringLiteral("l2_wallet_row_%1").arg(i));
            if (!row)
                return shown;
            const auto& o = row->options();
            shown << o.name + (o.isCurrent ? QStringLiteral("+") : QString()) +
                         (o.selected.value_or(false) ? QStringLiteral("[x]") : QString());
        }
    }
    QString currentName() const { return f.appStore->wallet.get()->walletInfo()->name; }
    bool busy() const {
        return selector->findChild<NewPrimaryButton*>(QStringLiteral("l2_continue"))->isLoading();
    }
    // The text of the switch alert, which its OK then closes; empty without one.
    QString takeAlert() {
        kit::AlertWithOneAction* alert = nullptr;
        if (!waitUntil([&] {
                alert = window->findChild<kit::AlertWithOneAction*>(QStringLiteral("l2_switch_failed_alert"));
                return alert != nullptr;
            }))
            return {};
        auto* content = alert->findChild<QLabel*>(QStringLiteral("alert_content"));
        const QString text = content ? content->text() : QStringLiteral("<no text>");
        // Open while the language changes, it shows the new one.
        EXPECT_TRUE(alertFollowsALanguageChange(*window, "l2_switch_failed_alert"));
        alert->findChild<QAbstractButton*>(QStringLiteral("l2_switch_failed_ok"))->click();
        EXPECT_TRUE(waitUntil([&] { return gone(alert); }));
        return text;
    }

    std::shared_ptr<ScriptedLoading> loading;
    std::shared_ptr<WalletSwitcherViewModel> switcher;
    std::shared_ptr<SendViewModel> vm;
    std::unique_ptr<QWidget> window;
    Navigator* navigator = nullptr;
    QPointer<L2ActionWalletSelector> selector;
    std::vector<Sent> sent;
    std::size_t baseline = 0;
};

TEST_F(L2MovesTest, TheListOffersTheCurrentTypesSoftwareWalletsWithTheCurrentFirst) {
    store({{"Spare"},
           {"Cold", WalletType::bitcoin, HardwareWalletType::ledger},
           {"Main"},
           {"Doge", WalletType::dogecoin}});
    open(L2Actions::deposit, true);
    EXPECT_EQ(walletNames(), (QStringList{"Main", "Spare"}));
    EXPECT_EQ(rows(), (QStringList{"Main+[x]", "Spare"}));
    EXPECT_FALSE(selector->findChild<QWidget*>(QStringLiteral("l2_withdraw_address_input")));
    EXPECT_TRUE(selector->findChild<QWidget*>(QStringLiteral("l2_send_from_external")));

    // A current wallet with a signer is not offered: the first other wallet is the one chosen, and a
    // deposit is paid from it.
    open(L2Actions::deposit, true, WalletType::bitcoin, QStringLiteral("Cold"), HardwareWalletType::ledger);
    EXPECT_EQ(rows(), (QStringList{"Spare[x]", "Main"}));
    pressContinue();
    passBothWaits();
    ASSERT_TRUE(waitUntil([&] { return !sent.empty(); }));
    EXPECT_EQ(loading->loaded, QStringList{"Spare"});
    EXPECT_EQ(sent[0].from, QStringLiteral("Spare"));
    EXPECT_EQ(sent[0].address, kDeposit);
}

TEST_F(L2MovesTest, ADepositFromAnotherWalletWaitsSwitchesRefreshesAndSendsFromIt) {
    store({{"Main"}, {"Spare"}});
    open(L2Actions::deposit, true);
    selector->selectRow(1);
    EXPECT_EQ(rows(), (QStringList{"Main+", "Spare[x]"}));
    pressContinue();
    EXPECT_TRUE(busy());
    f.clock.advance(L2ActionWalletSelector::kBeforeSwitch - std::chrono::milliseconds(1));
    drainPostedEvents();
    EXPECT_TRUE(loading->loaded.isEmpty());
    f.clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return currentName() == QLatin1String("Spare"); }));
    ASSERT_TRUE(waitUntil([&] { return f.clock.pendingCount() > baseline; }));
    auto* opened = dynamic_cast<ScriptedWallet*>(f.appStore->wallet.get().get());
    ASSERT_TRUE(opened);
    // The new wallet settles before its balance and fee rates are asked for, and before the send.
    EXPECT_EQ(opened->balanceUpdates, 0);
    EXPECT_TRUE(sent.empty());
    f.clock.advance(L2ActionWalletSelector::kAfterSwitch);
    ASSERT_TRUE(waitUntil([&] { return !sent.empty(); }));
    EXPECT_EQ(opened->balanceUpdates, 1);
    EXPECT_EQ(bitcoinDouble()->feeRateUpdates, 1);
    EXPECT_EQ(sent[0].from, QStringLiteral("Spare"));
    EXPECT_EQ(sent[0].address, kDeposit);
    EXPECT_FALSE(busy());
}

TEST_F(L2MovesTest, ADepositIsSentOnlyWhenTheChosenWalletIsCurrentAfterTheSwitch) {
    const struct {
        const char* what;
        bool fails;
        std::optional<QString> opensInstead;
        const char* currentAfter;
    } cases[] = {
        {"the switch fails", true, std::nullopt, "Main"},
        // The loader's recovery made another wallet current while the switch answered success.
        {"another wallet was opened", false, QStringLiteral("Old"), "Old"},
    };
    store({{"Main"}, {"Spare"}, {"Old"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        loading->fails = c.fails;
        loading->opensInstead = c.opensInstead;
        loading->loaded.clear();
        sent.clear();
        open(L2Actions::deposit, true);
        selector->selectRow(1);
        pressContinue();
        passWait(L2ActionWalletSelector::kBeforeSwitch);
        if (!c.fails)
            passWait(L2ActionWalletSelector::kAfterSwitch);
        EXPECT_EQ(takeAlert(),
                  QStringLiteral("Failed to switch to the requested network. The payment was not "
                                 "applied, please try again."));
        EXPECT_EQ(loading->loaded, QStringList{"Spare"});
        EXPECT_EQ(currentName(), QString::fromLatin1(c.currentAfter));
        EXPECT_TRUE(sent.empty());
        EXPECT_FALSE(busy());
    }
}

TEST_F(L2MovesTest, AWithdrawalGoesToTheTypedAddressAnotherWalletsStoredOneOrAFreshOwnOne) {
    store({{"Main", WalletType::bitcoin, std::nullopt, QStringLiteral("bc1qmainstored")},
           {"Spare", WalletType::bitcoin, std::nullopt, kSpareAddress}});
    const struct {
        const char* what;
        bool list;
        int row;
        QString typed;
        QString sentTo;
    } cases[] = {
        {"the current wallet with an empty field", true, 0, {}, kOwnSegwit},
        {"another wallet of the list", true, 1, {}, kSpareAddress},
        {"a typed address, whichever row was chosen", true, 1, kTyped, kTyped},
        {"the compact form", false, 0, {}, kOwnSegwit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sent.clear();
        open(L2Actions::withdraw, c.list);
        if (c.list) {
            selector->selectRow(c.row);
            if (!c.typed.isEmpty()) {
                selector->addressController()->setText(c.typed);
                EXPECT_EQ(rows(), (QStringList{"Main+", "Spare"}));
            }
        }
        pressContinue();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].address, c.sentTo);
        EXPECT_EQ(sent[0].from, QStringLiteral("Main"));
    }
    EXPECT_TRUE(loading->loaded.isEmpty());

    // Tapping a row after typing empties the field and ticks the row.
    open(L2Actions::withdraw, true);
    EXPECT_TRUE(selector->findChild<QWidget*>(QStringLiteral("l2_withdraw_address_input")));
    EXPECT_FALSE(selector->findChild<QWidget*>(QStringLiteral("l2_send_from_external")));
    selector->addressController()->setText(kTyped);
    // The row's own tap, which rebuilds the rows while it runs.
    selector->findChild<WalletRow*>(QStringLiteral("l2_wallet_row_0"))->click();
    drainPostedEvents();
    EXPECT_TRUE(selector->addressController()->text().isEmpty());
    EXPECT_EQ(rows(), (QStringList{"Main+[x]", "Spare"}));

    // Without an unused SegWit address of its own nothing is sent.
    sent.clear();
    bitcoinDouble()->segwitAddress.reset();
    pressContinue();
    EXPECT_TRUE(sent.empty());
}

TEST_F(L2MovesTest, TheCompactFormNeverSwitchesAndLeadsToTheList) {
    store({{"Main"}, {"Spare"}});
    open(L2Actions::deposit, false);
    auto* row = selector->findChild<WalletRow*>(QStringLiteral("l2_current_wallet_row"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->options().name, QStringLiteral("Main"));
    EXPECT_TRUE(row->options().isCurrent);
    EXPECT_FALSE(row->options().selected.has_value());
    pressContinue();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].from, QStringLiteral("Main"));
    EXPECT_EQ(sent[0].address, kDeposit);
    EXPECT_TRUE(loading->loaded.isEmpty());

    row->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    EXPECT_EQ(navigator->currentPage()->objectName(), QStringLiteral("l2_wallet_selector_list"));

    // Unmasking Litecoin goes to the wallet's own unused SegWit address as well.
    sent.clear();
    open(L2Actions::withdraw, false, WalletType::litecoin);
    pressContinue();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, kOwnSegwit);

    // A wallet outside the Bitcoin family does nothing on Continue.
    sent.clear();
    open(L2Actions::deposit, false, WalletType::ethereum);
    pressContinue();
    EXPECT_TRUE(sent.empty());
}

TEST_F(L2MovesTest, WithOnlyTheCurrentWalletTheListTicksItAndSendsWithoutASwitch) {
    store({{"Main"}});
    open(L2Actions::deposit, true);
    EXPECT_EQ(rows(), QStringList{"Main+[x]"});
    pressContinue();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].from, QStringLiteral("Main"));
    EXPECT_TRUE(loading->loaded.isEmpty());
}

// A wallet whose address book answers the layer-two request, recording the receive type it was asked
// under; the request waits for the gate.
class RequestBook : public OneAddressBook {
public:
    RequestBook(WalletType type) : OneAddressBook(nullptr, QStringLiteral("own")), m_type(type) {}
    QStringList asked; // "amount under type"
    Gate gate;
    bool fails = false;
    QCoro::Task<std::shared_ptr<PaymentURI>> getPaymentRequestUri(QString amount) override {
        asked << amount + QStringLiteral(" under ") + bitcoinDouble()->addressType;
        co_await gate.wait();
        if (fails)
            throw std::runtime_error("the layer-two service is offline");
        if (m_type == WalletType::litecoin)
            co_return std::make_shared<LitecoinURI>(QStringLiteral("ltcmweb1qexternal"), amount);
        co_return std::make_shared<LightningPaymentRequest>(QStringLiteral("alice@pay.example"), amount,
                                                            QStringLiteral("lnurl1"), kInvoice);
    }

private:
    WalletType m_type;
};

class RequestWallet : public ScriptedWallet {
public:
    explicit RequestWallet(WalletType type) : ScriptedWallet(type), book(type) {}
    WalletAddresses& walletAddresses() override { return book; }
    RequestBook book;
};

class L2ExternalModalTest : public L2MovesTest {
protected:
    // The modal over a window of 420 points, for a wallet of the type paying the first output's amount.
    void show(WalletType type, bool hold = false) {
        vm = make(type);
        requests = std::make_shared<RequestWallet>(type);
        reactive::runInAction([&] { f.appStore->wallet.set(requests); });
        if (hold)
            requests->book.gate.shut();
        fill(*vm, {{kDeposit, QStringLiteral("0.00025")}});
        window = std::make_unique<QWidget>();
        window->resize(420, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        modal = qobject_cast<L2SendExternalModal*>(openL2SendExternalModal(window.get(), vm));
        ASSERT_TRUE(modal);
        QApplication::processEvents();
    }
    QWidget* area() const { return modal->findChild<QWidget*>(QStringLiteral("l2_external_qr_area")); }
    void tapCode() {
        QTest::mouseClick(area(), Qt::LeftButton, {}, area()->rect().center());
        QApplication::processEvents();
    }

    std::shared_ptr<RequestWallet> requests;
    QPointer<L2SendExternalModal> modal;
};

TEST_F(L2ExternalModalTest, ItSwitchesTheReceiveTypeAndShowsTheRequestsCode) {
    const struct {
        WalletType type;
        const char* addressType;
        bool lightningIcon;
        QString request;
    } cases[] = {
        {WalletType::bitcoin, "Lightning", true, kInvoice},
        {WalletType::litecoin, "MWEB", false, QStringLiteral("litecoin:ltcmweb1qexternal?amount=0.00025")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.addressType);
        *bitcoinDouble() = BitcoinProxyDouble();
        show(c.type, true);
        EXPECT_EQ(bool(modal->findChild<QWidget*>(QStringLiteral("l2_external_lightning_icon"))),
                  c.lightningIcon);
        EXPECT_EQ(textOf(*modal, "l2_external_title"), QStringLiteral("Deposit"));
        // The type is set first; the request is asked for under it.
        EXPECT_EQ(bitcoinDouble()->addressTypesSet, QStringList{c.addressType});
        EXPECT_EQ(requests->book.asked, QStringList{QStringLiteral("0.00025 under ") + c.addressType});
        EXPECT_TRUE(modal->findChild<QWidget*>(QStringLiteral("l2_external_loading"))->isVisible());
        EXPECT_FALSE(modal->qrCode());

        requests->book.gate.open();
        ASSERT_TRUE(waitUntil([&] { return modal->qrCode() != nullptr; }));
        EXPECT_EQ(modal->paymentUri(), c.request);
        EXPECT_EQ(modal->qrCode()->data(), c.request);
        EXPECT_FALSE(modal->findChild<QWidget*>(QStringLiteral("l2_external_loading"))->isVisible());
        EXPECT_EQ(area()->width(), int(420 * L2SendExternalModal::kSmallShare));
        EXPECT_EQ(modal->qrCode()->width(), area()->width());
        EXPECT_EQ(textOf(*modal, "l2_external_amount"),
                  QStringLiteral("0.00025 ") + (c.type == WalletType::bitcoin ? "BTC" : "LTC"));

        // A tap enlarges the code, a second returns it to its small size.
        tapCode();
        EXPECT_TRUE(modal->isQrExpanded());
        EXPECT_EQ(area()->width(), int(420 * L2SendExternalModal::kExpandedShare));
        EXPECT_EQ(modal->qrCode()->width(), area()->width());
        tapCode();
        EXPECT_FALSE(modal->isQrExpanded());
        EXPECT_EQ(area()->width(), int(420 * L2SendExternalModal::kSmallShare));
        window.reset();
    }
}

TEST_F(L2ExternalModalTest, CopyTakesTheAddressAndTheModalOutlivesAFailedRequest) {
    requests.reset();
    show(WalletType::bitcoin, true);
    requests->book.fails = true;
    requests->book.gate.open();
    drainPostedEvents();
    // No request: the indicator stays, and the modal stays usable.
    EXPECT_FALSE(modal->paymentUri());
    EXPECT_TRUE(modal->findChild<QWidget*>(QStringLiteral("l2_external_loading"))->isVisible());
    QGuiApplication::clipboard()->clear();
    modal->findChild<QAbstractButton*>(QStringLiteral("l2_external_copy"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kDeposit);
    EXPECT_TRUE(waitUntil([&] {
        for (auto* label : window->window()->findChildren<QLabel*>())
            if (label->text() == QLatin1String("Copied to Clipboard"))
                return true;
        for (auto* top : QApplication::topLevelWidgets())
            for (auto* label : top->findChildren<QLabel*>())
                if (label->text() == QLatin1String("Copied to Clipboard"))
                    return true;
        return false;
    }));
    modal->findChild<QAbstractButton*>(QStringLiteral("l2_external_sent"))->click();
    EXPECT_TRUE(waitUntil([&] { return gone(modal); }));
}

TEST_F(L2MovesTest, SendFromExternalReplacesTheListWithTheDepositModal) {
    store({{"Main"}, {"Spare"}});
    open(L2Actions::deposit, false);
    selector->findChild<WalletRow*>(QStringLiteral("l2_current_wallet_row"))->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 2; }));
    auto* list = qobject_cast<L2ActionWalletSelector*>(navigator->currentPage());
    ASSERT_TRUE(list);
    list->findChild<QAbstractButton*>(QStringLiteral("l2_send_from_external"))->click();
    ASSERT_TRUE(waitUntil([&] { return navigator->depth() == 1; }));
    L2SendExternalModal* modal = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* top : QApplication::topLevelWidgets())
            if (auto* found = top->findChild<L2SendExternalModal*>())
                modal = found;
        return modal != nullptr;
    }));
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(loading->loaded.isEmpty());
}

TEST_F(L2ExternalModalTest, PicturesOfTheSelectorsAndTheExternalModal) {
    store({{"Main"}, {"Spare"}, {"Savings"}});
    vm = make(WalletType::bitcoin);
    fill(*vm, {{kDeposit, QStringLiteral("0.00025")}});
    const auto selectorPage = [this](L2Actions action, bool list) {
        return [this, action, list](QWidget& host) {
            auto* column = new QVBoxLayout(&host);
            column->setContentsMargins(0, 0, 0, 0);
            L2ActionWalletSelectorArgs args;
            args.showWalletList = list;
            args.sendViewModel = vm;
            args.action = action;
            args.scheduler = &f.clock;
            column->addWidget(new L2ActionWalletSelector(args, &host));
        };
    };
    const auto controlsInside = [](QWidget& host) {
        for (auto* button : host.findChildren<NewPrimaryButton*>())
            inside(host, button, button->text());
        for (auto* row : host.findChildren<WalletRow*>())
            inside(host, row, row->options().name);
    };
    pictures(QStringLiteral("l2_selector_compact"), QSize(420, 800), kit::ColorRole::surface,
             selectorPage(L2Actions::deposit, false), controlsInside);
    pictures(QStringLiteral("l2_selector_deposit_list"), QSize(420, 800), kit::ColorRole::surface,
             selectorPage(L2Actions::deposit, true), controlsInside);
    pictures(QStringLiteral("l2_selector_withdraw_list"), QSize(420, 800), kit::ColorRole::surface,
             selectorPage(L2Actions::withdraw, true), controlsInside);

    requests = std::make_shared<RequestWallet>(WalletType::bitcoin);
    reactive::runInAction([&] { f.appStore->wallet.set(requests); });
    pictures(
        QStringLiteral("l2_external_modal"), QSize(420, 800), kit::ColorRole::surface,
        [this](QWidget& host) {
            auto* column = new QVBoxLayout(&host);
            column->setContentsMargins(0, 24, 0, 0);
            column->addWidget(new L2SendExternalModal(vm, {}, &host));
            column->addStretch(1);
        },
        [](QWidget& host) {
            auto* shown = host.findChild<L2SendExternalModal*>();
            ASSERT_TRUE(shown);
            ASSERT_TRUE(shown->qrCode());
            inside(host, shown->qrCode(), QStringLiteral("code"));
            inside(host, host.findChild<QWidget*>(QStringLiteral("l2_external_disclaimer")),
                   QStringLiteral("disclaimer"));
            for (auto* button : host.findChildren<NewPrimaryButton*>())
                inside(host, button, button->text());
        });
}

} // namespace
} // namespace qv::test
