// The buy page over the loopback gift-card service and a scripted wallet: the amount entries, the cards
// that are not sold here, the payment methods, and a purchase from the confirmations through the
// confirmation sheet and its countdown to the "sent" sheet.
#include "ui/classic/giftcards/giftcard_routes.h"
#include "ui/classic/giftcards/qova_pay_amount_widgets.h"
#include "ui/classic/giftcards/qova_pay_buy_card_page.h"
#include "ui/classic/giftcards/three_checkbox_alert.h"

#include "buy/order.h"
#include "dashboard/balance_view_model.h"
#include "giftcards/fake_qova_pay.h"
#include "giftcards_buy/qova_pay_buy_card_view_model.h"
#include "secrets/secure_storage_key.h"
#include "send/view_model/send_view_model.h"
#include "settings/fiat_currency.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/kit/filter_popups.h"
#include "ui/classic/kit/number_text_field.h"
#include "ui/classic/routing/navigator.h"

#include "alert_language_test_support.h"
#include "kit_themed_test.h"
#include "l10n_pseudo_table.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"
#include "run_task.h"
#include "send_view_model_support.h"
#include "animations_settled.h"
#include "wait_until.h"

#include <securestore/memory_secure_store.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

const QString kAppKey = QStringLiteral("qp-app-key-ui-buy");
const QString kBuy = QStringLiteral("/qova_pay_buy_card_page");
const QString kWelcome = QStringLiteral("/qova_pay_welcome_page");
const QString kBitcoinAddress = QStringLiteral("bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4");

TEST(GiftCardAmountTexts, FiltersFormatsAndLabels) {
    const std::vector<std::pair<QString, QString>> typed = {
        {"1-2 3", "123"}, {"12.345", "12.34"}, {"12,5", "12,5"}, {"1|0", "10"},
        {"abc", ""},      {".5", ""},          {"7.", "7."},     {"3,,4", "3,"},
    };
    for (const auto& [in, out] : typed)
        EXPECT_EQ(filterGiftCardAmountText(in), out) << in.toStdString();
    EXPECT_EQ(formatGiftCardAmount(25), "25");
    EXPECT_EQ(formatGiftCardAmount(12.5), "12.50");
    EXPECT_EQ(prepaidRangeLabel(QStringLiteral("USD"), PrepaidRange{9.99, 100, QStringLiteral("7")}),
              "USD 9.99 - 100");
}

TEST(GiftCardAvailability, ListedWordsMatchWholeWordsOnly) {
    const std::vector<std::pair<QString, bool>> names = {
        {"Steam Wallet Code", true},   {"APPLE Gift Card", true},  {"Amazon", false},
        {"Applebee's Dinner", false},  {"Meta Quest Store", true}, {"Xbox-Live 25", true},
        {"Pineapple Express", false},  {"Hboard supplies", false}, {"Google Play", true},
    };
    for (const auto& [name, blocked] : names)
        EXPECT_EQ(isGiftCardUnavailableHere(name), blocked) << name.toStdString();
}

QovaPayCard cardOf(const QString& name) {
    QovaPayCard card;
    card.id = 1001;
    card.name = name;
    card.fiatCurrency = &FiatCurrency::usd();
    card.description = QStringLiteral("A card for the shop's goods. See https://shop.example/terms");
    card.termsAndConditions = QStringLiteral("No refunds.");
    card.howToUse = QStringLiteral("Show the code at the till.");
    card.expiryAndValidity = QStringLiteral("12 months");
    return card;
}

