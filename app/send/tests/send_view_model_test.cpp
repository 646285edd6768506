#include "send_view_model_support.h"

#include "qstring_printer.h"
#include "run_task.h"

#include "app_core/exception_handler.h"
#include "core/amount_text.h"
#include "core/sync_status.h"
#include "core/transaction_exceptions.h"
#include "core/transaction_priority.h"
#include "settings/fiat_currency.h"
#include "settings/preferences_key.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using test::ScriptedWallet;
namespace cr = currency_raw;

CryptoCurrency::Ptr currency(int raw) {
    return CryptoCurrency::deserialize(raw);
}

} // namespace

// gtest prints states by their diagnostic text.
void PrintTo(const ExecutionState& state, std::ostream* os) {
    *os << state.toString().toStdString();
}

namespace {

const test::RecordedTransactionCredentials& recorded(const std::shared_ptr<const TransactionCredentials>& c) {
    return dynamic_cast<const test::RecordedTransactionCredentials&>(*c);
}

class SendViewModelTest : public ::testing::Test, public test::SendFixture {
protected:
    void SetUp() override {
        settings->setPriority(WalletType::bitcoin, &BitcoinTransactionPriority::medium());
        settings->setPriority(WalletType::litecoin, &LitecoinTransactionPriority::medium());
        settings->setPriority(WalletType::dogecoin, &DogecoinTransactionPriority::medium());
        settings->setPriority(WalletType::monero, &MoneroTransactionPriority::automatic());
        settings->setPriority(WalletType::ethereum, &EVMChainTransactionPriority::medium());
    }
    static void pay(SendViewModel& vm, const QString& address, const QString& amount, std::size_t index = 0) {
        reactive::runInAction([&] { vm.outputs[index]->address.set(address); });
        vm.outputs[index]->setCryptoAmount(amount);
    }
};

// ---- outputs ----

TEST_F(SendViewModelTest, AnOutputKeepsItsCoinAndFiatAmountsInStep) {
    useWallet(WalletType::bitcoin);
    auto vm = make();
    auto& output = *vm->outputs[0];
    reactive::runInAction([&] { fiat->prices.set(currency(cr::btc), 2.5); });

    output.setFiatAmount(QStringLiteral("10"));
    EXPECT_EQ(output.cryptoAmount.get(), "4.00000000") << "the coin's own eight decimals";
    output.setCryptoAmount(QStringLiteral("2"));
    EXPECT_EQ(output.fiatAmount.get(), "5.00");

    // An 18-decimal coin gets eighteen.
    vm->applyAnyPayCurrency(currency(cr::eth));
    reactive::runInAction([&] { fiat->prices.set(currency(cr::eth), 2.5); });
    output.setFiatAmount(QStringLiteral("10"));
    EXPECT_EQ(output.cryptoAmount.get(), "4.000000000000000000");

    // No price: each side empties the other.
    vm->applyAnyPayCurrency(currency(cr::btc));
    reactive::runInAction([&] { fiat->prices.remove(currency(cr::btc)); });
    output.setFiatAmount(QStringLiteral("10"));
    EXPECT_EQ(output.cryptoAmount.get(), "");
    output.setCryptoAmount(QStringLiteral("1"));
    EXPECT_EQ(output.fiatAmount.get(), "");

    // A price of 0 is no price: each side empties the other.
    reactive::runInAction([&] { fiat->prices.set(currency(cr::btc), 0.0); });
    output.setFiatAmount(QStringLiteral("10"));
    EXPECT_EQ(output.cryptoAmount.get(), "");
    output.setCryptoAmount(QStringLiteral("1"));
    EXPECT_EQ(output.fiatAmount.get(), "");
}

TEST_F(SendViewModelTest, SendAllIsKeptByTheAllWordAndPricesTheFullBalance) {
    useWallet(WalletType::bitcoin);
    auto vm = make();
    auto& output = *vm->outputs[0];
    reactive::runInAction([&] { fiat->prices.set(currency(cr::btc), 100.0); });
    output.setSendAll(QStringLiteral("1.5"));
    EXPECT_TRUE(output.sendAll.get());
    EXPECT_EQ(output.fiatAmount.get(), "150.00") << "the full balance, not the typed amount";
    output.setCryptoAmount(QStringLiteral("ALL"));
    EXPECT_TRUE(output.sendAll.get());
    output.setCryptoAmount(QStringLiteral("0.1"));
    EXPECT_FALSE(output.sendAll.get());
    EXPECT_EQ(output.fiatAmount.get(), "10.00");

    reactive::runInAction([&] { output.fiatAmount.set(QStringLiteral("12.3456789")); });
    EXPECT_EQ(output.roundedFiatAmount(), "12.3457");
    reactive::runInAction([&] { output.fiatAmount.set(QStringLiteral("12.345678")); });
    EXPECT_EQ(output.roundedFiatAmount(), "12.345678");
}

TEST_F(SendViewModelTest, ALightningOutputIsPricedAsBitcoinAndCostsTenSatoshi) {
    auto wallet = useWallet(WalletType::bitcoin);
    auto vm = make(UnspentCoinType::lightning);
    auto& output = *vm->outputs[0];
    reactive::runInAction([&] { fiat->prices.set(currency(cr::btc), 500000.0); });
    output.setCryptoAmount(QStringLiteral("0.001"));
    EXPECT_EQ(output.fiatAmount.get(), "500.00");
    reactive::runInAction([&] { wallet->syncStatus.set(std::make_shared<SyncedSyncStatus>()); });
    EXPECT_EQ(output.estimatedFee.get().amount(), 10);
    EXPECT_TRUE(
        CryptoCurrencyPtrEqual{}(output.estimatedFee.get().currency(), SendViewModel::lightningCurrency()));
    EXPECT_EQ(output.estimatedFeeFiatAmount.get(), "0.05") << "10 sat at the Bitcoin price";
    // Without the price the fee's fiat value is unknown, never 0.00.
    reactive::runInAction([&] { fiat->prices.remove(currency(cr::btc)); });
    EXPECT_EQ(output.estimatedFeeFiatAmount.get(), unknownValueText());
}

// An EVM wallet's fee row shows the engine's estimate, refreshed for the chosen priority: the native
// transfer's for the chain's coin, the token transfer's for a token, in the wallet's own coin either way.
TEST_F(SendViewModelTest, AnEvmOutputShowsTheEnginesEstimateForItsCoinOrToken) {
    test::EvmChainScript& engine = *test::evmChainScript();
    engine.feeRefreshes.clear();
    engine.scriptedNativeFee = QStringLiteral("21000000000000");
    engine.scriptedTokenFee = QStringLiteral("65000000000000");
    auto wallet = useWallet(WalletType::ethereum);
    auto vm = make();
    auto& output = *vm->outputs[0];
    reactive::runInAction([&] { wallet->syncStatus.set(std::make_shared<SyncedSyncStatus>()); });
    ASSERT_FALSE(engine.feeRefreshes.isEmpty());
    EXPECT_EQ(engine.feeRefreshes.back(), &EVMChainTransactionPriority::medium());
    EXPECT_EQ(output.estimatedFee.get().amount(), BigInt(21000000000000));
    EXPECT_TRUE(CryptoCurrencyPtrEqual{}(output.estimatedFee.get().currency(), currency(cr::eth)));

    vm->applyAnyPayCurrency(currency(cr::usdc));
    settings->setPriority(WalletType::ethereum, &EVMChainTransactionPriority::fast());
    runTask(output.calculateEstimatedFee());
    EXPECT_EQ(engine.feeRefreshes.back(), &EVMChainTransactionPriority::fast());
    EXPECT_EQ(output.estimatedFee.get().amount(), BigInt(65000000000000));
    EXPECT_TRUE(CryptoCurrencyPtrEqual{}(output.estimatedFee.get().currency(), currency(cr::eth)))
        << "a token's transfer is paid in the chain's coin";

    // No estimate yet reads as zero of the coin.
    engine.scriptedTokenFee.reset();
    runTask(output.calculateEstimatedFee());
    EXPECT_EQ(output.estimatedFee.get().amount(), BigInt(0));
    engine.scriptedNativeFee.reset();
}

TEST_F(SendViewModelTest, ANameLookupFillsTheOutputAndOnlyBip353CarriesExtra) {
    useWallet(WalletType::bitcoin);
    auto vm = make();
    auto& output = *vm->outputs[0];
    ParsedAddress parsed;
    parsed.addresses.emplace(currency(cr::btc), QStringLiteral("bc1qresolved"));
    parsed.source = AddressSource::bip353;
    parsed.name = QStringLiteral("alice@example.com");
    parsed.bip353Proof = QStringLiteral("proof-hex");
    output.applyAddressLookupResult(parsed);
    EXPECT_EQ(output.extractedAddress.get(), "bc1qresolved");
    EXPECT_EQ(output.displayName.get(), std::optional<QString>(QStringLiteral("alice@example.com")))
        << "an empty profile name shows the typed name";
    EXPECT_TRUE(output.isParsedAddress.get());
    EXPECT_EQ(output.extra().value(QStringLiteral("bip353_name")), "alice@example.com");
    EXPECT_EQ(output.extra().value(QStringLiteral("bip353_proof")), "proof-hex");

    parsed.source = AddressSource::openAlias;
    parsed.addresses.clear();
    parsed.addresses.emplace(currency(cr::xmr), QStringLiteral("4xmr"));
    output.applyAddressLookupResult(parsed);
    EXPECT_TRUE(output.extra().isEmpty());
    EXPECT_EQ(output.extractedAddress.get(), "") << "no address for the send's currency";

    // The proxies' view of the output reads the same fields.
    const auto view = output.sendOutput();
    reactive::runInAction([&] { output.address.set(QStringLiteral("typed")); });
    EXPECT_EQ(view->address(), "typed");
    view->setStealthAddress(QStringLiteral("bc1pstealth"));
    EXPECT_EQ(output.stealthAddress.get(), std::optional<QString>(QStringLiteral("bc1pstealth")));
}

// ---- the view model's fields ----

TEST_F(SendViewModelTest, TheCoinTypeDecidesCurrencyAndCapabilities) {
    auto wallet = useWallet(WalletType::bitcoin);
    wallet->coinControl = true;
    auto plain = make();
    EXPECT_EQ(plain->coinTypeToSpendFrom.get(), UnspentCoinType::nonMweb);
    EXPECT_TRUE(plain->hasCoinControl.get());
    EXPECT_TRUE(plain->hasMultiRecipient());
    EXPECT_TRUE(plain->hasFees.get());
    EXPECT_FALSE(plain->hasMemos.get());
    EXPECT_EQ(plain->maxMemoLength.get(), 9999999);

    auto lightning = make(UnspentCoinType::lightning);
    EXPECT_TRUE(CryptoCurrencyPtrEqual{}(lightning->selectedCryptoCurrency.get(), currency(cr::btcln)));
    EXPECT_TRUE(CryptoCurrencyPtrEqual{}(lightning->currency(), currency(cr::btcln)));
    EXPECT_FALSE(lightning->hasFees.get());
    EXPECT_FALSE(lightning->hasCoinControl.get());
    EXPECT_FALSE(lightning->hasMultiRecipient());

    useWallet(WalletType::zcash);
    auto zcash = make();
    EXPECT_TRUE(zcash->hasMemos.get());
    EXPECT_EQ(zcash->maxMemoLength.get(), 512);
}

TEST_F(SendViewModelTest, ABitcoinWalletStillSyncingIsReadyALitecoinOneIsNot) {
    auto bitcoinWallet = useWallet(WalletType::bitcoin);
    auto vm = make();
    EXPECT_FALSE(vm->isReadyForSend.get()) << "not connected";
    reactive::runInAction(
        [&] { bitcoinWallet->syncStatus.set(std::make_shared<SyncingSyncStatus>(10, 0.5)); });
    EXPECT_TRUE(vm->isReadyForSend.get());
    auto litecoinWallet = useWallet(WalletType::litecoin);
    reactive::runInAction(
        [&] { litecoinWallet->syncStatus.set(std::make_shared<SyncingSyncStatus>(10, 0.5)); });
    EXPECT_FALSE(vm->isReadyForSend.get());
    reactive::runInAction([&] { litecoinWallet->syncStatus.set(std::make_shared<SyncedSyncStatus>()); });
    EXPECT_TRUE(vm->isReadyForSend.get());
}

TEST_F(SendViewModelTest, OutputsFollowAWalletSwitchAndTheLastOneStays) {
    useWallet(WalletType::bitcoin);
    auto vm = make();
    vm->addOutput();
    EXPECT_TRUE(vm->isBatchSending.get());
    pay(*vm, QStringLiteral("bc1qfirst"), QStringLiteral("0.1"));
    vm->removeOutput(vm->outputs[1]);
    EXPECT_EQ(vm->outputs.size(), 1u);
    vm->removeOutput(vm->outputs[0]);
    EXPECT_EQ(vm->outputs.size(), 1u) << "the last output is never removed";

    auto next = useWallet(WalletType::dogecoin, QStringLiteral("Doge"));
    EXPECT_EQ(vm->outputs.size(), 1u);
    EXPECT_EQ(vm->outputs[0]->address.get(), "bc1qfirst") << "outputs stay, rebound";
    EXPECT_EQ(vm->outputs[0]->_wallet.get(), next);
    EXPECT_TRUE(CryptoCurrencyPtrEqual{}(vm->selectedCryptoCurrency.get(), currency(cr::doge)));

    // The wallet closed, none current: the send stays as it was.
    reactive::runInAction([&] { appStore->wallet.set(nullptr); });
    EXPECT_EQ(vm->outputs[0]->address.get(), "bc1qfirst");
    EXPECT_TRUE(CryptoCurrencyPtrEqual{}(vm->selectedCryptoCurrency.get(), currency(cr::doge)));
    // What the open send page reads keeps answering for the last wallet.
    EXPECT_EQ(vm->sendWallet.get(), next);
    EXPECT_FALSE(vm->hasMemos.get());
    EXPECT_TRUE(vm->isElectrumWallet.get());
    EXPECT_FALSE(vm->isMwebAvailable());
    EXPECT_TRUE(vm->hasMultiRecipient());
    EXPECT_FALSE(vm->transactionInfo.get());
    EXPECT_TRUE(CryptoCurrencyPtrEqual{}(vm->currency(), currency(cr::doge)));

    // The next wallet is the send's again.
    auto third = useWallet(WalletType::litecoin, QStringLiteral("Ltc"));
    EXPECT_EQ(vm->sendWallet.get(), third);
    EXPECT_TRUE(CryptoCurrencyPtrEqual{}(vm->currency(), currency(cr::ltc)));
}

TEST_F(SendViewModelTest, AnEvmChainSwitchSelectsTheNewCoinUnlessTheUserPickedOneMeanwhile) {
    auto wallet = useWallet(WalletType::ethereum);
    auto vm = make();
    EXPECT_TRUE(vm->hasMultipleTokens.get());
    reactive::runInAction([&] { wallet->nativeCurrency.set(currency(cr::maticpoly)); });
    clock.advance(99ms);
    EXPECT_TRUE(CryptoCurrencyPtrEqual{}(vm->selectedCryptoCurrency.get(), currency(cr::eth)));
    clock.advance(1ms);
    EXPECT_TRUE(CryptoCurrencyPtrEqual{}(vm->selectedCryptoCurrency.get(), currency(cr::maticpoly)));

    reactive::runInAction([&] { wallet->nativeCurrency.set(currency(cr::baseth)); });
    clock.advance(50ms);
    vm->applyAnyPayCurrency(currency(cr::usdc));
    clock.advance(50ms);
    EXPECT_TRUE(CryptoCurrencyPtrEqual{}(vm->selectedCryptoCurrency.get(), currency(cr::usdc)))
        << "a token picked within the wait stays selected";
}

TEST_F(SendViewModelTest, SilentPaymentRecipientsNeedAMinimumAndLightningTextsAreRecognised) {
    useWallet(WalletType::bitcoin);
    auto vm = make();
    auto& output = *vm->outputs[0];
    const QString sp = QStringLiteral("sp1") + QString(113, QLatin1Char('q'));
    reactive::runInAction([&] { output.address.set(sp); });
    EXPECT_TRUE(vm->isSendToSilentPayments(output));
    EXPECT_TRUE(vm->amountValidator(output)(QStringLiteral("0.000001")).has_value());
    EXPECT_FALSE(vm->amountValidator(output)(QStringLiteral("0.0001")).has_value());
    reactive::runInAction([&] { output.address.set(QStringLiteral("bc1qplain")); });
    EXPECT_FALSE(vm->isSendToSilentPayments(output));

    EXPECT_TRUE(SendViewModel::isLnurlInvoice(QStringLiteral("LIGHTNING:LNURL1DP68GURN")));
    EXPECT_FALSE(SendViewModel::isLnurlInvoice(QStringLiteral("lnbc1xyz")));
    EXPECT_TRUE(SendViewModel::isNonZeroAmountLightningInvoice(QStringLiteral("lnbc2500u1pvjluez")));
    EXPECT_FALSE(SendViewModel::isNonZeroAmountLightningInvoice(QStringLiteral("lnurl1xyz")));
}

// ---- credentials ----

TEST_F(SendViewModelTest, CredentialsAreBuiltByTheWalletTypesOwnBuilder) {
    struct Case {
        WalletType type;
        const char* builder;
    };
    const Case cases[] = {
        {WalletType::bitcoin, "createBitcoinTransactionCredentials"},
        {WalletType::dogecoin, "createBitcoinTransactionCredentials"},
        {WalletType::litecoin, "createBitcoinTransactionCredentials"},
        {WalletType::monero, "createMoneroTransactionCreationCredentials"},
        {WalletType::solana, "createSolanaTransactionCredentials"},
        {WalletType::tron, "createTronTransactionCredentials"},
        {WalletType::zcash, "createZcashTransactionCredentials"},
        {WalletType::ethereum, "createEVMTransactionCredentials"},
    };
    settings->usePayjoin.set(true);
    for (const Case& c : cases) {
        useWallet(c.type);
        auto vm = make();
        reactive::runInAction([&] { vm->payjoinUri.set(QStringLiteral("bitcoin:?pj=https://pj.test")); });
        const auto credentials = vm->_credentials();
        const auto& r = recorded(credentials);
        EXPECT_EQ(r.builder, c.builder) << enumToString(c.type).toStdString();
        EXPECT_EQ(r.outputs.size(), 1u);
        if (c.type == WalletType::bitcoin || c.type == WalletType::dogecoin) {
            EXPECT_EQ(r.payjoinUri, std::optional<QString>(QStringLiteral("bitcoin:?pj=https://pj.test")));
        }
        if (c.type == WalletType::litecoin) {
            EXPECT_EQ(r.payjoinUri, std::nullopt) << "Litecoin never pays through payjoin";
        }
    }
    // With the setting off no endpoint goes to the engine.
    settings->usePayjoin.set(false);
    useWallet(WalletType::bitcoin);
    auto vm = make();
    reactive::runInAction([&] { vm->payjoinUri.set(QStringLiteral("bitcoin:?pj=https://pj.test")); });
    EXPECT_EQ(recorded(vm->_credentials()).payjoinUri, std::nullopt);
}

TEST_F(SendViewModelTest, AMissingPriorityFailsExceptWhereAChainHasNone) {
    useWallet(WalletType::bitcoin);
    auto vm = make();
    settings->setPriority(WalletType::bitcoin, nullptr); // after the fee view model repaired it
    try {
        vm->_credentials();
        ADD_FAILURE() << "no priority, no credentials";
    } catch (const BadWalletTypeException& error) {
        EXPECT_EQ(error.message(), "Priority is null for wallet type: WalletType.bitcoin");
    }
    auto bnb = useWallet(WalletType::bsc);
    bnb->chain = 56;
    auto bnbVm = make();
    EXPECT_EQ(recorded(bnbVm->_credentials()).builder, "createEVMTransactionCredentials");

    useWallet(WalletType::haven);
    auto havenVm = make();
    try {
        havenVm->_credentials();
        ADD_FAILURE();
    } catch (const BadWalletTypeException& error) {
        EXPECT_EQ(error.message(), "Unexpected wallet type: WalletType.haven for send");
    }
}

TEST_F(SendViewModelTest, BlinkProtectionGoesOnlyToChainsThatHaveIt) {
    settings->useBlinkProtection.set(true);
    for (const auto& [chain, expected] : {std::pair{1, true}, std::pair{8453, true}, std::pair{137, false}}) {
        auto wallet = useWallet(WalletType::ethereum);
        wallet->chain = chain;
        settings->setPriority(WalletType::ethereum, &EVMChainTransactionPriority::medium());
        auto vm = make();
        const auto credentials = vm->_credentials();
        EXPECT_EQ(recorded(credentials).useBlinkProtection, std::optional<bool>(expected)) << chain;
    }
}

// ---- paying a swap trade ----

// A swap service as the send sees it: only its description matters here.
class NamedProvider : public ExchangeProvider {
public:
    explicit NamedProvider(const ExchangeProviderDescription& description) : m_description(description) {}
    const ExchangeProviderDescription& description() const override { return m_description; }
    bool isEnabled() const override { return true; }
    bool supportsFixedRate() const override { return true; }
    bool supportsReceiveExtraId() const override { return true; }
    QCoro::Task<bool> checkIsAvailable() override { co_return true; }
    QCoro::Task<std::optional<Limits>> fetchLimits(CryptoCurrency::Ptr, CryptoCurrency::Ptr, bool) override {
        co_return std::nullopt;
    }
    QCoro::Task<double> fetchRate(CryptoCurrency::Ptr, CryptoCurrency::Ptr, double, bool, bool) override {
        co_return 0.0;
    }
    QCoro::Task<Trade> createTrade(TradeRequest, bool, bool) override {
        throw std::logic_error("the send never creates trades");
    }
    QCoro::Task<Trade> findTradeById(QString) override {
        throw std::logic_error("the send never looks up trades");
    }

private:
    const ExchangeProviderDescription& m_description;
};

const QString kDeposit = QStringLiteral("bc1qtradedeposit");

Trade depositTrade(const ExchangeProviderDescription& provider, const QString& amount, bool sendAll = false) {
    Trade t;
    t.id = QStringLiteral("trade-1");
    t.setProvider(provider);
    t.from = currency(cr::btc);
    t.to = currency(cr::xmr);
    t.amount = amount;
    t.inputAddress = kDeposit;
    t.isSendAll = sendAll;
    return t;
}

// What the trade agreed is what the built deposit pays: the deposit address, the currency and the amount
// (at most it for a send-all), and each service's own limits.
TEST_F(SendViewModelTest, ATradesDepositIsBuiltOnlyAsTheTradeWasAgreed) {
    const auto& changeNow = ExchangeProviderDescription::changeNow();
    const auto& near = ExchangeProviderDescription::nearIntents();
    const auto& thor = ExchangeProviderDescription::thorChain();
    struct Case {
        const char* what;
        Trade trade;
        QString payTo;
        QString typed; // "ALL": send-all
        qint64 built;  // satoshi the wallet's transaction pays
        int outputCount;
        bool taproot;
        QString failure; // empty: built and shown
    };
    Trade litecoinTrade = depositTrade(changeNow, "0.01");
    litecoinTrade.from = currency(cr::ltc);
    Trade addressless = depositTrade(changeNow, "0.01");
    addressless.inputAddress.reset();
    const Case cases[] = {
        {"as agreed", depositTrade(changeNow, "0.01"), kDeposit, "0.01", 1000000, 2, false, ""},
        {"amount with a comma", depositTrade(changeNow, "0,01"), kDeposit, "0.01", 1000000, 2, false, ""},
        {"no amount", depositTrade(changeNow, "0"), kDeposit, "0.01", 1000000, 2, false,
         "Trade amount must be greater than 0"},
        {"no number", depositTrade(changeNow, "lots"), kDeposit, "0.01", 1000000, 2, false,
         "Trade amount must be greater than 0"},
        {"another address", depositTrade(changeNow, "0.01"), "bc1qsomeoneelse", "0.01", 1000000, 2, false,
         "The transaction does not pay the trade's deposit address bc1qtradedeposit"},
        {"no deposit address", addressless, kDeposit, "0.01", 1000000, 2, false,
         "The trade has no deposit address"},
        {"another currency", litecoinTrade, kDeposit, "0.01", 1000000, 2, false,
         "The transaction sends BTC, the trade expects LTC"},
        {"less than agreed", depositTrade(changeNow, "0.01"), kDeposit, "0.01", 999999, 2, false,
         "The transaction pays 0.00999999, the trade expects 0.01"},
        {"more than agreed", depositTrade(changeNow, "0.01"), kDeposit, "0.01", 1000001, 2, false,
         "The transaction pays 0.01000001, the trade expects 0.01"},
        {"send-all below the amount", depositTrade(changeNow, "0.01", true), kDeposit, "ALL", 990000, 1,
         false, ""},
        {"send-all above the amount", depositTrade(changeNow, "0.01", true), kDeposit, "ALL", 1000001, 1,
         false, "The transaction pays 0.01000001, the trade expects 0.01"},
        {"NEAR send-all exact", depositTrade(near, "0.0099", true), kDeposit, "ALL", 990000, 1, false, ""},
        {"NEAR send-all below", depositTrade(near, "0.01", true), kDeposit, "ALL", 990000, 1, false,
         "Transaction amount 0.0099 does not match expected trade amount 0.01"},
        {"NEAR whole number", depositTrade(near, "1", true), kDeposit, "ALL", 50000000, 1, false,
         "Transaction amount 0.5 does not match expected trade amount 1.0"},
        {"THORChain ten outputs", depositTrade(thor, "0.01"), kDeposit, "0.01", 1000000, 10, false, ""},
        {"THORChain eleven outputs", depositTrade(thor, "0.01"), kDeposit, "0.01", 1000000, 11, false,
         "THORChain does not support more than 10 outputs"},
        {"THORChain Taproot", depositTrade(thor, "0.01"), kDeposit, "0.01", 1000000, 2, true,
         "THORChain does not support Taproot addresses"},
        {"Taproot elsewhere", depositTrade(changeNow, "0.01"), kDeposit, "0.01", 1000000, 2, true, ""},
        {"Jupiter from Bitcoin", depositTrade(ExchangeProviderDescription::jupiter(), "0.01"), kDeposit,
         "0.01", 1000000, 2, false, "Failed to process Jupiter swap: the trade carries no swap transaction"},
    };
    auto wallet = useWallet(WalletType::bitcoin);
    auto vm = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto provider = std::make_shared<NamedProvider>(c.trade.provider());
        vm->clearOutputs();
        reactive::runInAction([&] { vm->outputs[0]->address.set(c.payTo); });
        if (c.typed == QStringLiteral("ALL"))
            vm->outputs[0]->setSendAll(QStringLiteral("1.5"));
        else
            vm->outputs[0]->setCryptoAmount(c.typed);
        wallet->builtAmount = c.built;
        wallet->builtOutputs = c.outputCount;
        wallet->builtTaproot = c.taproot;
        const int builds = wallet->builds;
        const auto built = runTask(vm->createTransaction(provider, c.trade));
        ASSERT_TRUE(vm->trade);
        EXPECT_EQ(vm->trade->amount, c.trade.amount);
        EXPECT_EQ(vm->provider, provider);
        if (c.failure.isEmpty()) {
            EXPECT_NE(built, nullptr);
            EXPECT_EQ(vm->state.get(), ExecutionState::success());
            EXPECT_EQ(vm->pendingTransaction.get(), built);
            continue;
        }
        EXPECT_EQ(built, nullptr);
        EXPECT_EQ(vm->state.get(), ExecutionState::failure(c.failure));
        EXPECT_EQ(vm->pendingTransaction.get(), nullptr) << "a refused deposit leaves nothing to commit";
        EXPECT_THROW(runTask(vm->commitTransaction()), TransactionGenerationException);
        // What the trade alone refuses is refused before the wallet signs anything.
        const bool afterBuild = c.failure.startsWith(QStringLiteral("The transaction pays")) ||
                                c.failure.startsWith(QStringLiteral("Transaction amount")) ||
                                c.failure.startsWith(QStringLiteral("THORChain"));
        EXPECT_EQ(wallet->builds, builds + (afterBuild ? 1 : 0));
    }
    for (const auto& made : wallet->made) {
        EXPECT_EQ(made->commits, 0);
    }

