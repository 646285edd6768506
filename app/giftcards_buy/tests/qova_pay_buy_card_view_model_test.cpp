// The buy-card view model over the loopback gift-card service and a scripted wallet: limits and amounts,
// the methods each wallet pays with, the order paid through the send view model and stored in "Orders",
// the countdown to its expiry, and the payment data that is never paid.
#include "giftcards_buy/qova_pay_buy_card_view_model.h"

#include "giftcards_buy/giftcards_buy_registrations.h"

#include "qova_pay_test_support.h"
#include "qstring_printer.h"
#include "send_view_model_support.h"

#include "buy/order.h"
#include "core/transaction_priority.h"
#include "core_services/service_registry.h"
#include "dashboard/balance_view_model.h"

#include <securestore/memory_secure_store.h>

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using M = QovaPayPaymentMethod;

const double kUnbounded = std::numeric_limits<double>::infinity();
// A Bitcoin address of the wallet's own network, and a Litecoin one.
const QString kBitcoinAddress = QStringLiteral("bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4");
const QString kLitecoinAddress = QStringLiteral("ltc1qw508d6qejxtdg4y5r3zarvary0c5xw7kgmn4n9");
const QString kNoData = QStringLiteral("Payment data or order is not available.");

QovaPayCard cardWith(std::vector<double> denominations, std::optional<QString> minValue = std::nullopt,
                     std::optional<QString> maxValue = std::nullopt, std::vector<PrepaidRange> ranges = {}) {
    QovaPayCard card;
    card.id = 1001;
    card.name = QStringLiteral("Bean & Leaf");
    for (double value : denominations)
        card.denominations.push_back(Denomination{value, std::nullopt});
    card.minValue = std::move(minValue);
    card.maxValue = std::move(maxValue);
    card.prepaidRanges = std::move(ranges);
    return card;
}

QovaPayVendor vendorWith(QovaPayCard card) {
    QovaPayVendor vendor;
    vendor.name = QStringLiteral("Bean & Leaf");
    vendor.available = true;
    vendor.card = std::move(card);
    return vendor;
}

class BuyCardTest : public ::testing::Test, public test::SendFixture {
protected:
    void SetUp() override {
        fake.apiKey = test::kQovaPayTestKey;
        settings->setPriority(WalletType::bitcoin, &BitcoinTransactionPriority::medium());
        store->registerAdapter(std::make_shared<const OrderAdapter>());
        orders = store->openBox(Order::boxName, qvcommon::SecureBytes(32, 5));
    }

    std::shared_ptr<QovaPayService> service() {
        return std::make_shared<QovaPayService>(secure, QovaPayApi(test::endpointsOf(fake)));
    }
    void signIn() {
        runTask(service()->logIn(QStringLiteral("ann@example.org")));
        runTask(service()->verifyEmail(fake.code));
    }