class GiftCardBuyPageTest : public test::ThemedTest, public test::SendFixture {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        fake.apiKey = kAppKey;
        fake.paymentAddresses[QStringLiteral("BTC")] = kBitcoinAddress;
        settings->fiatCurrency = &FiatCurrency::usd();
        settings->setPriority(WalletType::bitcoin, &BitcoinTransactionPriority::medium());
        SendFixture::store->registerAdapter(std::make_shared<const OrderAdapter>());
        orders = SendFixture::store->openBox(Order::boxName, qvcommon::SecureBytes(32, 5));
        registry.registerSingleton<kit::WebImageLoader>(std::make_shared<NoImages>());
        registry.registerSingleton(std::make_shared<LinkOpener>(LinkOpener{[](const QUrl&) { return true; }}));
        registry.registerFactory<QovaPayService>([this] {
            QovaPayEndpoints endpoints;
            endpoints.host = fake.url();
            endpoints.apiKey = kAppKey;
            endpoints.requestTimeout = std::chrono::seconds(20);
            return std::make_shared<QovaPayService>(secure, QovaPayApi(endpoints));
        });
        registry.registerFactoryParam<QovaPayBuyCardViewModel, QovaPayVendor>(
            [this](std::optional<QovaPayVendor> vendor) {
                SendViewModelCollaborators c;
                c.appStore = appStore;
                c.fiatConversionStore = fiat;
                c.transactionDescriptionBox = descriptions;
                c.feesViewModel = std::make_shared<FeesViewModel>(appStore);
                c.scheduler = &clock;
                if (mweb) {
                    // The balance is made while a Bitcoin wallet is current, which asks for no MWEB state;
                    // its flag is set by hand.
                    const std::shared_ptr<WalletBase> current = appStore->wallet.get();
                    useWallet(WalletType::bitcoin, QStringLiteral("Balance"));
                    c.balanceViewModel = std::make_shared<BalanceViewModel>(appStore, fiat, settings);
                    reactive::runInAction([&] {
                        c.balanceViewModel->mwebEnabled.set(true);
                        appStore->wallet.set(current);
                    });
                }
                send = std::make_shared<SendViewModel>(std::move(c));
                QovaPayBuyCardCollaborators b;
                b.qovaPayService = registry.get<QovaPayService>();
                b.sendViewModel = send;
                b.ordersBox = orders;
                b.scheduler = &clock;
                b.now = [this] { return QDateTime::currentDateTime().addMSecs(clock.now().count()); };
                b.lightningAvailable = [] { return true; };
                viewModel = std::make_shared<QovaPayBuyCardViewModel>(std::move(*vendor), std::move(b));
                return viewModel;
            });
        RegistrySetup setup(registry);
        giftCardPagesModule().registerServices(setup);
        std::vector<RouteEntry> routes;
        for (RouteEntry& entry : giftCardRoutes())
            if (entry.name == kBuy)
                routes.push_back(std::move(entry));
        routes.push_back(test::blankPageRoute(QStringLiteral("/opener")));
        // Stands in for the sign-in: counts its openings.
        routes.push_back({kWelcome, PageRouteKind::standard, route_flags::returnsBool,
                          [this](const RouteSettings&, ServiceRegistry&, const RouteTable&) {
                              ++welcomeOpened;
                              return handleRouteWithPlatformAwareness(
                                  [](QWidget* parent) { return new QWidget(parent); });
                          }});
        table = std::make_unique<RouteTable>(registry, std::move(routes));
        navigator = new Navigator([this](const RouteSettings& s) { return table->createRoute(s); });
        window.setCentralWidget(navigator);
        window.resize(420, 820);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        navigator->pushNamed(QStringLiteral("/opener"));
    }
    void TearDown() override { test::closeWindowAndDialogs(window); }

    class NoImages final : public kit::WebImageLoader {
    public:
        bool blocked() const override { return false; }
        bool fetch(const QUrl&, QObject*, std::function<void(std::optional<QByteArray>)>) override { return false; }
    };

    QovaPayBuyCardPage* open(QovaPayCard card, WalletType type = WalletType::bitcoin) {
        const std::shared_ptr<test::ScriptedWallet> wallet = useWallet(type);
        reactive::runInAction([&] { wallet->syncStatus.set(std::make_shared<SyncedSyncStatus>()); });
        QovaPayVendor vendor;
        vendor.name = card.name;
        vendor.available = true;
        vendor.card = std::move(card);
        RouteList arguments;
        arguments.emplace_back(vendor);
        navigator->pushNamed(kBuy, std::move(arguments));
        QovaPayBuyCardPage* page = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            page = qobject_cast<QovaPayBuyCardPage*>(navigator->currentPage());
            return page && page->isVisible();
        }));
        return page;
    }
    void signIn() {
        test::runTask(secure.write(SecureStorageKey::qovaPayEmail, QStringLiteral("ann@example.org")));
        test::runTask(secure.write(SecureStorageKey::qovaPayUsername, QStringLiteral("ann@example.org")));
        test::runTask(secure.write(SecureStorageKey::qovaPayUserToken, fake.issuedToken));
    }
    bool onBuyPage() const { return qobject_cast<QovaPayBuyCardPage*>(navigator->currentPage()) != nullptr; }
    template <class T = QWidget> static T* shown(const QString& name) { return test::shownWidget<T>(name); }
    // Ticks the alert's three boxes and confirms, as the user does.
    static void confirmAll() {
        ASSERT_TRUE(waitUntil([] { return shown<ThreeCheckboxAlert>(QString()) != nullptr || findAlert(); }));
        auto* alert = findAlert();
        ASSERT_NE(alert, nullptr);
        for (QAbstractButton* box : alert->findChildren<QAbstractButton*>())
            if (qobject_cast<kit::StandardCheckbox*>(box) || qobject_cast<kit::RoundedCheckbox*>(box) ||
                qobject_cast<kit::NewSimpleCheckbox*>(box) || qobject_cast<kit::CheckboxWidget*>(box))
                box->click();
        alert->findChild<QAbstractButton*>(QString::fromLatin1(ThreeCheckboxAlert::kRightButtonName))->click();
    }
    static ThreeCheckboxAlert* findAlert() {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (ThreeCheckboxAlert* a : top->findChildren<ThreeCheckboxAlert*>())
                if (a->isVisible())
                    return a;
        return nullptr;
    }
    std::vector<Order> storedOrders() const {
        std::vector<Order> read;
        for (const qvbox::Value& value : orders->values())
            if (const std::shared_ptr<Order> order = value.as<Order>())
                read.push_back(*order);
        return read;
    }

    test::FakeQovaPay fake;
    qvsecure::MemorySecureStore secure;
    std::shared_ptr<qvbox::Box> orders;
    std::shared_ptr<SendViewModel> send;
    std::shared_ptr<QovaPayBuyCardViewModel> viewModel;
    ServiceRegistry registry;
    std::unique_ptr<RouteTable> table;
    QMainWindow window;
    Navigator* navigator = nullptr;
    int welcomeOpened = 0;
    bool mweb = false;
};