    // A plain send afterwards forgets the trade.
    vm->clearOutputs();
    pay(*vm, QStringLiteral("bc1qpayee"), QStringLiteral("0.01"));
    wallet->builtAmount.reset();
    ASSERT_NE(runTask(vm->createTransaction()), nullptr);
    EXPECT_FALSE(vm->trade);
    EXPECT_EQ(vm->provider, nullptr);
}

TEST_F(SendViewModelTest, ALitecoinSwapNeverSpendsMwebCoins) {
    useWallet(WalletType::litecoin);
    auto vm = make(UnspentCoinType::any);
    const auto provider = std::make_shared<NamedProvider>(ExchangeProviderDescription::changeNow());
    EXPECT_EQ(recorded(vm->_credentials()).coinType, std::optional<UnspentCoinType>(UnspentCoinType::any));
    EXPECT_EQ(recorded(vm->_credentials(provider)).coinType,
              std::optional<UnspentCoinType>(UnspentCoinType::nonMweb));
    reactive::runInAction([&] { vm->coinTypeToSpendFrom.set(UnspentCoinType::mweb); });
    EXPECT_EQ(recorded(vm->_credentials(provider)).coinType,
              std::optional<UnspentCoinType>(UnspentCoinType::nonMweb));
}

// ---- building: tickets ----

