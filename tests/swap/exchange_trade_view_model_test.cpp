// The trade page's view model over the real coin proxies (their chain ids, token lists and mints), the
// application database and a scripted provider: which wallet may pay which deposit, the deposit's payment
// request and QR image, the fiat texts, and the 20-second refresh that saves what the provider answers.

#include "exchange/swap/exchange_trade_view_model.h"

#include "app_core/fiat_conversion_store.h"
#include "core/erc20_token.h"
#include "dashboard/balance_view_model.h"
#include "dashboard/history_stores.h"
#include "exchange/exchange_provider_logger.h"
#include "send/fees_view_model.h"
#include "send/view_model/output.h"
#include "send/view_model/send_view_model.h"
#include "settings/fiat_currency.h"

#include "qstring_printer.h"
#include "run_task.h"
#include "settings_test_support.h"
#include "stub_wallet.h"
#include "trade_test_proxies.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using P = ExchangeProviderDescription;

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

CryptoCurrency::Ptr erc20(const char* symbol, const char* tag, const char* contract, int decimals) {
    Erc20Token::Args args;
    args.name = QLatin1String(symbol);
    args.symbol = QLatin1String(symbol);
    args.contractAddress = QLatin1String(contract);
    args.decimal = decimals;
    args.tag = QLatin1String(tag);
    return std::make_shared<Erc20Token>(args);
}

// A currency read back from a stored trade whose title is no table entry: a title and tag only.
CryptoCurrency::Ptr snapshot(const char* title, const char* tag) {
    CryptoCurrency::Fields fields;
    fields.title = QLatin1String(title);
    fields.tag = QLatin1String(tag);
    fields.decimals = 8;
    return std::make_shared<const CryptoCurrency>(fields);
}

// A wallet of a type that holds what it is given.
class HoldingWallet : public test::StubWallet {
public:
    explicit HoldingWallet(WalletType type)
        : StubWallet(test::walletInfoFor(QStringLiteral("Payer"), type), nullptr, type, std::nullopt) {
        stubHistory();
        hold(StubWallet::currency());
    }
    void hold(const CryptoCurrency::Ptr& currency) {
        setBalance(currency, std::make_shared<Balance>(Money(0, currency), Money::zero(currency)));
    }
};

// Answers the status of a trade with the state scripted, or fails while `failure` is set.
class ScriptedStatus : public ExchangeProvider {
public:
    struct Script {
        QString state = QStringLiteral("waiting");
        std::optional<QString> failure;
        QStringList asked;
    };
    explicit ScriptedStatus(std::shared_ptr<Script> script) : m_script(std::move(script)) {}
    const ExchangeProviderDescription& description() const override { return P::chainflip(); }
    bool isEnabled() const override { return true; }
    bool supportsFixedRate() const override { return false; }
    bool supportsReceiveExtraId() const override { return false; }
    QCoro::Task<bool> checkIsAvailable() override { co_return true; }
    QCoro::Task<std::optional<Limits>> fetchLimits(CryptoCurrency::Ptr, CryptoCurrency::Ptr, bool) override {
        co_return std::nullopt;
    }
    QCoro::Task<double> fetchRate(CryptoCurrency::Ptr, CryptoCurrency::Ptr, double, bool, bool) override {
        co_return 0.0;
    }
    QCoro::Task<Trade> createTrade(TradeRequest, bool, bool) override {
        throw QovaException(QStringLiteral("not scripted"));
        co_return Trade{};
    }
    QCoro::Task<Trade> findTradeById(QString id) override {
        m_script->asked << id;
        if (m_script->failure)
            throw QovaException(*m_script->failure);
        Trade fresh;
        fresh.id = id;
        fresh.stateRaw = m_script->state;
        co_return fresh;
    }

private:
    std::shared_ptr<Script> m_script;
};

class ExchangeTradeViewModelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::registerTradeTestProxies(); }
    void SetUp() override {
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        trades = std::make_shared<TradesStore>(appStore);
        clients->registerClient(P::chainflip(), [s = status] { return std::make_shared<ScriptedStatus>(s); });
        ExchangeProviderLogger::clearLogs();
    }
    void TearDown() override {
        vm.reset();
        send.reset();
    }

    static Trade tradeOf(CryptoCurrency::Ptr from, std::optional<QString> input = QStringLiteral("deposit-1"),
                         const ExchangeProviderDescription& provider = P::chainflip()) {
        Trade t;
        t.id = QStringLiteral("trade-1");
        t.setProvider(provider);
        t.from = std::move(from);
        t.to = c(currency_raw::xmr);
        t.amount = QStringLiteral("1.5");
        t.inputAddress = std::move(input);
        t.stateRaw = QStringLiteral("waiting");
        return t;
    }
    // The page of this trade, paid from a wallet of this type.
    ExchangeTradeViewModel& open(Trade t, WalletType type = WalletType::bitcoin,
                                 const std::function<void(HoldingWallet&)>& ready = {}) {
        vm.reset();
        send.reset();
        wallet = std::make_shared<HoldingWallet>(type);
        if (ready)
            ready(*wallet);
        reactive::runInAction([&] { appStore->wallet.set(wallet); });
        reactive::runInAction([&] { trades->setTrade(t); });
        fees = std::make_shared<FeesViewModel>(appStore);
        SendViewModelCollaborators s;
        s.appStore = appStore;
        s.fiatConversionStore = fiat;
        s.balanceViewModel = std::make_shared<BalanceViewModel>(appStore, fiat, settings);
        s.feesViewModel = fees;
        s.scheduler = &clock;
        send = std::make_shared<SendViewModel>(std::move(s));
        ExchangeTradeViewModelCollaborators c;
        c.wallet = wallet;
        c.tradesStore = trades;
        c.sendViewModel = send;
        c.feesViewModel = fees;
        c.fiatConversionStore = fiat;
        c.providers = clients;
        c.scheduler = &clock;
        vm = std::make_unique<ExchangeTradeViewModel>(std::move(c));
        settle();
        return *vm;
    }
    void settle() {
        for (int i = 0; i < 50 && vm && vm->pendingWork() > 0; ++i)
            QCoreApplication::processEvents();
        ASSERT_EQ(vm->pendingWork(), 0);
    }
    void advance(std::chrono::milliseconds by) {
        clock.advance(by);
        settle();
    }

    test::SettingsHarness harness; // also the application database
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<TradesStore> trades;
    std::shared_ptr<FeesViewModel> fees;
    std::shared_ptr<FiatConversionStore> fiat = std::make_shared<FiatConversionStore>();
    std::shared_ptr<ExchangeProviderFactory> clients = std::make_shared<ExchangeProviderFactory>();
    std::shared_ptr<ScriptedStatus::Script> status = std::make_shared<ScriptedStatus::Script>();
    reactive::ManualScheduler clock;
    std::shared_ptr<HoldingWallet> wallet;
    std::shared_ptr<SendViewModel> send;
    std::unique_ptr<ExchangeTradeViewModel> vm;
};

TEST_F(ExchangeTradeViewModelTest, WhichWalletMayPayWhichDeposit) {
    using namespace currency_raw;
    const CryptoCurrency::Ptr baseUsdc =
        erc20("USDC", "BASE", "0x833589fcd6edb6e08f4c7c32d4f71b54bda02913", 6);
    const CryptoCurrency::Ptr polToken =
        erc20("WETH", "POL", "0x7ceb23fd6bc0add59e62ac25578270cff1b9f619", 18);
    struct Row {
        CryptoCurrency::Ptr from;
        WalletType wallet;
        std::optional<const char*> error;
    };
    const char* mismatch = " does not match trade from currency ";
    for (const Row& row : std::initializer_list<Row>{
             {c(btc), WalletType::bitcoin, std::nullopt},
             {c(btcln), WalletType::bitcoin, std::nullopt},
             {c(btcln), WalletType::litecoin, "Wallet currency LTC does not match trade from currency BTC"},
             {c(usdttrc20), WalletType::tron, std::nullopt},
             {c(usdterc20), WalletType::ethereum, std::nullopt},
             {baseUsdc, WalletType::base, std::nullopt},
             {baseUsdc, WalletType::ethereum, "Wallet currency ETH does not match trade from currency USDC"},
             {polToken, WalletType::ethereum, "Wallet currency ETH does not match trade from currency WETH"},
             {c(usdcsol), WalletType::solana, std::nullopt},
             {c(xmr), WalletType::bitcoin, "Wallet currency BTC does not match trade from currency XMR"},
             {nullptr, WalletType::bitcoin, "Trade from currency is null"}}) {
        SCOPED_TRACE((row.from ? row.from->title() : QStringLiteral("no currency")).toStdString() + " from " +
                     enumName(row.wallet).toStdString());
        Trade t = tradeOf(row.from);
        const HoldingWallet payer(row.wallet);
        const std::optional<QString> error = ExchangeTradeViewModel::checkIfCanSend(t, payer);
        if (!row.error) {
            EXPECT_EQ(error, std::nullopt);
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->startsWith(QLatin1String(*row.error))) << error->toStdString();
        if (QString::fromLatin1(*row.error).contains(QLatin1String(mismatch))) {
            EXPECT_TRUE(error->endsWith(QStringLiteral(" or is not a supported token for this wallet.")));
        }
    }
}