// Opened under another language, the buy page shows the texts of that language: none is English.
TEST_F(GiftCardBuyPageTest, ThePageOpenedInAnotherLanguageShowsNoEnglish) {
    QovaPayCard card = cardOf(QStringLiteral("Bean & Leaf"));
    card.denominations = {Denomination{25, 501}, Denomination{50, 502}};
    l10n::TextTable::setCurrent(l10n::pseudoTable());
    QovaPayBuyCardPage* page = open(card);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(l10n::englishTextsShownIn(*page), QStringList());
    l10n::TextTable::setCurrent(S::base());
}

// Open while the language changes, the buy page of each kind of card takes the new language: its
// captions, links, limits and purchase button; the vendor's texts stay as written.
TEST_F(GiftCardBuyPageTest, TheOpenPageFollowsALanguageChange) {
    enum class Kind { denominations, freeAmount, prepaid };
    for (const Kind kind : {Kind::denominations, Kind::freeAmount, Kind::prepaid}) {
        SCOPED_TRACE(int(kind));
        QovaPayCard card = cardOf(QStringLiteral("Bean & Leaf"));
        if (kind == Kind::denominations)
            card.denominations = {Denomination{25, 501}, Denomination{50, 502}};
        else if (kind == Kind::freeAmount)
            card.minValue = QStringLiteral("5"), card.maxValue = QStringLiteral("500");
        else
            card.prepaidRanges = {PrepaidRange{10, 500, QStringLiteral("71")}};
        QovaPayBuyCardPage* page = open(card, WalletType::litecoin);
        ASSERT_NE(page, nullptr);
        EXPECT_FALSE(l10n::englishTextsShownIn(*page).isEmpty());
        EXPECT_EQ(l10n::englishLeftAfterALanguageChange(*page), QStringList());
        l10n::TextTable::setCurrent(S::base());
        navigator->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(GiftCardBuyPageTest, DenominationsChooseTheValueAndTheQuantityMovesTheTotal) {
    QovaPayCard card = cardOf(QStringLiteral("Bean & Leaf"));
    card.denominations = {Denomination{25, 501}, Denomination{50, 502}};
    QovaPayBuyCardPage* page = open(card);
    ASSERT_NE(page, nullptr);
    auto* entry = page->findChild<DenominationsAmountWidget*>();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->valueList()->itemText(0), "USD 25.0");
    EXPECT_EQ(entry->valueList()->itemText(1), "USD 50.0");
    EXPECT_EQ(viewModel->selectedOption.priceText, "25.0");
    EXPECT_EQ(viewModel->selectedOption.cardId, 501);

    entry->valueList()->setCurrentIndex(1);
    emit entry->valueList()->activated(1);
    EXPECT_EQ(entry->total()->text(), "USD 50.0");
    EXPECT_EQ(viewModel->selectedOption.cardId, 502);
    EXPECT_EQ(page->amountController()->text(), "50.0");
    entry->quantityField()->increment();
    EXPECT_EQ(viewModel->quantity.get(), 2);
    EXPECT_EQ(entry->total()->text(), "USD 100.0");

    // A text already held when the entry starts stays, with the first value's card.
    TextHolder amount;
    TextHolder quantity;
    amount.setText(QStringLiteral("30"));
    DenominationsAmountWidget again(QStringLiteral("USD"), card.denominations, &amount, &quantity, viewModel);
    EXPECT_EQ(again.selectedPrice(), "30");
    EXPECT_EQ(viewModel->selectedOption.priceText, "30");
    EXPECT_EQ(viewModel->selectedOption.cardId, 501);
}

TEST_F(GiftCardBuyPageTest, PrepaidRangesKeepATypedAmountOnlyInsideTheChosenRange) {
    QovaPayCard card = cardOf(QStringLiteral("Prepaid Visa"));
    card.prepaidRanges = {PrepaidRange{10, 500, QStringLiteral("71")}, PrepaidRange{5, 50, QStringLiteral("72")}};
    card.minValue = QStringLiteral("10");
    card.maxValue = QStringLiteral("500");
    QovaPayBuyCardPage* page = open(card);
    ASSERT_NE(page, nullptr);
    auto* entry = page->findChild<PrepaidRangeAmountWidget*>();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->rangeList()->itemText(0), "USD 10 - 500");
    EXPECT_EQ(page->amountController()->text(), "10");
    EXPECT_EQ(viewModel->selectedOption.cardId, 71);

    // Typed as the user types: the filters keep digits and one separator with two decimals.
    QLineEdit* field = entry->amountEntry()->field()->lineEdit();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("1-2 0"));
    EXPECT_EQ(field->text(), "120");
    EXPECT_EQ(page->amountController()->text(), "120");
    EXPECT_DOUBLE_EQ(viewModel->amount.get(), 120);
    EXPECT_EQ(viewModel->selectedOption.priceText, "120");
    QTest::keyClicks(field, QStringLiteral(",555"));
    EXPECT_EQ(field->text(), "120,55");
    EXPECT_DOUBLE_EQ(viewModel->amount.get(), 120.55);

    entry->rangeList()->setCurrentIndex(1);
    emit entry->rangeList()->activated(1);
    EXPECT_EQ(page->amountController()->text(), "5");
    EXPECT_EQ(field->text(), "5");
    EXPECT_EQ(viewModel->selectedOption.cardId, 72);
    EXPECT_EQ(entry->amountEntry()->findChild<QLabel*>(QString::fromLatin1(EnterAmountWidget::kMaxName))->text(),
              "Max: 50 USD");

    // "12,5" does not read as a number where a range starts: the minimum replaces it.
    TextHolder held;
    held.setText(QStringLiteral("12,5"));
    PrepaidRangeAmountWidget fresh(QStringLiteral("USD"), card.prepaidRanges, &held, viewModel);
    EXPECT_EQ(held.text(), "10");
}