    // A view model over the current wallet; `mweb` turns the balance's MWEB flag on.
    std::unique_ptr<QovaPayBuyCardViewModel> make(QovaPayCard card, bool mweb = false) {
        SendViewModelCollaborators c;
        c.appStore = appStore;
        c.fiatConversionStore = fiat;
        c.transactionDescriptionBox = descriptions;
        c.feesViewModel = std::make_shared<FeesViewModel>(appStore);
        c.scheduler = &clock;
        if (mweb) {
            // The proxy doubles cannot tell the MWEB switch: the balance is made while a Bitcoin wallet is
            // current, which asks for none, and its flag is set by hand.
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
        b.qovaPayService = service();
        b.sendViewModel = send;
        b.ordersBox = orders;
        b.scheduler = &clock;
        // The fake's expiry is of the real clock; the hand-driven clock moves past it.
        b.now = [this] { return QDateTime::currentDateTime().addMSecs(clock.now().count()); };
        b.lightningAvailable = [this] { return lightning; };
        return std::make_unique<QovaPayBuyCardViewModel>(vendorWith(std::move(card)), std::move(b));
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
    // Whether the build pays over Lightning.
    bool lightning = true;
};

// ---- limits and amounts ----

TEST_F(BuyCardTest, LimitsAndSufficiencyFollowTheCard) {
    struct Case {
        const char* what;
        QovaPayCard card;
        std::optional<QString> typed; // entered after construction
        double amount, min, max;
        bool sufficient;
    };
    const std::vector<Case> cases = {
        {"denominations, no limit texts: the first one, sufficient as a denomination", cardWith({25, 50}),
         std::nullopt, 25, 0, kUnbounded, true},
        {"nothing at all: amount 0 buys nothing", cardWith({}), std::nullopt, 0, 0, kUnbounded, false},
        {"nothing at all, an amount typed", cardWith({}), QStringLiteral("7"), 7, 0, kUnbounded, true},
        {"a comma limit and an empty maximum: no upper limit",
         cardWith({}, QStringLiteral("10,5"), QString()), QStringLiteral("100000"), 100000, 10.5, kUnbounded,
         true},
        {"below the minimum", cardWith({}, QStringLiteral("10,5"), QString()), QStringLiteral("10"), 10, 10.5,
         kUnbounded, false},
        {"an unreadable maximum is none", cardWith({}, QStringLiteral("5"), QStringLiteral("n/a")),
         QStringLiteral("6"), 6, 5, kUnbounded, true},
        {"above the maximum", cardWith({}, QStringLiteral("5"), QStringLiteral("20")),
         QStringLiteral("20,01"), 20.01, 5, 20, false},
        {"a typed amount that is no denomination nor in the limits",
         cardWith({25, 50}, QStringLiteral("25"), QStringLiteral("50")), QStringLiteral("60"), 60, 25, 50,
         false},
        {"the first prepaid range",
         cardWith({}, QStringLiteral("1"), QStringLiteral("2"), {{10, 25, "7"}, {50, 100, "8"}}),
         QStringLiteral("12,5"), 12.5, 10, 25, true},
    };
    useWallet(WalletType::bitcoin);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto vm = make(c.card);
        if (c.typed)
            vm->onAmountChanged(*c.typed);
        EXPECT_DOUBLE_EQ(vm->amount.get(), c.amount);
        EXPECT_DOUBLE_EQ(vm->minAmount, c.min);
        EXPECT_EQ(vm->maxAmount, c.max);
        EXPECT_EQ(vm->hasMaxAmount(), std::isfinite(c.max));
        EXPECT_EQ(vm->isAmountSufficient.get(), c.sufficient);
    }
}

TEST_F(BuyCardTest, AmountQuantityAndRangesMoveTheChosenOption) {
    useWallet(WalletType::bitcoin);
    auto vm = make(cardWith({}, std::nullopt, std::nullopt, {{10, 25, "7"}, {50, 100, "8"}}));
    vm->onAmountChanged(QStringLiteral("12,5"));
    EXPECT_DOUBLE_EQ(vm->amount.get(), 12.5);
    EXPECT_EQ(vm->selectedOption.priceText, "12.5");
    EXPECT_FALSE(vm->selectedOption.cardId);
    // Texts that are no amount change nothing.
    for (const QString& text : {QString(), QStringLiteral("1-2 3"), QStringLiteral("abc")}) {
        vm->onAmountChanged(text);
        EXPECT_DOUBLE_EQ(vm->amount.get(), 12.5) << text.toStdString();
    }

    // A range that holds the amount keeps it; one that does not starts at its minimum.
    vm->onPrepaidRangeChanged({10, 30, "7"});
    EXPECT_DOUBLE_EQ(vm->amount.get(), 12.5);
    EXPECT_EQ(vm->selectedOption.priceText, "10.0");
    EXPECT_EQ(vm->selectedOption.cardId, 7);
    EXPECT_TRUE(vm->isAmountSufficient.get());
    vm->onAmountChanged(QStringLiteral("40"));
    EXPECT_FALSE(vm->isAmountSufficient.get());
    vm->onPrepaidRangeChanged({35, 100, "card-8"});
    EXPECT_TRUE(vm->isAmountSufficient.get()) << "the sufficiency follows the new limits";
    EXPECT_DOUBLE_EQ(vm->amount.get(), 40);
    vm->onPrepaidRangeChanged({50, 100, "8"});
    EXPECT_DOUBLE_EQ(vm->amount.get(), 50);
    EXPECT_EQ(vm->selectedOption.cardId, 8);
    vm->onPrepaidRangeChanged({50, 100, "card-8"});
    EXPECT_FALSE(vm->selectedOption.cardId) << "a card id that is no number";

    EXPECT_EQ(vm->onQuantityChanged(3), 3);
    EXPECT_DOUBLE_EQ(vm->totalAmount.get(), 150);
    EXPECT_EQ(vm->onQuantityChanged(std::nullopt), 1);
}

TEST(QovaPayBuyCardTexts, DurationsAndDecimals) {
    const std::vector<std::pair<std::chrono::milliseconds, QString>> durations = {{3725s, "01:02:05"},
                                                                                  {100h, "100:00:00"},
                                                                                  {0s, "00:00:00"},
                                                                                  {59999ms, "00:00:59"},
                                                                                  {25h + 61s, "25:01:01"}};
    for (const auto& [duration, text] : durations)
        EXPECT_EQ(QovaPayBuyCardViewModel::formatDuration(duration), text) << text.toStdString();
    const std::vector<std::pair<double, QString>> decimals = {
        {25, "25.0"}, {12.5, "12.5"}, {0.1, "0.1"}, {0, "0.0"}};
    for (const auto& [value, text] : decimals)
        EXPECT_EQ(QovaPayBuyCardViewModel::decimalText(value), text);
}

// ---- payment methods ----

TEST_F(BuyCardTest, EachWalletTypeOffersItsOwnMethods) {
    struct Case {
        WalletType type;
        bool hardware, mweb;
        std::vector<M> methods;
    };
    const std::vector<Case> cases = {
        {WalletType::monero, false, false, {M::XMR}},
        {WalletType::bitcoin, false, false, {M::BTC, M::BTC_LN}},
        {WalletType::bitcoin, true, false, {M::BTC}},
        {WalletType::litecoin, false, false, {M::LTC}},
        {WalletType::litecoin, false, true, {M::LTC, M::LTC_MWEB}},
        {WalletType::zcash, false, false, {M::ZEC}},
        {WalletType::ethereum, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + (c.hardware ? " hardware" : "") +
                     (c.mweb ? " mweb" : ""));
        auto wallet = useWallet(c.type);
        if (c.hardware)
            wallet->walletInfo()->hardwareWalletType = HardwareWalletType::ledger;
        auto vm = make(cardWith({25}), c.mweb);
        EXPECT_EQ(vm->availableMethods.get(), c.methods);
        EXPECT_EQ(vm->selectedPaymentMethod.get(),
                  c.methods.empty() ? std::nullopt : std::optional<M>(c.methods.front()));
    }

    // A build without Lightning offers a Bitcoin wallet no Lightning payment.
    lightning = false;
    useWallet(WalletType::bitcoin);
    EXPECT_EQ(make(cardWith({25}))->availableMethods.get(), std::vector<M>{M::BTC});
    lightning = true;

    // A Litecoin wallet may spend MWEB coins only for the MWEB method.
    useWallet(WalletType::litecoin);
    auto vm = make(cardWith({25}), true);
    vm->chooseMethod(M::LTC_MWEB);
    EXPECT_EQ(send->coinTypeToSpendFrom.get(), UnspentCoinType::any);
    vm->chooseMethod(M::LTC);
    EXPECT_EQ(send->coinTypeToSpendFrom.get(), UnspentCoinType::nonMweb);
    EXPECT_EQ(vm->selectedPaymentMethod.get(), M::LTC);
    EXPECT_EQ(QovaPayBuyCardViewModel::orderCurrencyOf(M::LTC_MWEB), "LTC");
    EXPECT_EQ(QovaPayBuyCardViewModel::orderCurrencyOf(M::BTC_LN), "BTC");
}

// ---- the order ----

TEST_F(BuyCardTest, AnOrderIsPaidStoredAndCountedDownToItsExpiry) {
    signIn();
    fake.paymentAddresses[QStringLiteral("BTC")] = kBitcoinAddress;
    auto wallet = useWallet(WalletType::bitcoin);
    auto vm = make(cardWith({25, 50}));
    vm->selectedOption = QovaPaySelectedOption{QStringLiteral("25.0"), 5001};
    vm->onQuantityChanged(2);
    vm->confirmsNoVpn = vm->confirmsVoidedRefund = vm->confirmsTermsAgreed = true;

    runTask(vm->createOrder());

    const QList<test::FakeHttpRequest> asked = fake.requestsTo("/api/orders/order");
    ASSERT_EQ(asked.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(asked.front().body).object();
    EXPECT_EQ(body.value("card_id").toInteger(), 5001);
    EXPECT_EQ(body.value("price").toString(), "25.0");
    EXPECT_EQ(body.value("quantity").toInteger(), 2);
    ASSERT_TRUE(vm->order);
    EXPECT_EQ(vm->order->orderId, "QP-1");

    // The send view model built one payment to the order's address and price.
    EXPECT_EQ(wallet->builds, 1);
    ASSERT_EQ(send->outputs.size(), 1u);
    EXPECT_EQ(send->outputs[0]->address.get(), kBitcoinAddress);
    EXPECT_EQ(send->outputs[0]->cryptoAmount.get(), "0.00021000");
    EXPECT_NE(send->pendingTransaction.get(), nullptr);
    EXPECT_EQ(send->state.get().kind, ExecutionState::Kind::executedSuccessfully)
        << send->state.get().text.toStdString();

    const std::vector<Order> stored = storedOrders();
    ASSERT_EQ(stored.size(), 1u);
    const Order& o = stored.front();
    EXPECT_EQ(o.id, "QP-1");
    EXPECT_EQ(o.amount, "12.5");
    EXPECT_EQ(o.sourceCurrency, "BTC");
    EXPECT_EQ(o.destinationCurrency, "EUR");
    EXPECT_EQ(o.address, kBitcoinAddress);
    EXPECT_EQ(o.transferId, "ext-QP-1");
    EXPECT_EQ(o.walletId, wallet->walletInfo()->id);
    EXPECT_EQ(o.stateRaw, TradeState::deserialize(QStringLiteral("new")).raw());
    EXPECT_EQ(o.receiveAmount, "25.0");
    EXPECT_EQ(o.quantity, "2");
    EXPECT_EQ(o.sourceRaw, 1);
    EXPECT_EQ(o.orderProvider(), &OrderProviderDescription::qovaPay());
    EXPECT_TRUE(std::abs(o.createdAt.secsTo(QDateTime::currentDateTime())) < 60);

    // The countdown runs from the order's 15 minutes, once a second.
    const QRegularExpression countdown(QStringLiteral("^00:1[45]:[0-5][0-9]$"));
    const QString first = vm->formattedRemainingTime.get();
    EXPECT_TRUE(countdown.match(first).hasMatch()) << first.toStdString();
    clock.advance(1s);
    EXPECT_NE(vm->formattedRemainingTime.get(), first);
    EXPECT_TRUE(vm->toString().contains(QStringLiteral("formattedRemainingTime: ") +
                                        vm->formattedRemainingTime.get() + "\n"));
    EXPECT_TRUE(vm->toString().contains("availableMethods: [BTC, BTC_LN]\n"));
    EXPECT_FALSE(vm->isOrderExpired.get());

    clock.advance(15min);
    EXPECT_TRUE(vm->isOrderExpired.get());
    EXPECT_EQ(send->state.get().kind, ExecutionState::Kind::failure);
    EXPECT_EQ(send->state.get().text, "Order has expired.");
    EXPECT_EQ(vm->formattedRemainingTime.get(), "");
    EXPECT_FALSE(vm->expirationTime);
    EXPECT_EQ(clock.pendingCount(), 0u) << "the countdown stopped";
    EXPECT_EQ(storedOrders().size(), 1u) << "the order stays listed";
}

TEST_F(BuyCardTest, AStoppedCountdownAndAnOrderWithoutExpiry) {
    signIn();
    fake.paymentAddresses[QStringLiteral("BTC")] = kBitcoinAddress;
    useWallet(WalletType::bitcoin);
    auto vm = make(cardWith({25}));
    vm->selectedOption = QovaPaySelectedOption{QStringLiteral("25.0"), std::nullopt};
    runTask(vm->createOrder());
    EXPECT_FALSE(vm->formattedRemainingTime.get().isEmpty());
    vm->disposeExpirationTimer();
    EXPECT_EQ(vm->formattedRemainingTime.get(), "");
    clock.advance(20min);
    EXPECT_FALSE(vm->isOrderExpired.get()) << "a stopped countdown never expires the order";
    EXPECT_EQ(clock.pendingCount(), 0u);

    // Without an expiry the remaining time stays empty while the timer ticks on.
    vm->_startExpirationTimer();
    clock.advance(3s);
    EXPECT_EQ(vm->formattedRemainingTime.get(), "");
    EXPECT_EQ(clock.pendingCount(), 1u);
    EXPECT_FALSE(vm->isOrderExpired.get());
}

TEST_F(BuyCardTest, DataThatDisagreesOrIsOfAnotherNetworkIsNeverPaid) {
    struct Case {
        const char* what;
        std::function<void(test::FakeQovaPay&)> arrange;
        std::optional<M> method;
    };
    const std::vector<Case> cases = {
        {"a link with another amount", [](test::FakeQovaPay& f) { f.linkAmount = QStringLiteral("0.5"); },
         M::BTC},
        {"an address of another network",
         [](test::FakeQovaPay& f) { f.paymentAddresses[QStringLiteral("BTC")] = kLitecoinAddress; }, M::BTC},
        {"an address that is no address",
         [](test::FakeQovaPay& f) {
             f.paymentAddresses[QStringLiteral("BTC")] = QStringLiteral("bc1qnotanaddress");
         },
         M::BTC},
        {"no data for the method", [](test::FakeQovaPay&) {}, M::BTC_LN},
    };
    signIn();
    auto wallet = useWallet(WalletType::bitcoin);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.paymentAddresses[QStringLiteral("BTC")] = kBitcoinAddress;
        fake.linkAmount.reset();
        c.arrange(fake);
        auto vm = make(cardWith({25}));
        vm->selectedOption = QovaPaySelectedOption{QStringLiteral("25.0"), std::nullopt};
        vm->chooseMethod(*c.method);
        const int built = wallet->builds;
        runTask(vm->createOrder());
        EXPECT_TRUE(vm->order) << "the order the service made is kept";
        EXPECT_EQ(send->state.get().kind, ExecutionState::Kind::failure);
        EXPECT_EQ(send->state.get().text, kNoData);
        EXPECT_EQ(wallet->builds, built) << "nothing is built";
        EXPECT_EQ(send->outputs[0]->address.get(), "");
        EXPECT_TRUE(storedOrders().empty());
        EXPECT_EQ(vm->formattedRemainingTime.get(), "");
        EXPECT_EQ(clock.pendingCount(), 0u);
    }
}

TEST_F(BuyCardTest, TheSessionFailureReachesTheCallerAndOtherWalletsAreRefused) {
    fake.paymentAddresses[QStringLiteral("BTC")] = kBitcoinAddress;
    useWallet(WalletType::bitcoin);
    auto vm = make(cardWith({25}));
    EXPECT_FALSE(runTask(vm->isUserLogged()));
    EXPECT_EQ(test::failureOf<QovaPayUnauthorizedException>(vm->createOrder()), kQovaPaySessionExpired);
    EXPECT_EQ(send->state.get().kind, ExecutionState::Kind::initial);
    EXPECT_FALSE(vm->order);

    // A service failure is the send's failure.
    signIn();
    fake.orderFailure = test::FakeRampService::Answer{400, "{\"detail\":\"Card is out of stock.\"}"};
    runTask(vm->createOrder());
    EXPECT_EQ(send->state.get().kind, ExecutionState::Kind::failure);
    EXPECT_EQ(send->state.get().text, "Card is out of stock.");
    EXPECT_TRUE(storedOrders().empty());
    fake.orderFailure.reset();

    const int asked = fake.requestsTo("/api/orders/order").size();
    useWallet(WalletType::ethereum);
    auto other = make(cardWith({25}));
    runTask(other->createOrder());
    EXPECT_EQ(send->state.get().text,
              "Unsupported wallet type, please use Bitcoin, Monero, Litecoin or Zcash.");
    EXPECT_EQ(fake.requestsTo("/api/orders/order").size(), asked) << "no order asked for";
}

TEST_F(BuyCardTest, EachBuyPageGetsItsOwnViewModelForTheVendorGiven) {
    useWallet(WalletType::monero);
    ServiceRegistry registry;
    RegistrySetup setup{registry};
    registry.registerSingleton<QovaPayService>(service());
    registry.registerFactory<SendViewModel>([this] {
        SendViewModelCollaborators c;
        c.appStore = appStore;
        c.fiatConversionStore = fiat;
        c.feesViewModel = std::make_shared<FeesViewModel>(appStore);
        c.scheduler = &clock;
        return std::make_shared<SendViewModel>(std::move(c));
    });
    giftCardsBuyModule().registerServices(setup);

    QovaPayCard card = cardWith({25, 50});
    card.name = QStringLiteral("Harbour Books");
    const auto first = registry.get<QovaPayBuyCardViewModel>(vendorWith(card));
    const auto second = registry.get<QovaPayBuyCardViewModel>(vendorWith(cardWith({10})));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(&first->sendViewModel(), &second->sendViewModel()) << "each page pays through its own send";
    EXPECT_EQ(first->card.name, "Harbour Books");
    EXPECT_DOUBLE_EQ(first->amount.get(), 25);
    EXPECT_DOUBLE_EQ(second->amount.get(), 10);
    EXPECT_EQ(first->availableMethods.get(), std::vector<M>{M::XMR});

    QovaPayVendor cardless = vendorWith(card);
    cardless.card.reset();
    EXPECT_THROW((void)registry.get<QovaPayBuyCardViewModel>(cardless), std::invalid_argument);
}

} // namespace
} // namespace qv