TEST_F(SendViewModelTest, OnlyTheNewestOfTwoQuickBuildsIsShown) {
    auto wallet = useWallet(WalletType::bitcoin);
    auto vm = make();
    pay(*vm, QStringLiteral("bc1qpayee"), QStringLiteral("0.01"));
    wallet->gate.shut();
    auto first = vm->createTransaction();
    auto second = vm->createTransaction();
    EXPECT_TRUE(vm->state.get().isExecuting());
    ASSERT_EQ(wallet->gate.waiting(), 2u);
    wallet->gate.releaseOne(); // the first finishes after the second started
    EXPECT_TRUE(first.isReady());
    EXPECT_EQ(vm->pendingTransaction.get(), nullptr) << "a superseded result is dropped";
    EXPECT_TRUE(vm->state.get().isExecuting());
    wallet->gate.open();
    EXPECT_EQ(runTask(std::move(first)), nullptr);
    const auto shown = runTask(std::move(second));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->id(), "tx2");
    EXPECT_EQ(vm->pendingTransaction.get(), shown);
    EXPECT_EQ(vm->state.get(), ExecutionState::success());
}

TEST_F(SendViewModelTest, ADismissalDuringABuildDropsItsResultAndNothingIsLeftToCommit) {
    auto wallet = useWallet(WalletType::bitcoin);
    auto vm = make();
    pay(*vm, QStringLiteral("bc1qpayee"), QStringLiteral("0.01"));
    wallet->gate.shut();
    auto build = vm->createTransaction();
    runTask(vm->dismissTransaction());
    wallet->gate.open();
    EXPECT_EQ(runTask(std::move(build)), nullptr);
    EXPECT_EQ(vm->state.get(), ExecutionState::initialState());
    EXPECT_EQ(vm->pendingTransaction.get(), nullptr);
    EXPECT_THROW(runTask(vm->commitTransaction()), TransactionGenerationException);

    // A built transaction that was dismissed is not broadcast by a later commit.
    runTask(vm->createTransaction());
    ASSERT_NE(vm->pendingTransaction.get(), nullptr);
    runTask(vm->dismissTransaction());
    EXPECT_THROW(runTask(vm->commitTransaction()), TransactionGenerationException);
    for (const auto& made : wallet->made)
        EXPECT_EQ(made->commits, 0);
}