TEST_F(GiftCardBuyPageTest, PaymentMethodsShowOnlyWhereThereIsAChoice) {
    QovaPayCard card = cardOf(QStringLiteral("Bean & Leaf"));
    card.denominations = {Denomination{25, 501}};
    QovaPayBuyCardPage* page = open(card, WalletType::bitcoin);
    ASSERT_NE(page, nullptr);
    QApplication::processEvents();
    auto* lightning = shown<QPushButton>(QStringLiteral("qova_pay_payment_method_btc_ln"));
    ASSERT_NE(lightning, nullptr);
    EXPECT_EQ(lightning->text(), "Lightning");
    EXPECT_TRUE(shown<QPushButton>(QStringLiteral("qova_pay_payment_method_btc"))->isChecked());
    lightning->click();
    ASSERT_TRUE(waitUntil([&] { return viewModel->selectedPaymentMethod.get() == QovaPayPaymentMethod::BTC_LN; }));
    EXPECT_EQ(shown<QWidget>(QString::fromLatin1(QovaPayBuyCardPage::kMwebRowName)), nullptr);
    navigator->pop();

    QovaPayBuyCardPage* monero = open(card, WalletType::monero);
    ASSERT_NE(monero, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(shown<QWidget>(QString::fromLatin1(QovaPayBuyCardPage::kPaymentMethodsName)), nullptr);
}

TEST_F(GiftCardBuyPageTest, ALitecoinWalletWithMwebChoosesItsMethodAndItsCoins) {
    mweb = true;
    QovaPayCard card = cardOf(QStringLiteral("Bean & Leaf"));
    card.denominations = {Denomination{25, 501}};
    QovaPayBuyCardPage* page = open(card, WalletType::litecoin);
    ASSERT_NE(page, nullptr);
    QApplication::processEvents();
    auto* mwebMethod = shown<QPushButton>(QStringLiteral("qova_pay_payment_method_ltc_mweb"));
    ASSERT_NE(mwebMethod, nullptr);
    EXPECT_EQ(mwebMethod->text(), "MWEB");
    EXPECT_EQ(shown<QPushButton>(QStringLiteral("qova_pay_payment_method_ltc"))->text(), "Litecoin");
    auto* allow = shown<kit::StandardCheckbox>(QStringLiteral("qova_pay_buy_page_allow_mweb"));
    ASSERT_NE(allow, nullptr);
    ASSERT_NE(shown<QWidget>(QString::fromLatin1(QovaPayBuyCardPage::kMwebRowName)), nullptr);
    EXPECT_FALSE(allow->value());
    allow->click();
    EXPECT_EQ(send->coinTypeToSpendFrom.get(), UnspentCoinType::any);
    EXPECT_TRUE(allow->value());
    allow->click();
    EXPECT_EQ(send->coinTypeToSpendFrom.get(), UnspentCoinType::nonMweb);
    mwebMethod->click();
    ASSERT_TRUE(waitUntil([&] { return viewModel->selectedPaymentMethod.get() == QovaPayPaymentMethod::LTC_MWEB; }));
    EXPECT_EQ(send->coinTypeToSpendFrom.get(), UnspentCoinType::any);
    EXPECT_TRUE(allow->value());
}

TEST_F(GiftCardBuyPageTest, ACardNotSoldHereStopsBeforeTheSignInCheck) {
    QovaPayCard card = cardOf(QStringLiteral("Steam Wallet Code"));
    card.denominations = {Denomination{25, 501}};
    QovaPayBuyCardPage* page = open(card);
    ASSERT_NE(page, nullptr);
    page->purchaseButton()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return shown<QDialog>(QString::fromLatin1(QovaPayBuyCardPage::kUnavailableAlertName)) != nullptr; }));
    EXPECT_TRUE(onBuyPage());
    EXPECT_EQ(welcomeOpened, 0);
    EXPECT_EQ(test::englishLeftOnTheAlertOf(shown<QAbstractButton>(QStringLiteral("qova_pay_buy_page_unavailable_button"))),
              QStringList()); // open while the language changes
    shown<QAbstractButton>(QStringLiteral("qova_pay_buy_page_unavailable_button"))->click();
    navigator->pop();

    // Not signed in, a card named Applebee's reaches the sign-in.
    QovaPayCard diner = cardOf(QStringLiteral("Applebee's Dinner"));
    diner.denominations = {Denomination{25, 501}};
    QovaPayBuyCardPage* second = open(diner);
    ASSERT_NE(second, nullptr);
    second->purchaseButton()->click();
    ASSERT_TRUE(waitUntil([&] { return welcomeOpened == 1; }));
    EXPECT_EQ(shown<QDialog>(QString::fromLatin1(QovaPayBuyCardPage::kUnavailableAlertName)), nullptr);
    EXPECT_TRUE(fake.requestsTo("/api/orders/order").isEmpty());
}