TEST_F(ExchangeTradeViewModelTest, AWalletThatCannotPayLogsAndShowsTheReasonAndBuildsNothing) {
    const CryptoCurrency::Ptr baseUsdc =
        erc20("USDC", "BASE", "0x833589fcd6edb6e08f4c7c32d4f71b54bda02913", 6);
    ExchangeTradeViewModel& page = open(tradeOf(baseUsdc), WalletType::ethereum);
    EXPECT_FALSE(page.isSendable());
    runTask(page.confirmSending());
    const ExecutionState state = send->state.get();
    EXPECT_EQ(state.kind, ExecutionState::Kind::failure);
    EXPECT_EQ(state.text,
              QStringLiteral("Wallet currency ETH does not match trade from currency USDC or is not "
                             "a supported token for this wallet."));
    EXPECT_EQ(send->pendingTransaction.get(), nullptr);
    const QList<ExchangeProviderLogEntry> logs = ExchangeProviderLogger::logs();
    ASSERT_EQ(logs.size(), 1);
    EXPECT_EQ(logs[0].function, QStringLiteral("_checkIfCanSend"));
    EXPECT_FALSE(logs[0].isSuccess);
    EXPECT_EQ(logs[0].error, state.text);
    ASSERT_TRUE(logs[0].provider);
    EXPECT_EQ(logs[0].provider->raw(), P::chainflip().raw());
    const QVariantMap& asked = logs[0].requestData;
    EXPECT_EQ(asked.value("tradeId"), QVariant("trade-1"));
    EXPECT_EQ(asked.value("tradeFrom"), QVariant("USDC"));
    EXPECT_EQ(asked.value("tradeFromTag"), QVariant("BASE"));
    EXPECT_EQ(asked.value("tradeTo"), QVariant("XMR"));
    EXPECT_EQ(asked.value("walletName"), QVariant("Payer"));
    EXPECT_EQ(asked.value("walletCurrency"), QVariant("ETH"));
}

TEST_F(ExchangeTradeViewModelTest, TheDepositOutputIsTheTradesAddressAndAmount) {
    Trade t = tradeOf(c(currency_raw::btc), QStringLiteral("bc1qdeposit"));
    t.isSendAll = true;
    ExchangeTradeViewModel& page = open(t);
    ASSERT_NE(page.output(), nullptr);
    EXPECT_EQ(send->outputs.size(), 1u);
    EXPECT_EQ(send->outputs[0], page.output());
    EXPECT_EQ(page.output()->address.get(), QStringLiteral("bc1qdeposit"));
    EXPECT_EQ(page.output()->cryptoAmount.get(), QStringLiteral("1.5"));
    EXPECT_TRUE(page.output()->sendAll.get());

    // Without a deposit address the output is empty and there is no payment request.
    open(tradeOf(c(currency_raw::btc), std::nullopt));
    EXPECT_EQ(vm->output()->address.get(), QString());
    EXPECT_FALSE(vm->output()->sendAll.get());
}