TEST_F(SendViewModelTest, AFailedBuildLeavesNothingToCommit) {
    auto wallet = useWallet(WalletType::bitcoin);
    auto vm = make();
    EXPECT_EQ(runTask(vm->createTransaction()), nullptr);
    EXPECT_EQ(vm->state.get(), ExecutionState::failure(QStringLiteral("Amount must be greater than 0")));

    pay(*vm, QStringLiteral("bc1qpayee"), QStringLiteral("0.01"));
    ASSERT_NE(runTask(vm->createTransaction()), nullptr);
    const auto first = wallet->made.back();
    wallet->buildFailure = std::make_exception_ptr(TransactionNoInputsException(QStringLiteral("no inputs")));
    EXPECT_EQ(runTask(vm->createTransaction()), nullptr);
    EXPECT_EQ(vm->state.get().text, "Not enough inputs available. Please select more under Coin Control");
    EXPECT_EQ(vm->pendingTransaction.get(), nullptr);
    EXPECT_THROW(runTask(vm->commitTransaction()), TransactionGenerationException);
    EXPECT_EQ(first->commits, 0) << "the older build is never broadcast";

    // Send-all with an amount of 0 builds.
    wallet->buildFailure = nullptr;
    vm->outputs[0]->setSendAll(QStringLiteral("1.5"));
    reactive::runInAction([&] { vm->outputs[0]->cryptoAmount.set(QString()); });
    EXPECT_NE(runTask(vm->createTransaction()), nullptr);
}

