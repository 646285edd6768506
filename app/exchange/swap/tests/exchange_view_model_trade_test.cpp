// Trade creation of the swap view model over scripted providers: the candidates it offers the request to
// and in which order, the texts of its failures, the answers it refuses before anything is stored, the
// trade it stores, and the TOTP rule over the user's own wallets.

#include "exchange/swap/exchange_view_model.h"

#include "settings_test_support.h"
#include "stub_wallet.h"
#include "swap_providers/fake_changenow.h"
#include "swap_quote_doubles.h"
#include "test_certificate.h"
#include "wait_until.h"

#include "core/app_database.h"
#include "dashboard/history_stores.h"
#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "exchange/provider/changenow_exchange_provider.h"
#include "exchange/trade_password.h"
#include "send/coin_control/unspent_coins_list_view_model.h"
#include "send/contacts/contact_list_view_model.h"
#include "send/contacts/contact_record.h"
#include "send/fees_view_model.h"

#include "app_core/authentication_store.h"

#include <boxstore/box.h>
#include <qvcommon/random.h>
#include <qvreactive/reactive.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

namespace qv {
namespace {

using test::runTask;

CryptoCurrency::Ptr entry(int raw) {
    return CryptoCurrency::deserialize(raw);
}

// The log line of a provider that refused the trade.
QString refusedBy(const QString& title) {
    return title + QStringLiteral(": Trade for ") + title + QStringLiteral(" is not created. refused");
}

// A provider whose rate, limits, availability and trades the test sets; it records every request.
class TradeProvider : public ExchangeProvider {
public:
    TradeProvider(const ExchangeProviderDescription& d, double rate) : rate(rate), m_description(d) {}

    const ExchangeProviderDescription& description() const override { return m_description; }
    bool isEnabled() const override { return true; }
    bool supportsFixedRate() const override { return fixedRate; }
    bool supportsReceiveExtraId() const override { return extraId; }
    QCoro::Task<bool> checkIsAvailable() override { co_return available; }
    QCoro::Task<std::optional<Limits>> fetchLimits(CryptoCurrency::Ptr, CryptoCurrency::Ptr, bool) override {
        co_return limits;
    }
    QCoro::Task<double> fetchRate(CryptoCurrency::Ptr, CryptoCurrency::Ptr, double, bool, bool) override {
        co_return rate;
    }
    QCoro::Task<Trade> createTrade(TradeRequest request, bool isFixedRateMode, bool) override {
        requests.push_back(request);
        fixedRequests.push_back(isFixedRateMode);
        if (refuse)
            throw TradeNotCreatedException(m_description, QStringLiteral("refused"));
        Trade trade;
        trade.id = m_description.title() + QStringLiteral("-") + QString::number(requests.size());
        trade.setProvider(m_description);
        trade.setState(TradeState::pending());
        trade.amount = request.fromAmount;
        trade.receiveAmount = request.toAmount;
        trade.inputAddress = QStringLiteral("deposit-at-") + m_description.title();
        trade.payoutAddress = request.toAddress;
        trade.refundAddress = request.refundAddress;
        if (answer)
            answer(trade);
        co_return trade;
    }
    QCoro::Task<Trade> findTradeById(QString) override { co_return Trade{}; }

    double rate;
    std::optional<Limits> limits = Limits{0.001, 1000.0};
    bool available = true;
    bool fixedRate = true;
    bool extraId = true;
    bool refuse = false;
    // Changes the trade the service answers.
    std::function<void(Trade&)> answer;
    std::vector<TradeRequest> requests;
    std::vector<bool> fixedRequests;

private:
    const ExchangeProviderDescription& m_description;
};

// A wallet with one receive address, which is also its exchange address.
class SwapWallet : public test::StubWallet {
public:
    SwapWallet(WalletType type, const QString& address)
        : StubWallet(test::walletInfoFor(QStringLiteral("Main"), type), nullptr, type, std::nullopt),
          m_addresses(walletInfo(), address) {}
    WalletAddresses& walletAddresses() override { return m_addresses; }

private:
    test::OneAddressBook m_addresses;
};

class ExchangeTradeCreationTest : public ::testing::Test {
public:
    ExchangeTradeCreationTest() { test::registerSwapProxiesOnce(); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        setTradePasswordKey(qvcommon::secureRandom(32));
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        boxes = std::make_unique<qvbox::BoxStore>(dir.path().toStdString());
        boxes->registerAdapter(std::make_shared<const ContactAdapter>());
        ExchangeProviderLogger::clearLogs();
    }
    void TearDown() override {
        if (vm) {
            vm->dispose();
            EXPECT_EQ(vm->pendingWork(), 0);
        }
        vm.reset();
        setTradePasswordKey(std::nullopt);
    }