TEST_F(GiftCardBuyPageTest, APurchaseConfirmsOnceCountsDownAndEndsInTheSentSheet) {
    signIn();
    QovaPayCard card = cardOf(QStringLiteral("Bean & Leaf"));
    card.denominations = {Denomination{25, 501}};
    QovaPayBuyCardPage* page = open(card);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !page->purchaseButton()->isDisabledState(); }));

    page->purchaseButton()->click();
    confirmAll();
    ASSERT_TRUE(waitUntil([&] { return page->confirmSheet() != nullptr && page->confirmSheet()->isVisible(); }));
    EXPECT_EQ(fake.requestsTo("/api/orders/order").size(), 1);
    EXPECT_EQ(storedOrders().size(), 1u);
    auto* paymentId = page->confirmSheet()->findChild<QLabel*>(QStringLiteral("payment_id_value"));
    ASSERT_NE(paymentId, nullptr);
    EXPECT_EQ(paymentId->text(), "QP-1");
    const auto countdown = [&] {
        for (QLabel* l : page->confirmSheet()->findChildren<QLabel*>(QStringLiteral("tile_subvalue")))
            if (l->text().startsWith(QStringLiteral("Offer expires in:")))
                return l->text();
        return QString();
    };
    const QString first = countdown();
    EXPECT_TRUE(first.contains(QStringLiteral("00:1"))) << first.toStdString();
    clock.advance(1s);
    EXPECT_NE(countdown(), first);

    // Escape closes the sheet unconfirmed: the send returns to the start, the countdown stops, the order
    // stays listed.
    QTest::keyClick(page->confirmSheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return page->confirmSheet() == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return send->state.get().kind == ExecutionState::Kind::initial; }));
    const QString stopped = viewModel->formattedRemainingTime.get();
    clock.advance(2s);
    EXPECT_EQ(viewModel->formattedRemainingTime.get(), stopped) << "the countdown stopped";
    EXPECT_EQ(storedOrders().size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return !page->purchaseButton()->isDisabledState(); }));

    // The confirmations are remembered: the second purchase goes straight to a new order.
    page->purchaseButton()->click();
    ASSERT_TRUE(waitUntil([&] { return page->confirmSheet() != nullptr && page->confirmSheet()->isVisible(); }));
    EXPECT_EQ(findAlert(), nullptr);
    EXPECT_EQ(fake.requestsTo("/api/orders/order").size(), 2);
    auto* slide = page->confirmSheet()->findChild<kit::StandardSlideButton*>();
    ASSERT_NE(slide, nullptr);
    slide->dragBy(slide->maxOffset());
    slide->endDrag();
    ASSERT_TRUE(waitUntil([&] { return send->state.get().kind == ExecutionState::Kind::transactionCommitted; }))
        << send->state.get().text.toStdString() << " " << int(send->state.get().kind) << " slide disabled "
        << slide->isDisabledState();
    ASSERT_TRUE(waitUntil([&] {
        return shown<QWidget>(QString::fromLatin1(QovaPayBuyCardPage::kSentSheetName)) != nullptr;
    }));
    ASSERT_TRUE(waitUntil([&] { return !onBuyPage(); }));
    QWidget* sent = shown<QWidget>(QString::fromLatin1(QovaPayBuyCardPage::kSentSheetName));
    EXPECT_EQ(sent->findChild<QWidget*>(QStringLiteral("order_id_tile"))
                  ->findChild<QLabel*>(QStringLiteral("tile_title"))
                  ->text(),
              QStringLiteral("Order ID: \nQP-2"));
    sent->findChild<kit::PrimaryButton*>(QStringLiteral("transaction_sent_close_button"))->click();
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QString::fromLatin1(QovaPayBuyCardPage::kSentSheetName)) == nullptr; }));
}