TEST_F(SendViewModelTest, ASilentPaymentBuildWritesTheStealthAddresses) {
    useWallet(WalletType::bitcoin);
    test::bitcoinDouble()->stealthAddresses = QStringList{QStringLiteral("bc1pstealthone")};
    auto vm = make();
    pay(*vm, QStringLiteral("sp1") + QString(113, QLatin1Char('q')), QStringLiteral("0.01"));
    ASSERT_NE(runTask(vm->createTransaction()), nullptr);
    test::bitcoinDouble()->stealthAddresses.reset();
    EXPECT_EQ(vm->outputs[0]->stealthAddress.get(), std::optional<QString>(QStringLiteral("bc1pstealthone")));
}

TEST_F(SendViewModelTest, AMoneroLedgerShowsItsSigningStepAndOtherDevicesWait) {
    useWallet(WalletType::monero, QStringLiteral("Ledger"), HardwareWalletType::ledger);
    auto vm = make();
    pay(*vm, QStringLiteral("4xmr"), QStringLiteral("0.5"));
    auto wallet = std::static_pointer_cast<ScriptedWallet>(appStore->wallet.get());
    wallet->gate.shut();
    auto build = vm->createTransaction();
    EXPECT_EQ(vm->state.get(), ExecutionState::executing());
    ledgerInstruction = QStringLiteral("INS_PREFIX_HASH");
    clock.advance(1s);
    EXPECT_EQ(vm->state.get(), ExecutionState::executing());
    ledgerInstruction = QStringLiteral("INS_CLSAG");
    clock.advance(1s);
    EXPECT_EQ(vm->state.get(), ExecutionState::deviceSigningResponse());
    EXPECT_TRUE(vm->state.get().isExecuting());
    EXPECT_EQ(clock.pendingCount(), 0u) << "the timer stopped itself";
    wallet->gate.open();
    runTask(std::move(build));
    EXPECT_EQ(vm->state.get(), ExecutionState::success());

    useWallet(WalletType::bitcoin, QStringLiteral("Trezor"), HardwareWalletType::trezor);
    auto device = make();
    pay(*device, QStringLiteral("bc1qpayee"), QStringLiteral("0.01"));
    auto trezor = std::static_pointer_cast<ScriptedWallet>(appStore->wallet.get());
    trezor->gate.shut();
    auto waiting = device->createTransaction();
    EXPECT_EQ(device->state.get(), ExecutionState::awaitingDeviceResponse());
    trezor->gate.open();
    runTask(std::move(waiting));
}