    std::shared_ptr<SwapWallet> useWallet(WalletType type,
                                          const QString& address = QStringLiteral("own-refund")) {
        wallet = std::make_shared<SwapWallet>(type, address);
        reactive::runInAction([&] { appStore->wallet.set(wallet); });
        return wallet;
    }

    std::shared_ptr<TradeProvider> provider(const ExchangeProviderDescription& d, double rate) {
        auto made = std::make_shared<TradeProvider>(d, rate);
        providers.push_back(made);
        return made;
    }

    // The view model over the providers made so far, every one selected, its first quote in.
    void make() {
        ExchangeViewModelCollaborators c;
        c.appStore = appStore;
        c.tradesStore = std::make_shared<TradesStore>(appStore);
        trades = c.tradesStore;
        c.preferences = std::shared_ptr<qvprefs::Preferences>(qvprefs::Preferences::inMemory());
        c.contactListViewModel =
            std::make_shared<ContactListViewModel>(boxes->openBox("Contacts"), nullptr, settings);
        contacts = c.contactListViewModel;
        c.unspentCoinsListViewModel = std::make_shared<UnspentCoinsListViewModel>(
            appStore, std::make_shared<FiatConversionStore>(), boxes->openBox("Unspent"));
        c.feesViewModel = std::make_shared<FeesViewModel>(appStore);
        c.fiatConversionStore = std::make_shared<FiatConversionStore>();
        std::vector<ExchangeProviderPtr> offered(providers.begin(), providers.end());
        offered.insert(offered.end(), clients.begin(), clients.end());
        c.makeProviders = [offered] { return offered; };
        c.resolveLightningAddress = [this](QString address) -> QCoro::Task<std::optional<QString>> {
            resolved << address;
            co_return lightningInvoice;
        };
        c.scheduler = &clock;
        vm = std::make_unique<ExchangeViewModel>(std::move(c));
        runTask(contacts->initialized());
        reactive::runInAction([&] { vm->selectedProviders.set(offered); });
        settle();
    }

    // Lets the view model's own work end.
    void settle() {
        ASSERT_TRUE(test::waitUntil([&] { return vm->pendingWork() == 0; }));
    }

    // A swap of `amount` BTC to XMR to the given receive address, quoted afresh.
    void quote(const QString& amount, const QString& to = QStringLiteral("48xmrReceiver")) {
        reactive::runInAction([&] { vm->receiveAddress.set(to); });
        runTask(vm->loadLimits());
        runTask(vm->runBestRate());
        runTask(vm->changeDepositAmountAsync(amount));
        settle();
    }

    ExchangeTradeState create() {
        runTask(vm->createTradeAsync());
        settle();
        return vm->tradeState.get();
    }

    static ExchangeTradeState failure(const QString& error) {
        return {ExchangeTradeStateKind::tradeIsCreatedFailure, QStringLiteral("Trade not created"), error};
    }
    static ExchangeTradeState success() {
        return {ExchangeTradeStateKind::tradeIsCreatedSuccessfully, {}, {}};
    }

    // The errors of the trade-creation log entries, newest last.
    static QStringList creationErrors() {
        QStringList errors;
        for (const ExchangeProviderLogEntry& e : ExchangeProviderLogger::logs()) {
            if (e.function == QStringLiteral("createTrade") && !e.isSuccess)
                errors.prepend((e.provider ? e.provider->title() : QStringLiteral("none")) +
                               QStringLiteral(": ") + e.error.value_or(QString()));
        }
        return errors;
    }