// Not a check: the buy page with each amount entry, the confirmations, the terms, the confirmation sheet
// and the sent sheet in the light and dark themes, when QV_ROAD_SHOTS names a folder.
TEST_F(GiftCardBuyPageTest, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto save = [&](const QString& name) {
        QApplication::processEvents();
        ASSERT_TRUE(test::waitForAnimationsToEnd());
        EXPECT_TRUE(window.grab().save(folder + QStringLiteral("/%1.png").arg(name))) << name.toStdString();
    };
    signIn();
    for (const auto& [theme, themeName] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        const QString suffix = QString::fromLatin1(themeName);
        QovaPayCard prepaid = cardOf(QStringLiteral("Prepaid Visa"));
        prepaid.prepaidRanges = {PrepaidRange{10, 500, QStringLiteral("71")}, PrepaidRange{5, 50, QStringLiteral("72")}};
        prepaid.minValue = QStringLiteral("10");
        prepaid.maxValue = QStringLiteral("500");
        ASSERT_NE(open(prepaid), nullptr);
        save(QStringLiteral("giftcard_buy_prepaid_") + suffix);
        navigator->pop();
        QovaPayCard free = cardOf(QStringLiteral("Corner Bookshop"));
        free.minValue = QStringLiteral("10.00");
        free.maxValue = QStringLiteral("200.00");
        ASSERT_NE(open(free, WalletType::monero), nullptr);
        save(QStringLiteral("giftcard_buy_free_amount_") + suffix);
        navigator->pop();

        QovaPayCard card = cardOf(QStringLiteral("Bean & Leaf Coffee House"));
        card.denominations = {Denomination{25, 501}, Denomination{50, 502}};
        QovaPayBuyCardPage* page = open(card);
        ASSERT_NE(page, nullptr);
        save(QStringLiteral("giftcard_buy_denominations_") + suffix);
        page->findChild<QAbstractButton*>(QStringLiteral("qova_pay_buy_page_terms"))->click();
        save(QStringLiteral("giftcard_buy_terms_") + suffix);
        shown<QAbstractButton>(QStringLiteral("qova_pay_alert_modal_action_button"))->click();
        ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QStringLiteral("qova_pay_alert_modal_box")) == nullptr; }));
        viewModel->confirmsNoVpn = viewModel->confirmsVoidedRefund = viewModel->confirmsTermsAgreed = false;
        page->purchaseButton()->click();
        ASSERT_TRUE(waitUntil([] { return findAlert() != nullptr; }));
        save(QStringLiteral("giftcard_buy_confirmations_") + suffix);
        confirmAll();
        ASSERT_TRUE(waitUntil([&] { return page->confirmSheet() != nullptr && page->confirmSheet()->isVisible(); }));
        save(QStringLiteral("giftcard_buy_confirm_sheet_") + suffix);
        auto* slide = page->confirmSheet()->findChild<kit::StandardSlideButton*>();
        slide->dragBy(slide->maxOffset());
        slide->endDrag();
        ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QString::fromLatin1(QovaPayBuyCardPage::kSentSheetName)) != nullptr; }));
        save(QStringLiteral("giftcard_buy_sent_sheet_") + suffix);
        shown<QWidget>(QString::fromLatin1(QovaPayBuyCardPage::kSentSheetName))
            ->findChild<kit::PrimaryButton*>(QStringLiteral("transaction_sent_close_button"))
            ->click();
        ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(QString::fromLatin1(QovaPayBuyCardPage::kSentSheetName)) == nullptr; }));
    }
}

} // namespace
} // namespace qv