// ---- committing ----

TEST_F(SendViewModelTest, ACommitStoresTheNoteAndTheSyncHintAndRefreshesLater) {
    auto wallet = useWallet(WalletType::bitcoin, QStringLiteral("Savings"));
    settings->shouldSaveRecipientAddress.set(true);
    auto vm = make();
    vm->addOutput();
    pay(*vm, QStringLiteral(" bc1qfirst "), QStringLiteral("0.01"), 0);
    pay(*vm, QStringLiteral("bc1qsecond"), QStringLiteral("0.02"), 1);
    reactive::runInAction([&] {
        vm->outputs[0]->note.set(QStringLiteral("rent"));
        vm->outputs[1]->note.set(QStringLiteral("tip"));
    });
    ASSERT_NE(runTask(vm->createTransaction()), nullptr);
    runTask(vm->commitTransaction());
    EXPECT_EQ(vm->state.get(), ExecutionState::committed());
    EXPECT_EQ(wallet->made.back()->commits, 1);

    const auto stored =
        findTransactionDescription(*descriptions, QStringLiteral("tx1"), QStringLiteral("own-address"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->record.id, "tx1_own-address");
    EXPECT_EQ(stored->record.transactionNote, std::optional<QString>(QStringLiteral("rent\ntip")));
    EXPECT_EQ(stored->record.recipientAddress,
              std::optional<QString>(QStringLiteral("bc1qfirst\n\nbc1qsecond")));
    EXPECT_EQ(stored->record.transactionKey, std::nullopt);
    EXPECT_EQ(harness.prefs->getString(PreferencesKey::backgroundSyncLastTrigger(QStringLiteral("Savings"))),
              std::optional<QString>(QStringLiteral("2026-12-19T10:01:00.000")));

    EXPECT_EQ(wallet->balanceUpdates, 0);
    clock.advance(4s);
    EXPECT_EQ(wallet->balanceUpdates, 1);
    EXPECT_EQ(wallet->historyUpdates, 1);
    // A second commit of the same transaction is refused.
    EXPECT_THROW(runTask(vm->commitTransaction()), TransactionGenerationException);
}

TEST_F(SendViewModelTest, ErrorsAfterTheBroadcastNeverMakeTheSendLookFailed) {
    auto wallet = useWallet(WalletType::bitcoin);
    wallet->refreshFailure = true;
    auto vm = make();
    pay(*vm, QStringLiteral("bc1qpayee"), QStringLiteral("0.01"));
    ASSERT_NE(runTask(vm->createTransaction()), nullptr);
    runTask(vm->commitTransaction());
    clock.advance(4s);
    EXPECT_EQ(wallet->balanceUpdates, 1);
    EXPECT_EQ(vm->state.get(), ExecutionState::committed());
}

TEST_F(SendViewModelTest, EachNoteStaysWithItsOwnTransactionWhenASecondSendFollowsQuickly) {
    auto wallet = useWallet(WalletType::bitcoin);
    settings->shouldSaveRecipientAddress.set(false);
    auto vm = make();
    pay(*vm, QStringLiteral("bc1qone"), QStringLiteral("0.01"));
    reactive::runInAction([&] { vm->outputs[0]->note.set(QStringLiteral("first")); });
    runTask(vm->createTransaction());
    runTask(vm->commitTransaction());
    clock.advance(1s); // the first send's follow-ups have not run yet
    pay(*vm, QStringLiteral("bc1qtwo"), QStringLiteral("0.02"));
    reactive::runInAction([&] { vm->outputs[0]->note.set(QStringLiteral("second")); });
    runTask(vm->createTransaction());
    runTask(vm->commitTransaction());
    clock.advance(4s);

    const auto first =
        findTransactionDescription(*descriptions, QStringLiteral("tx1"), QStringLiteral("own-address"));
    const auto second =
        findTransactionDescription(*descriptions, QStringLiteral("tx2"), QStringLiteral("own-address"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->record.transactionNote, std::optional<QString>(QStringLiteral("first")));
    EXPECT_EQ(second->record.transactionNote, std::optional<QString>(QStringLiteral("second")));
    EXPECT_EQ(first->record.recipientAddress, std::nullopt)
        << "recipients are kept only when the setting says so";
    EXPECT_EQ(wallet->balanceUpdates, 2);
}

TEST_F(SendViewModelTest, TheMoneroKeyIsTheOneOfTheSentTransaction) {
    auto wallet = useWallet(WalletType::monero);
    auto vm = make();
    pay(*vm, QStringLiteral("4xmr"), QStringLiteral("0.5"));
    const auto record = [](const QString& id, const QString& key) {
        auto info = std::make_shared<TransactionInfo>();
        info->setId(id);
        info->additionalInfo().insert(QStringLiteral("key"), key);
        return info;
    };
    // Its record is not the last one the engine lists.
    wallet->fetched = {record(QStringLiteral("tx1_0"), QStringLiteral("key-of-tx1")),
                       record(QStringLiteral("other_0"), QStringLiteral("key-of-other"))};
    runTask(vm->createTransaction());
    runTask(vm->commitTransaction());
    EXPECT_FALSE(
        findTransactionDescription(*descriptions, QStringLiteral("tx1"), QStringLiteral("own-address")))
        << "the engine files the transaction a moment later";
    clock.advance(450ms);
    const auto stored =
        findTransactionDescription(*descriptions, QStringLiteral("tx1"), QStringLiteral("own-address"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->record.transactionKey, std::optional<QString>(QStringLiteral("key-of-tx1")));
}

TEST_F(SendViewModelTest, ARefusedCommitEndsInItsTextAndStoresNothing) {
    auto wallet = useWallet(WalletType::bitcoin);
    auto vm = make();
    pay(*vm, QStringLiteral("bc1qpayee"), QStringLiteral("0.01"));
    runTask(vm->createTransaction());
    wallet->made.back()->commitFailure =
        std::make_exception_ptr(TransactionCommitFailed(QStringLiteral("no peers replied")));
    runTask(vm->commitTransaction());
    EXPECT_EQ(vm->state.get(), ExecutionState::failure(QStringLiteral(
                                   "Transaction failed to broadcast, please try again in a second")));
    EXPECT_EQ(descriptions->size(), 0u);
    EXPECT_FALSE(harness.prefs->getString(PreferencesKey::backgroundSyncLastTrigger(QStringLiteral("Main"))));
    clock.advance(5s);
    EXPECT_EQ(wallet->balanceUpdates, 0);
}

TEST_F(SendViewModelTest, AnAirGappedCommitGoesThroughTheAnimatedCodes) {
    QMap<QString, QString> shown;
    bool signedResult = false;
    animatedQr = [&](QMap<QString, QString> payloads) -> QCoro::Task<bool> {
        shown = payloads;
        co_return signedResult;
    };
    auto wallet = useWallet(WalletType::bitcoin);
    auto vm = make();
    pay(*vm, QStringLiteral("bc1qpayee"), QStringLiteral("0.01"));
    runTask(vm->createTransaction());
    wallet->made.back()->airGapped = true;
    runTask(vm->commitTransaction());
    EXPECT_EQ(shown.value(QStringLiteral("Pastelle bcur")), "ur:psbt/tx1");
    EXPECT_EQ(vm->state.get(), ExecutionState::failure(QStringLiteral("Canceled by user")));
    EXPECT_EQ(wallet->made.back()->commits, 0);

    signedResult = true;
    runTask(vm->createTransaction());
    wallet->made.back()->airGapped = true;
    runTask(vm->commitTransaction());
    EXPECT_EQ(vm->state.get(), ExecutionState::committed());
}

TEST_F(SendViewModelTest, ACostBeyondTheFeeIsNoticedOnlyWhileItsTransactionIsPending) {
    auto wallet = useWallet(WalletType::solana);
    auto vm = make();
    EXPECT_EQ(vm->pendingTransactionAdditionalCostNotice(), std::nullopt) << "nothing built yet";
    pay(*vm, QStringLiteral("9xQeWvG816bUx9EPjHmaT23yvVM2ZWbrrpZb9PusVFin"), QStringLiteral("0.01"));
    runTask(vm->createTransaction());
    ASSERT_NE(vm->pendingTransaction.get(), nullptr);
    EXPECT_EQ(vm->pendingTransactionAdditionalCostNotice(), std::nullopt) << "the recipient's account exists";

    wallet->builtExtraCost = Money(2039280, wallet->currency()); // a token account's rent, in lamports
    runTask(vm->createTransaction());
    EXPECT_EQ(vm->pendingTransactionAdditionalCostNotice().value_or(QString()),
              "An extra 0.00203928 SOL is needed to create a token account for the recipient, because they do not "
              "have one yet.");

    runTask(vm->dismissTransaction());
    EXPECT_EQ(vm->pendingTransactionAdditionalCostNotice(), std::nullopt) << "a dismissed transfer costs nothing";
}

// ---- fee bumps ----

TEST_F(SendViewModelTest, AFeeBumpAsksBeforeTakingTheFeeFromTheOutput) {
    auto wallet = useWallet(WalletType::bitcoin);
    auto vm = make();
    auto* double_ = test::bitcoinDouble();
    auto sent = std::make_shared<TransactionInfo>();
    sent->setId(QStringLiteral("sent-1"));
    sent->setOutputAddresses(QStringList{QStringLiteral("bc1qpaid"), QStringLiteral("bc1qchange")});
    double_->replacement = std::make_shared<test::ScriptedPending>(
        QStringLiteral("bumped"), Money(1000, wallet->currency()), Money(900, wallet->currency()));
    double_->changeSufficient = true;
    runTask(vm->replaceByFee(sent, QStringLiteral("900")));
    EXPECT_EQ(vm->state.get(), ExecutionState::success());
    EXPECT_EQ(vm->pendingTransaction.get(), double_->replacement);
    EXPECT_EQ(vm->outputs[0]->address.get(), "bc1qpaid");
    EXPECT_EQ(double_->replaceRequests.last(), "sent-1 900");

    double_->changeSufficient = false;
    runTask(vm->replaceByFee(sent, QStringLiteral("1200")));
    ASSERT_EQ(vm->state.get().kind, ExecutionState::Kind::awaitingConfirmation);
    EXPECT_EQ(vm->state.get().title, "Confirm Fee Deduction");
    EXPECT_EQ(vm->state.get().text, "Do you agree to deduct the fee from the output?");
    vm->state.get().actions->cancel();
    EXPECT_EQ(vm->state.get(), ExecutionState::failure(QStringLiteral("Insufficient change for fee")));

    runTask(vm->replaceByFee(sent, QStringLiteral("1200")));
    vm->state.get().actions->confirm();
    EXPECT_EQ(vm->state.get(), ExecutionState::success());
    EXPECT_EQ(double_->replaceRequests.last(), "sent-1 1200");
    runTask(vm->commitTransaction());
    EXPECT_EQ(vm->state.get(), ExecutionState::committed());

    double_->changeSufficient = true;
    double_->replaceFailure = QStringLiteral("The transaction is already confirmed");
    runTask(vm->replaceByFee(sent, QStringLiteral("1500")));
    double_->replaceFailure.reset();
    double_->replacement.reset();
    EXPECT_EQ(vm->state.get(),
              ExecutionState::failure(QStringLiteral("The transaction is already confirmed")))
        << "shown untranslated";
}

// ---- error texts ----

TEST_F(SendViewModelTest, ErrorsAreTranslatedByFamily) {
    useWallet(WalletType::bitcoin);
    auto vm = make();
    reactive::runInAction([&] { fiat->prices.set(currency(cr::bnb), 300.0); });
    const auto text = [&](std::exception_ptr error, WalletType type, int raw = cr::btc) {
        return vm->translateErrorMessage(std::move(error), type, currency(raw));
    };
    const auto plain = [](const char* message) {
        return std::make_exception_ptr(std::runtime_error(message));
    };
    const QString support = QStringLiteral("Transaction commit failed. Please contact support.\n") +
                            ExceptionHandler::supportMailbox();

    struct Case {
        std::exception_ptr error;
        WalletType type;
        int raw;
        QString expected;
    };
    const Case cases[] = {
        {plain("Program failed: insufficient lamports 10, need 1000"), WalletType::solana, cr::sol,
         "You do not have enough SOL to cover the transaction and its transaction fee. You need at least "
         "0.000006 "
         "SOL. Kindly add more SOL to your wallet or reduce the SOL amount you're sending"},
        {plain("insufficient lamports"), WalletType::solana, cr::sol,
         "You do not have enough SOL to cover the transaction and its transaction fee. Kindly add more SOL "
         "to your "
         "wallet or reduce the SOL amount you're sending."},
        {plain("Transaction simulation failed: insufficient funds for rent { account_index: 0 }"),
         WalletType::solana, cr::sol,
         "You do not have enough SOL to cover the transaction fee and rent for the account. Kindly add more "
         "SOL to "
         "your wallet or reduce the SOL amount you're sending"},
        {plain("Transaction simulation failed: insufficient funds for rent { account_index: 2 }"),
         WalletType::solana, cr::sol,
         "The receiver's account does not have enough SOL to cover the rent. Please ask the receiver to add "
         "more SOL "
         "to their account."},
        {plain("Transaction simulation failed: insufficient funds for rent"), WalletType::solana, cr::sol,
         "Transaction simulation failed: insufficient funds for rent"},
        {std::make_exception_ptr(TransactionCommitFailedBIP68Final()), WalletType::bitcoin, cr::btc,
         "Transaction rejected because you are trying to spend funds that have relative time lock, please "
         "wait and "
         "try again later, or disable the locked funds from coin control"},
        {std::make_exception_ptr(TransactionWrongBalanceException(currency(cr::btc))), WalletType::bitcoin,
         cr::btc, "You do not have enough BTC to send this amount."},
        {std::make_exception_ptr(TransactionWrongBalanceException(currency(cr::btc), BigInt(2500))),
         WalletType::bitcoin, cr::btc, "You do not have enough BTC to send the total amount of 2500"},
        {std::make_exception_ptr(TransactionCommitFailedDustChange()), WalletType::bitcoin, cr::btc,
         "Transaction rejected by network rules, low change amount (dust). Try sending ALL or reducing the "
         "amount."},
        {std::make_exception_ptr(TransactionCommitFailedLessThanMin()), WalletType::dogecoin, cr::doge,
         "Selected Fee is less than the minimum, please increase the fees to be able to send the "
         "transaction"},
        {std::make_exception_ptr(TransactionCommitFailed(QStringLiteral("peer said: no peers replied"))),
         WalletType::bitcoin, cr::btc, "Transaction failed to broadcast, please try again in a second"},
        {std::make_exception_ptr(TransactionCommitFailed(QStringLiteral("bad-txns-inputs-missingorspent"))),
         WalletType::litecoin, cr::ltc, support + QStringLiteral("\n\nbad-txns-inputs-missingorspent")},
        {std::make_exception_ptr(TransactionCommitFailed()), WalletType::bitcoin, cr::btc, support},
        {plain("insufficient funds for fee"), WalletType::bitcoin, cr::btc,
         "Insufficient funds to successfully execute transaction."},
        {plain("insufficient funds for fee"), WalletType::litecoin, cr::ltc, "insufficient funds for fee"},
        {plain("balance is not sufficient"), WalletType::tron, cr::trx,
         "You do not have enough TRX to make a transaction with the current blockchain network conditions. "
         "You "
         "need more TRX to pay blockchain network fees, even if you are sending a different asset."},
        {plain("Transaction expired"), WalletType::tron, cr::trx,
         "An error occurred while processing the transaction. Please retry the transaction."},
        {plain("gas required exceeds allowance (21000)"), WalletType::ethereum, cr::eth,
         "Gas required by transaction exceeds allowance."},
        {plain("insufficient funds"), WalletType::ethereum, cr::eth,
         "Insufficient funds to successfully execute transaction."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.error, c.type, c.raw), c.expected) << c.expected.toStdString();

    // The detailed EVM text names the chain's coin: BNB on BNB Smart Chain, ETH on Base.
    const char* detailed = "insufficient funds for gas * price + value: balance 1000000000000000000, tx cost "
                           "1500000000000000000, overshot 500000000000000000";
    const QString onBnb = text(plain(detailed), WalletType::bsc, cr::bnb);
    EXPECT_TRUE(onBnb.contains(QStringLiteral("Balance: 1 BNB (300.00 USD)"))) << onBnb.toStdString();
    EXPECT_TRUE(onBnb.contains(QStringLiteral("Overshot: 0.5 BNB"))) << onBnb.toStdString();
    const QString onBase = text(plain(detailed), WalletType::base, cr::baseth);
    EXPECT_TRUE(onBase.contains(QStringLiteral("Transaction Cost: 1.5 ETH"))) << onBase.toStdString();
}

} // namespace
} // namespace qv