TEST_F(ExchangeTradeViewModelTest, PaymentRequestsPerFamily) {
    using namespace currency_raw;
    const QString solAddress = QStringLiteral("AKnL4NNf3DGWZJS6cPknBuEGnVsV4A4m5tgebLHaRSZ9");
    const QString evm = QStringLiteral("0x7E5F4552091A69125d5DfCb7b8C2659029395Bdf");
    const QString tronAddress = QStringLiteral("TMVQGm1qAQYVdetCeGRRkTWYYrLXuHK2HC");
    // A token of the Ethereum network known only by its title, which no wallet holds and no swap list names.
    const CryptoCurrency::Ptr stranger = snapshot("ZZZ", "ETH");
    struct Row {
        CryptoCurrency::Ptr from;
        QString input;
        std::optional<QString> uri;
        const ExchangeProviderDescription& provider = P::chainflip();
    };
    for (const Row& row : std::initializer_list<Row>{
             {c(xmr), "4Adeposit", "monero:4Adeposit?tx_amount=1.5"},
             {c(btc), "bc1qdeposit", "bitcoin:bc1qdeposit?amount=1.5"},
             {c(ltc), "ltc1qdeposit", "litecoin:ltc1qdeposit?amount=1.5"},
             {c(doge), "Ddeposit", "doge:Ddeposit?amount=1.5"},
             {c(zec), "t1deposit", "zcash:t1deposit?amount=1.5"},
             {c(sol), solAddress, "solana:" + solAddress + "?amount=1.5"},
             {c(usdcsol), solAddress,
              "solana:" + solAddress + "?amount=1.5&spl-token=EPjFWdd5AufqSSqeM2qN1xzybapC8G4wEGGkZwyTDt1v"},
             {c(trx), tronAddress, "tron:" + tronAddress + "?amount=1.5"},
             {c(usdttrc20), tronAddress,
              "tron:" + tronAddress + "?amount=1.5&token=TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t"},
             {c(eth), evm, "ethereum:" + evm + "@1?value=1.5e18"},
             {c(baseth), evm, "ethereum:" + evm + "@8453?value=1.5e18"},
             {c(usdc), evm,
              "ethereum:0xa0b86991c6218b36c1d19d4a2e9eb0ce3606eb48@1/transfer?address=" + evm +
                  "&uint256=1500000&amount=1.5"},
             {stranger, evm, std::nullopt},
             {c(xhv), "hvxdeposit", std::nullopt},
             {c(ada), "addr1deposit", "addr1deposit"},
             {c(btc), "", std::nullopt},
             // Router trades: the input address is the router's, or for Jupiter the user's own.
             {c(sol), solAddress, std::nullopt, P::jupiter()},
             {c(eth), evm, std::nullopt, P::swapsXyz()}}) {
        SCOPED_TRACE(row.from->title().toStdString() + " to " + row.input.toStdString() + " via " +
                     row.provider.title().toStdString());
        Trade t = tradeOf(row.from, row.input, row.provider);
        open(t);
        EXPECT_EQ(vm->paymentUri(), row.uri);
    }
    Trade noCurrency = tradeOf(nullptr);
    open(noCurrency);
    EXPECT_EQ(vm->paymentUri(), std::nullopt);
}

TEST_F(ExchangeTradeViewModelTest, ATokenTheWalletHoldsIsRequestedWithItsOwnContract) {
    // A user's token of a title the swap list does not carry: the wallet's own object gives the contract.
    const CryptoCurrency::Ptr own = erc20("OWN", "ETH", "0x00000000000000000000000000000000000000bb", 8);
    const CryptoCurrency::Ptr stored = snapshot("OWN", "ETH");
    const QString evm = QStringLiteral("0x7E5F4552091A69125d5DfCb7b8C2659029395Bdf");
    open(tradeOf(stored, evm), WalletType::ethereum);
    EXPECT_EQ(vm->paymentUri(), std::nullopt);
    open(tradeOf(stored, evm), WalletType::ethereum, [&](HoldingWallet& w) { w.hold(own); });
    EXPECT_EQ(vm->paymentUri(), "ethereum:0x00000000000000000000000000000000000000bb@1/transfer?address=" +
                                    evm + "&uint256=150000000&amount=1.5");
}

TEST_F(ExchangeTradeViewModelTest, TheQrImageFollowsTheWalletsType) {
    for (const auto& [type, asset] : std::initializer_list<std::pair<WalletType, const char*>>{
             {WalletType::monero, "assets/images/xmr_chain_qr.svg"},
             {WalletType::base, "assets/images/base_chain_QR.svg"},
             {WalletType::zcash, "assets/images/zec_icon_qr.svg"},
             {WalletType::banano, "assets/new-ui/crypto_full_icons/kvn.svg"}})
        EXPECT_EQ(ExchangeTradeViewModel::qrImageFor(type), QLatin1String(asset))
            << enumName(type).toStdString();
    open(tradeOf(c(currency_raw::trx)), WalletType::tron);
    EXPECT_EQ(vm->qrImage(), QStringLiteral("assets/images/trx_chain_qr.svg"));
}