    static QStringList storedIds() {
        QStringList ids;
        for (const Trade& t : Trade::getAll())
            ids << t.id;
        return ids;
    }

    QTemporaryDir dir;
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::unique_ptr<qvbox::BoxStore> boxes;
    reactive::ManualScheduler clock;
    std::shared_ptr<SwapWallet> wallet;
    std::vector<std::shared_ptr<TradeProvider>> providers;
    // Real clients, offered after the scripted providers.
    std::vector<ExchangeProviderPtr> clients;
    std::shared_ptr<TradesStore> trades;
    std::shared_ptr<ContactListViewModel> contacts;
    QStringList resolved;
    std::optional<QString> lightningInvoice;
    std::unique_ptr<ExchangeViewModel> vm;
};

TEST_F(ExchangeTradeCreationTest, FailuresNameTheirReasonAndLeaveNothingStored) {
    struct Case {
        const char* name;
        std::function<void(ExchangeTradeCreationTest&)> arrange;
        QString error;
        QString logged; // the log line that names the reason, when one is written
        WalletType walletType = WalletType::bitcoin;
    };
    const std::vector<Case> cases{
        {"no amount entered", [](ExchangeTradeCreationTest&) {},
         QStringLiteral("0 is not a valid amount for depositAmount"),
         QStringLiteral("ChangeNOW: Invalid swap amount: deposit=0 receive=0")},
        {"no receive amount",
         [](ExchangeTradeCreationTest& t) {
             t.quote(QStringLiteral("1"));
             reactive::runInAction([&] { t.vm->_receiveAmount.set(std::nullopt); });
         },
         QStringLiteral("0 is not a valid amount for receiveAmount"),
         QStringLiteral("ChangeNOW: Invalid swap amount: deposit=1 receive=0")},
        {"a memo the forced provider cannot carry",
         [](ExchangeTradeCreationTest& t) {
             t.quote(QStringLiteral("1"));
             t.providers[0]->extraId = false;
             reactive::runInAction([&] {
                 t.vm->receiveCurrency.set(entry(currency_raw::xrp));
                 t.vm->forcedProvider.set(t.providers[0]);
                 t.vm->forcedProviderRate.set(2.0);
             });
         },
         QStringLiteral("None of the selected providers can make this swap"), QString()},
        {"no provider quotes",
         [](ExchangeTradeCreationTest& t) {
             for (const auto& p : t.providers)
                 p->rate = 0;
             t.quote(QStringLiteral("1"));
             reactive::runInAction(
                 [&] { t.vm->_receiveAmount.set(Money::parse("2", entry(currency_raw::xmr))); });
         },
         QStringLiteral("None of the selected providers can make this swap"),
         QStringLiteral("none: No providers available for BTC->XMR")},
        {"every provider refuses",
         [](ExchangeTradeCreationTest& t) {
             t.quote(QStringLiteral("1"));
             for (const auto& p : t.providers)
                 p->refuse = true;
         },
         QStringLiteral("None of the selected providers can make this swap"),
         refusedBy(QStringLiteral("ChangeNOW"))},
        {"no provider is available now",
         [](ExchangeTradeCreationTest& t) {
             t.quote(QStringLiteral("1"));
             for (const auto& p : t.providers)
                 p->available = false;
         },
         QStringLiteral("None of the selected providers can make this swap"), QString()},
        {"the whole balance after fees is below the minimum",
         [](ExchangeTradeCreationTest& t) {
             const auto eth = entry(currency_raw::eth);
             t.wallet->setBalance(
                 eth, std::make_shared<Balance>(Money(BigInt(1000000000000000LL), eth), Money::zero(eth)));
             test::evmChainScript()->scriptedNativeFee = QStringLiteral("400000000000000");
             for (const auto& p : t.providers)
                 p->limits = Limits{0.01, 10.0};
             t.quote(QStringLiteral("1"));
             t.vm->enableSendAllAmount();
             t.settle();
         },
         QStringLiteral("Your balance after fees would be less than the minimum amount needed for the "
                        "exchange (0.01)"),
         QString(), WalletType::ethereum},
        {"the amount is outside the limits",
         [](ExchangeTradeCreationTest& t) {
             t.quote(QStringLiteral("1"));
             runTask(t.vm->changeDepositAmountAsync(QStringLiteral("5000")));
         },
         QStringLiteral("None of the selected providers can make this swap"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        providers.clear();
        ExchangeProviderLogger::clearLogs();
        useWallet(c.walletType);
        provider(ExchangeProviderDescription::changeNow(), 2.0);
        provider(ExchangeProviderDescription::chainflip(), 1.5);
        make();
        c.arrange(*this);
        test::evmChainScript()->scriptedNativeFee.reset();
        EXPECT_EQ(create(), failure(c.error));
        if (c.logged.isEmpty())
            EXPECT_TRUE(creationErrors().isEmpty()) << creationErrors().join(u'\n').toStdString();
        else
            EXPECT_TRUE(creationErrors().contains(c.logged)) << creationErrors().join(u'\n').toStdString();
        EXPECT_TRUE(storedIds().isEmpty());
        EXPECT_FALSE(trades->trade.get());
        vm->dispose();
        vm.reset();
    }
}

TEST_F(ExchangeTradeCreationTest, TheServicesOwnAnswerPassesOurChecksAtBothRates) {
    test::FakeChangeNow service;
    service.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
    service.apiKey = QStringLiteral("swap-key");
    service.depositAddress = QStringLiteral("bc1qservicedeposit");
    ExchangeEndpoints endpoints;
    endpoints.changeNowHost = service.url();
    endpoints.changeNowApiKey = service.apiKey;
    clients.push_back(std::make_shared<ChangeNowExchangeProvider>(settings, endpoints));
    useWallet(WalletType::bitcoin, QStringLiteral("bc1own"));
    make();

    quote(QStringLiteral("0.0123"));
    EXPECT_EQ(create(), success());
    reactive::runInAction([&] { vm->isFixedRateMode.set(true); });
    settle();
    runTask(vm->loadLimits());
    runTask(vm->runBestRate());
    runTask(vm->changeReceiveAmountAsync(QStringLiteral("0.004")));
    settle();
    EXPECT_EQ(create(), success());

    const QList<Trade> stored = Trade::getAll();
    ASSERT_EQ(stored.size(), 2);
    for (const Trade& t : stored) {
        EXPECT_EQ(t.inputAddress, QStringLiteral("bc1qservicedeposit"));
        EXPECT_EQ(t.payoutAddress, QStringLiteral("48xmrReceiver"));
        EXPECT_EQ(&t.provider(), &ExchangeProviderDescription::changeNow());
    }
    EXPECT_TRUE(creationErrors().isEmpty()) << creationErrors().join(u'\n').toStdString();
}

TEST_F(ExchangeTradeCreationTest, TheBestRateIsTriedFirstAndTheTradeIsStoredWithTheWallet) {
    useWallet(WalletType::bitcoin, QStringLiteral("bc1own"));
    auto low = provider(ExchangeProviderDescription::changeNow(), 1.5);
    auto best = provider(ExchangeProviderDescription::chainflip(), 2.0);
    make();
    quote(QStringLiteral("0.5"));
    reactive::runInAction([&] { vm->receiveAddressExtraId.set(QStringLiteral("  tag 7 ")); });
    best->refuse = true;

    EXPECT_EQ(create(), success());
    ASSERT_EQ(best->requests.size(), 1u);
    ASSERT_EQ(low->requests.size(), 1u);
    const TradeRequest& asked = low->requests[0];
    EXPECT_EQ(asked.fromAmount, QStringLiteral("0.5"));
    // The receive amount follows the rate of the provider that is asked.
    EXPECT_EQ(asked.toAmount, QStringLiteral("0.75"));
    EXPECT_EQ(asked.refundAddress, QStringLiteral("bc1own"));
    EXPECT_EQ(asked.toAddress, QStringLiteral("48xmrReceiver"));
    EXPECT_EQ(asked.toAddressExtraId, QStringLiteral("tag 7"));
    EXPECT_EQ(vm->bestRateProvider.get(), low);
    EXPECT_EQ(vm->bestRate.get(), 1.5);

    const QList<Trade> stored = Trade::getAll();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].id, QStringLiteral("ChangeNOW-1"));
    EXPECT_EQ(stored[0].walletId, WalletBase::idFor(QStringLiteral("Main"), WalletType::bitcoin));
    EXPECT_EQ(stored[0].fromWalletAddress, QStringLiteral("bc1own"));
    EXPECT_EQ(stored[0].chainId, std::nullopt);
    ASSERT_TRUE(trades->trade.get());
    EXPECT_EQ(trades->trade.get()->tradeId, stored[0].tradeId);
    // Now that a trade pays back there, the refund address is no longer offered for receiving.
    EXPECT_TRUE(wallet->walletAddresses().hiddenAddresses.contains(QStringLiteral("bc1own")));
    EXPECT_EQ(creationErrors(), QStringList{refusedBy(QStringLiteral("Chainflip"))});
}

TEST_F(ExchangeTradeCreationTest, ProvidersWithTheSameRateAreAllTried) {
    useWallet(WalletType::bitcoin);
    auto first = provider(ExchangeProviderDescription::changeNow(), 2.0);
    auto second = provider(ExchangeProviderDescription::swapTrade(), 2.0);
    make();
    quote(QStringLiteral("1"));
    first->refuse = true;
    second->refuse = true;

    EXPECT_EQ(create(), failure(QStringLiteral("None of the selected providers can make this swap")));
    // The later of the two in the selection is asked first.
    EXPECT_EQ(creationErrors(),
              (QStringList{refusedBy(QStringLiteral("SwapTrade")), refusedBy(QStringLiteral("ChangeNOW"))}));

    first->refuse = false;
    EXPECT_EQ(create(), success());
    EXPECT_EQ(storedIds(), QStringList{QStringLiteral("ChangeNOW-2")});
}

TEST_F(ExchangeTradeCreationTest, AForcedProviderIsTheOnlyOneAskedAtItsOwnRate) {
    useWallet(WalletType::bitcoin);
    auto best = provider(ExchangeProviderDescription::changeNow(), 3.0);
    auto forced = provider(ExchangeProviderDescription::chainflip(), 1.0);
    make();
    quote(QStringLiteral("2"));
    reactive::runInAction([&] {
        vm->forcedProvider.set(forced);
        vm->forcedProviderRate.set(1.25);
    });
    forced->refuse = true;
    EXPECT_EQ(create(), failure(QStringLiteral("None of the selected providers can make this swap")));
    EXPECT_TRUE(best->requests.empty());
    ASSERT_EQ(forced->requests.size(), 1u);
    EXPECT_EQ(forced->requests[0].toAmount, QStringLiteral("2.5"));
    EXPECT_EQ(vm->bestRate.get(), 1.25);
}

TEST_F(ExchangeTradeCreationTest, AtAFixedRateTheLimitsSpeakOfTheReceiveAmount) {
    useWallet(WalletType::bitcoin);
    auto only = provider(ExchangeProviderDescription::changeNow(), 0.25);
    only->limits = Limits{0.5, 1.5};
    make();
    reactive::runInAction([&] { vm->isFixedRateMode.set(true); });
    settle();
    reactive::runInAction([&] { vm->receiveAddress.set(QStringLiteral("48xmrReceiver")); });
    runTask(vm->loadLimits());
    runTask(vm->runBestRate());
    runTask(vm->changeReceiveAmountAsync(QStringLiteral("1")));
    settle();
    // A deposit of 4 is outside the range, the receive amount of 1 is not.
    EXPECT_EQ(create(), success());
    ASSERT_EQ(only->requests.size(), 1u);
    EXPECT_EQ(only->requests[0].fromAmount, QStringLiteral("4"));
    EXPECT_EQ(only->requests[0].toAmount, QStringLiteral("1"));
    EXPECT_EQ(only->fixedRequests, std::vector<bool>{true});
}

TEST_F(ExchangeTradeCreationTest, AnAnswerThatPaysElsewhereOrOtherAmountsIsRefused) {
    struct Case {
        const char* name;
        bool fixed;
        std::function<void(Trade&)> answer;
        bool accepted;
    };
    const std::vector<Case> cases{
        {"another payout address", false, [](Trade& t) { t.payoutAddress = QStringLiteral("48attacker"); },
         false},
        {"no payout address", false, [](Trade& t) { t.payoutAddress.reset(); }, false},
        {"another deposit amount", false, [](Trade& t) { t.amount = QStringLiteral("1.2"); }, false},
        {"the deposit amount written otherwise", false, [](Trade& t) { t.amount = QStringLiteral("1.000"); },
         true},
        {"another receive amount at a floating rate", false,
         [](Trade& t) { t.receiveAmount = QStringLiteral("1.9"); }, true},
        {"another receive amount at a fixed rate", true,
         [](Trade& t) { t.receiveAmount = QStringLiteral("1.9"); }, false},
        {"another deposit amount at a fixed rate", true, [](Trade& t) { t.amount = QStringLiteral("1.2"); },
         true},
        {"blanks around the payout address", false,
         [](Trade& t) { t.payoutAddress = QStringLiteral(" 48xmrReceiver\n"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        providers.clear();
        ExchangeProviderLogger::clearLogs();
        appDatabase().execute(QStringLiteral("DELETE FROM Trade"));
        useWallet(WalletType::bitcoin);
        auto lying = provider(ExchangeProviderDescription::changeNow(), 2.0);
        auto honest = provider(ExchangeProviderDescription::chainflip(), 1.0);
        make();
        if (c.fixed) {
            reactive::runInAction([&] { vm->isFixedRateMode.set(true); });
            settle();
            reactive::runInAction([&] { vm->receiveAddress.set(QStringLiteral("48xmrReceiver")); });
            runTask(vm->loadLimits());
            runTask(vm->runBestRate());
            runTask(vm->changeReceiveAmountAsync(QStringLiteral("2")));
            settle();
        } else {
            quote(QStringLiteral("1"));
        }
        lying->answer = c.answer;

        EXPECT_EQ(create(), success());
        EXPECT_EQ(storedIds(),
                  QStringList{c.accepted ? QStringLiteral("ChangeNOW-1") : QStringLiteral("Chainflip-1")});
        EXPECT_EQ(honest->requests.size(), c.accepted ? 0u : 1u);
        EXPECT_EQ(creationErrors().size(), c.accepted ? 0 : 1) << creationErrors().join(u'\n').toStdString();
        vm->dispose();
        vm.reset();
    }
}

TEST_F(ExchangeTradeCreationTest, TheServicesCleanUpOfAnAddressIsTheSameAddress) {
    struct Case {
        WalletType wallet;
        int receive;
        QString asked;
        QString answered;
        bool accepted;
    };
    const QString account = QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7");
    for (const Case& c :
         std::vector<Case>{{WalletType::bitcoin, currency_raw::eth, account, account.toLower(), true},
                           {WalletType::bitcoin, currency_raw::eth, account,
                            QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE8"), false},
                           {WalletType::bitcoin, currency_raw::bch,
                            QStringLiteral("bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a"),
                            QStringLiteral("qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a"), true},
                           // Letter case matters everywhere else.
                           {WalletType::bitcoin, currency_raw::xmr, QStringLiteral("48abcDEF"),
                            QStringLiteral("48ABCdef"), false}}) {
        SCOPED_TRACE(c.answered.toStdString());
        providers.clear();
        appDatabase().execute(QStringLiteral("DELETE FROM Trade"));
        useWallet(c.wallet);
        auto only = provider(ExchangeProviderDescription::changeNow(), 2.0);
        make();
        reactive::runInAction([&] { vm->receiveCurrency.set(entry(c.receive)); });
        quote(QStringLiteral("1"), c.asked);
        only->answer = [&](Trade& t) { t.payoutAddress = c.answered; };
        EXPECT_EQ(create().kind, c.accepted ? ExchangeTradeStateKind::tradeIsCreatedSuccessfully
                                            : ExchangeTradeStateKind::tradeIsCreatedFailure);
        vm->dispose();
        vm.reset();
    }
}

TEST_F(ExchangeTradeCreationTest, SwapsXyzIsCheckedBeforeItMakesATradeAndRoutersSkipExternalDeposits) {
    useWallet(WalletType::bitcoin, QStringLiteral("bc1own"));
    auto router = provider(ExchangeProviderDescription::swapsXyz(), 3.0);
    auto jupiter = provider(ExchangeProviderDescription::jupiter(), 2.5);
    auto fallback = provider(ExchangeProviderDescription::changeNow(), 1.0);
    make();
    // A token of a network that no wallet holds, sent from a Bitcoin wallet.
    CryptoCurrency::Fields fields;
    fields.title = QStringLiteral("ZZT");
    fields.name = QStringLiteral("zzt");
    fields.tag = QStringLiteral("ZZZ");
    fields.decimals = 8;
    const auto stray = std::make_shared<CryptoCurrency>(fields);
    reactive::runInAction([&] { vm->depositCurrency.set(stray); });
    quote(QStringLiteral("1"));
    fallback->refuse = true;
    jupiter->refuse = true;

    EXPECT_EQ(create(), failure(QStringLiteral("None of the selected providers can make this swap")));
    // Refused by our own rule: the service was never asked, so no trade is left behind there.
    EXPECT_TRUE(router->requests.empty());
    EXPECT_EQ(
        creationErrors().value(0),
        QStringLiteral("Swaps.XYZ: This token isn’t supported on the current wallet/network for Swaps.xyz. "
                       "Switch to a supported wallet or asset"));
    // No trade came, so the refund address is still offered.
    EXPECT_FALSE(wallet->walletAddresses().hiddenAddresses.contains(QStringLiteral("bc1own")));

    ExchangeProviderLogger::clearLogs();
    reactive::runInAction([&] { vm->isSendFromExternal.set(true); });
    EXPECT_EQ(create(), failure(QStringLiteral("None of the selected providers can make this swap")));
    EXPECT_TRUE(router->requests.empty());
    EXPECT_TRUE(jupiter->requests.size() == 1u) << "asked only while the deposit came from the wallet";
    EXPECT_EQ(creationErrors(), QStringList{refusedBy(QStringLiteral("ChangeNOW"))});
}

TEST_F(ExchangeTradeCreationTest, APickedOwnWalletReceivesAtItsAddressOfTheRightKind) {
    struct Case {
        const char* name;
        WalletType picked;
        QString pickedName;
        int receive;
        WalletType current;
        QString expected;
    };
    const WalletInfo::AddressMap bitcoinBook{
        {QStringLiteral("1legacy"), QStringLiteral("P2PKH")},
        {QStringLiteral("bc1qsegwit"), QStringLiteral("Active - P2WPKH")},
        {QStringLiteral("lnbc1own"), QStringLiteral("LN")}};
    const WalletInfo::AddressMap zcashBook{{QStringLiteral("zs1shielded"), QStringLiteral("shielded")},
                                           {QStringLiteral("t1transparent"), QStringLiteral("transparent")}};
    const std::vector<Case> cases{
        {"Bitcoin on chain", WalletType::bitcoin, QStringLiteral("Cold"), currency_raw::btc,
         WalletType::monero, QStringLiteral("bc1qsegwit")},
        {"Bitcoin over Lightning", WalletType::bitcoin, QStringLiteral("Cold"), currency_raw::btcln,
         WalletType::monero, QStringLiteral("lnbc1own")},
        {"Zcash, another wallet", WalletType::zcash, QStringLiteral("Shield"), currency_raw::zec,
         WalletType::monero, QStringLiteral("t1transparent")},
        {"Zcash, the current wallet", WalletType::zcash, QStringLiteral("Main"), currency_raw::zec,
         WalletType::zcash, QStringLiteral("t1own-exchange")},
        {"a wallet of another currency keeps the typed address", WalletType::bitcoin, QStringLiteral("Cold"),
         currency_raw::ltc, WalletType::monero, QStringLiteral("typed-address")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        providers.clear();
        appDatabase().execute(QStringLiteral("DELETE FROM Trade"));
        auto picked = test::walletInfoFor(c.pickedName, c.picked);
        picked->save();
        picked->setAddresses(c.picked == WalletType::zcash ? zcashBook : bitcoinBook);
        useWallet(c.current, QStringLiteral("t1own-exchange"));
        auto only = provider(ExchangeProviderDescription::changeNow(), 2.0);
        make();
        reactive::runInAction([&] {
            vm->depositCurrency.set(entry(currency_raw::dash));
            vm->receiveCurrency.set(entry(c.receive));
        });
        vm->receiveWalletInfo = picked;
        quote(QStringLiteral("1"), QStringLiteral("typed-address"));
        EXPECT_EQ(create(), success());
        ASSERT_FALSE(only->requests.empty());
        EXPECT_EQ(only->requests.back().toAddress, c.expected);
        vm->dispose();
        vm.reset();
    }
}

TEST_F(ExchangeTradeCreationTest, ASecondCreationWhileOneRunsIsIgnored) {
    useWallet(WalletType::bitcoin);
    auto only = provider(ExchangeProviderDescription::changeNow(), 2.0);
    make();
    quote(QStringLiteral("1"));
    int answered = 0;
    only->answer = [&](Trade&) {
        if (answered++ == 0)
            vm->createTrade();
    };
    EXPECT_EQ(create(), success());
    EXPECT_EQ(only->requests.size(), 1u);
}

TEST_F(ExchangeTradeCreationTest, ALightningAddressIsPaidThroughItsInvoice) {
    useWallet(WalletType::bitcoin);
    auto only = provider(ExchangeProviderDescription::changeNow(), 2.0);
    make();
    reactive::runInAction([&] { vm->receiveCurrency.set(entry(currency_raw::btcln)); });
    quote(QStringLiteral("1"), QStringLiteral("alice@pay.example"));
    EXPECT_EQ(create(), success());
    EXPECT_EQ(only->requests.back().toAddress, QStringLiteral("alice@pay.example"))
        << "kept without an invoice";

    lightningInvoice = QStringLiteral("lnbc1invoice");
    reactive::runInAction([&] { vm->receiveAddress.set(QStringLiteral("bob@pay.example")); });
    EXPECT_EQ(create(), success());
    EXPECT_EQ(only->requests.back().toAddress, QStringLiteral("lnbc1invoice"));
    EXPECT_EQ(resolved,
              (QStringList{QStringLiteral("alice@pay.example"), QStringLiteral("bob@pay.example")}));
}

TEST_F(ExchangeTradeCreationTest, TotpFollowsWhetherTheReceiverIsOneOfTheUsersWallets) {
    auto own = test::walletInfoFor(QStringLiteral("Savings"), WalletType::monero);
    own->address = QStringLiteral("48ownSavings");
    own->save();
    useWallet(WalletType::bitcoin);
    provider(ExchangeProviderDescription::changeNow(), 2.0);
    make();
    ASSERT_FALSE(vm->walletContactsToShow().empty());
    EXPECT_TRUE(vm->refundWalletContactsToShow().empty()) << "no other Bitcoin wallet";

    struct Case {
        QString receiver;
        bool internalRequired;
        bool externalRequired;
        bool asked;
    };
    for (const Case& c : std::vector<Case>{{QStringLiteral("48ownSavings"), true, false, true},
                                           {QStringLiteral("48ownSavings"), false, true, false},
                                           {QStringLiteral("48someoneElse"), true, false, false},
                                           {QStringLiteral("48someoneElse"), false, true, true},
                                           // Exactly the address, not a look-alike.
                                           {QStringLiteral("48OWNSAVINGS"), false, true, true}}) {
        reactive::runInAction([&] {
            vm->receiveAddress.set(c.receiver);
            settings->shouldRequireTOTP2FAForExchangesToInternalWallets.set(c.internalRequired);
            settings->shouldRequireTOTP2FAForExchangesToExternalWallets.set(c.externalRequired);
        });
        EXPECT_EQ(vm->shouldDisplayTOTP(), c.asked) << c.receiver.toStdString();
    }
    // Only among the wallets of the receive currency.
    reactive::runInAction([&] {
        vm->receiveCurrency.set(entry(currency_raw::ltc));
        vm->receiveAddress.set(QStringLiteral("48ownSavings"));
    });
    EXPECT_FALSE(vm->checkIfWalletIsAnInternalWallet(QStringLiteral("48ownSavings")));
}

} // namespace
} // namespace qv