TEST_F(ExchangeTradeViewModelTest, FiatTexts) {
    reactive::runInAction([&] { settings->fiatCurrency.set(&FiatCurrency::usd()); });
    ExchangeTradeViewModel& page = open(tradeOf(c(currency_raw::btc)));
    // No price yet: unknown, so no text at all.
    EXPECT_EQ(page.sendAmountFiatFormatted(), QString());
    EXPECT_EQ(page.getReceiveAmountFiatFormatted(QStringLiteral("2")), QString());

    reactive::runInAction([&] {
        fiat->prices.set(c(currency_raw::btc), 10000.0);
        fiat->prices.set(c(currency_raw::xmr), 150.0);
    });
    EXPECT_EQ(page.sendAmountFiatFormatted(), QStringLiteral("15,000.00 USD"));
    EXPECT_EQ(page.getReceiveAmountFiatFormatted(QStringLiteral("2")), QStringLiteral("300.00 USD"));
    EXPECT_EQ(page.getReceiveAmountFiatFormatted(QString()), QStringLiteral("0.00 USD"));
    EXPECT_EQ(page.getReceiveAmountFiatFormatted(QStringLiteral("many")), QStringLiteral("0.00 USD"));
    EXPECT_FALSE(page.isFiatDisabled());
    EXPECT_EQ(page.fiat(), &FiatCurrency::usd());
    // Nothing built yet: the send view model's own texts.
    EXPECT_EQ(page.pendingTransactionFiatAmountValueFormatted(),
              send->pendingTransactionFiatAmountFormatted.get());
    EXPECT_EQ(page.pendingTransactionFeeFiatAmountFormatted(),
              send->pendingTransactionFeeFiatAmountFormatted.get());

    reactive::runInAction([&] { settings->fiatApiMode.set(&FiatApiMode::disabled()); });
    EXPECT_TRUE(page.isFiatDisabled());
    EXPECT_EQ(page.sendAmountFiatFormatted(), QString());
    EXPECT_EQ(page.getReceiveAmountFiatFormatted(QStringLiteral("2")), QString());
    EXPECT_EQ(page.pendingTransactionFiatAmountValueFormatted(), QString());
    EXPECT_EQ(page.pendingTransactionFeeFiatAmountFormatted(), QString());
    EXPECT_TRUE(page.toString().contains(QStringLiteral("\nisFiatDisabled: true\n")));
}

TEST_F(ExchangeTradeViewModelTest, TheTradeIsRefreshedAtOnceAndEveryTwentySecondsAndSaved) {
    status->state = QStringLiteral("processing");
    ExchangeTradeViewModel& page = open(tradeOf(c(currency_raw::btc)));
    EXPECT_EQ(status->asked, QStringList{QStringLiteral("trade-1")});
    EXPECT_EQ(page.trade.get().stateRaw, QStringLiteral("processing"));
    EXPECT_EQ(trades->trade.get()->stateRaw, QStringLiteral("processing"));
    EXPECT_EQ(Trade::findById(QStringLiteral("trade-1"))->stateRaw, QStringLiteral("processing"));

    // A failed refresh changes nothing; the next tick asks again.
    status->failure = QStringLiteral("no route to the service");
    advance(20s);
    EXPECT_EQ(status->asked.size(), 2);
    EXPECT_EQ(page.trade.get().stateRaw, QStringLiteral("processing"));
    advance(19s);
    EXPECT_EQ(status->asked.size(), 2);

    status->failure.reset();
    status->state = QStringLiteral("finished");
    advance(1s);
    EXPECT_EQ(status->asked.size(), 3);
    EXPECT_EQ(page.trade.get().stateRaw, QStringLiteral("finished"));
    EXPECT_EQ(trades->trade.get()->stateRaw, QStringLiteral("finished"));
    EXPECT_EQ(Trade::findById(QStringLiteral("trade-1"))->stateRaw, QStringLiteral("finished"));
    // A final state is asked about too, until the page stops the timer.
    advance(20s);
    EXPECT_EQ(status->asked.size(), 4);
    page.cancelTimer();
    EXPECT_FALSE(page.timerActive());
    advance(60s);
    EXPECT_EQ(status->asked.size(), 4);
}

} // namespace
} // namespace qv
