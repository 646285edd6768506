#include "web3/bridge_details_view_model.h"
#include "web3/bridge_history_view_model.h"
#include "web3/bridge_view_model.h"
#include "web3/web3_registrations.h"

#include "app_core/authentication_store.h"
#include "app_core/registry_setup.h"
#include "core/app_database.h"
#include "core/erc20_token.h"
#include "core/state_error.h"
#include "core_services/service_registry.h"
#include "settings/fiat_currency.h"
#include "wallets/evm/usdt0/usdt0_config.h"

#include "app_directory_scope.h"
#include "qstring_printer.h"
#include "settings_test_support.h"
#include "wallet_connect_proxies.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <coroutine>
#include <deque>
#include <set>

namespace qv {
namespace {

using evmchain::USDT0Config;
using namespace std::chrono_literals;

const QString kRecipient = QStringLiteral("0x3535353535353535353535353535353535353535");
// A signed transfer as raw hex.
const QString kRaw = QStringLiteral(
    "0xf86c0a8502540be400825208943535353535353535353535353535353535353535880de0b6b3a76400008025a0");

// A signed transfer that notes its broadcast; its hash stands for the node's hash of the raw bytes.
class SignedTransfer : public PendingTransaction {
public:
    SignedTransfer(QString raw, std::vector<QString>* broadcasts) : m_raw(std::move(raw)), m_broadcasts(broadcasts) {}
    QString id() const override { return {}; }
    Money amount() const override { return Money::zero(CryptoCurrency::deserialize(currency_raw::eth)); }
    Money fee() const override { return amount(); }
    QString amountFormatted() const override { return {}; }
    QString hex() const override { return m_raw; }
    QCoro::Task<void> commit() override {
        m_broadcasts->push_back(m_raw);
        co_return;
    }
    bool shouldCommitUR() const override { return false; }
    QCoro::Task<QMap<QString, QString>> commitUR() override { co_return QMap<QString, QString>{}; }
    std::optional<QString> evmTxHashFromRawHex() const override {
        return QStringLiteral("0x") + QString::number(qHash(m_raw), 16).rightJustified(64, QLatin1Char('0'));
    }

private:
    QString m_raw;
    std::vector<QString>* m_broadcasts;
};

// An EVM wallet of a name on a selected chain, at one address.
class ChainWallet : public test::StubWallet {
public:
    ChainWallet(const QString& name, WalletType type, std::optional<int> chain)
        : StubWallet(test::walletInfoFor(name, type), nullptr, type, std::nullopt), selectedChain(chain),
          m_book(walletInfo(), QStringLiteral("0x52908400098527886e0f7030069857d2e4169ee7")) {}
    std::optional<int> selectedChain;
    WalletAddresses& walletAddresses() override { return m_book; }

private:
    test::OneAddressBook m_book;
};

// The registry's chains, and USDT0 answers, receipts and sends as the test scripts them.
class BridgeEvm : public test::RegistryEvmProxy {
public:
    std::optional<int> getSelectedChainId(WalletBase& wallet) override {
        auto* chain = dynamic_cast<ChainWallet*>(&wallet);
        return chain ? chain->selectedChain : std::nullopt;
    }
    QList<ChainInfo> getAllChains() override { return m_real.getAllChains(); }
    std::optional<WalletType> getWalletTypeByChainId(int id) override {
        return m_real.getWalletTypeByChainId(id);
    }
    std::optional<QString> getExplorerUrlForChainId(int id) override {
        if (noExplorer.count(id))
            return std::nullopt;
        return m_real.getExplorerUrlForChainId(id);
    }
    bool isUSDT0Token(WalletBase& wallet, const CryptoCurrency& currency) override {
        const std::optional<int> chain = getSelectedChainId(wallet);
        return chain && USDT0Config::isUSDT0Token(currency, *chain);
    }
    QList<ChainInfo> getUSDT0DestinationChains(WalletBase& wallet) override {
        QList<ChainInfo> out;
        const std::optional<int> chain = getSelectedChainId(wallet);
        for (const ChainInfo& info : m_real.getAllChains()) {
            if (chain && info.chainId != *chain && USDT0Config::chainIds().contains(info.chainId))
                out.append(info);
        }
        return out;
    }
    QCoro::Task<BridgeQuote> quoteUSDT0Transfer(WalletBase&, BigInt amount, int, QString, int) override {
        quoted.push_back(amount);
        if (quoteFailure)
            throw std::runtime_error(quoteFailure->toStdString());
        co_return BridgeQuote{BigInt("1000000000000000"), BigInt(0)};
    }
    struct Sent {
        BigInt amount;
        int destination;
        QString recipient;
        int source;
        bool blink;
    };
    QCoro::Task<std::shared_ptr<PendingTransaction>> executeUSDT0Transfer(WalletBase&, BigInt amount,
                                                                          int destination,
                                                                          const TransactionPriority*,
                                                                          BridgeQuote, QString recipient,
                                                                          int source,
                                                                          std::shared_ptr<const Erc20Token>,
                                                                          bool blink) override {
        sent.push_back({amount, destination, recipient, source, blink});
        // Each send its own signed bytes, so its own hash.
        co_return std::make_shared<SignedTransfer>(
            kRaw + QStringLiteral("%1").arg(sent.size(), 2, 16, QLatin1Char('0')), broadcasts);
    }
    // Where the signed transfers note their broadcasts.
    std::vector<QString>* broadcasts = nullptr;
    // While set, a receipt check waits until release() gives it its answer.
    struct Gate {
        std::coroutine_handle<> waiting;
        std::optional<bool> answer;
    };
    // Copied freely by the task's promise: the state stays in the gate.
    struct GateAwait {
        std::shared_ptr<Gate> gate;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> handle) const { gate->waiting = handle; }
        std::optional<bool> await_resume() const { return gate->answer; }
    };
    bool holdReceipts = false;
    std::shared_ptr<Gate> held;
    void release(std::optional<bool> answer) {
        auto gate = std::exchange(held, nullptr);
        gate->answer = answer;
        gate->waiting.resume();
    }
    // The answers of the receipt checks in turn; none once they run out.
    QCoro::Task<std::optional<bool>> getTransactionReceipt(WalletBase&, QString hash) override {
        receiptChecks.push_back(hash);
        if (holdReceipts) {
            held = std::make_shared<Gate>();
            const std::shared_ptr<Gate> gate = held;
            GateAwait untilReleased{gate};
            const std::optional<bool> answer = co_await untilReleased;
            co_return answer;
        }
        if (receipts.empty())
            co_return std::nullopt;
        const std::optional<bool> next = receipts.front();
        receipts.pop_front();
        co_return next;
    }

    std::deque<std::optional<bool>> receipts;
    std::vector<QString> receiptChecks;
    std::vector<BigInt> quoted;
    std::optional<QString> quoteFailure;
    std::vector<Sent> sent;
    std::set<int> noExplorer;

private:
    QVEVM m_real;
};

std::shared_ptr<const Erc20Token> usdt0(int chainId, const QString& title = QStringLiteral("USDT0")) {
    Erc20Token::Args args;
    args.contractAddress = *USDT0Config::getUsdt0TokenAddress(chainId);
    args.decimal = 6;
    args.name = QStringLiteral("USD₮0");
    args.symbol = title;
    return std::make_shared<Erc20Token>(args);
}

BridgeTransfer stored(const QString& id, const QString& wallet, const QString& status,
                      qint64 createdAt = 1000) {
    BridgeTransfer t;
    t.id = id;
    t.walletId = wallet;
    t.sourceChainId = 137;
    t.destinationChainId = 42161;
    t.tokenSymbol = QStringLiteral("USDT0");
    t.tokenContract = *USDT0Config::getUsdt0TokenAddress(137);
    t.amount = QStringLiteral("1,5");
    t.recipientAddress = kRecipient;
    t.sourceTxHash = QStringLiteral("0x") + QString(64, u'b');
    t.status = status;
    t.createdAt = QDateTime::fromMSecsSinceEpoch(createdAt);
    return t;
}

class BridgeViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::nameAppDirectory(dir.path()));
        initDb();
        settings = std::shared_ptr<SettingsStore>(harness.load());
        appStore = std::make_shared<AppStore>(std::make_shared<AuthenticationStore>(), settings, nullptr);
        reactive::runInAction([&] { settings->fiatCurrency = &FiatCurrency::usd(); });
        store = std::make_shared<BridgeTransfersStore>();
        useWallet(QStringLiteral("Main"), WalletType::polygon, 137);
    }
    void TearDown() override {
        if (isAppDatabaseOpen())
            closeAppDatabase();
        test::leaveAppDirectory();
    }

    std::shared_ptr<ChainWallet> useWallet(const QString& name, WalletType type, std::optional<int> chain,
                                           const BigInt& tokens = BigInt(10000000)) {
        auto made = std::make_shared<ChainWallet>(name, type, chain);
        if (chain && USDT0Config::getUsdt0TokenAddress(*chain))
            made->setBalance(usdt0(*chain), std::make_shared<Balance>(Money(tokens, usdt0(*chain)),
                                                                      Money::zero(usdt0(*chain))));
        reactive::runInAction([&] { appStore->wallet.set(made); });
        return made;
    }
    std::shared_ptr<BridgeViewModel> make() {
        BridgeViewModelCollaborators c;
        c.appStore = appStore;
        c.transfersStore = store;
        c.fiatConversionStore = fiat;
        c.settingsStore = settings;
        c.evm = &evm;
        c.messageStatus = [this](QString hash) -> QCoro::Task<std::optional<LayerZeroMessageStatus>> {
            scanned.push_back(hash);
            std::optional<LayerZeroMessageStatus> next;
            if (!scanAnswers.empty()) {
                next = scanAnswers.front();
                scanAnswers.pop_front();
            }
            co_return next;
        };
        evm.broadcasts = &broadcasts;
        c.scheduler = &clock;
        c.clock = [this] { return clock.now(); };
        return std::make_shared<BridgeViewModel>(std::move(c));
    }
    // A form filled for a send of `typed` from Polygon to Arbitrum.
    void fill(BridgeViewModel& vm, const QString& typed = QStringLiteral("1,5")) {
        vm.applyInitialBridgeToken(usdt0(137));
        vm.setAmount(typed);
        vm.setDestinationChain(42161);
        vm.setRecipientAddress(QStringLiteral("  ") + kRecipient + QStringLiteral(" "), std::nullopt);
    }
    BridgeTransfer row(const QString& id) {
        for (const BridgeTransfer& t : store->bridgeTransfers.values())
            if (t.id == id)
                return t;
        ADD_FAILURE() << "no row " << id.toStdString();
        return {};
    }
    static LayerZeroMessageStatus message(std::optional<QString> name, std::optional<QString> text,
                                          std::optional<QString> destination = std::nullopt) {
        LayerZeroMessageStatus m;
        m.status = LayerZeroStatus{std::move(name), std::move(text)};
        if (destination)
            m.destination = LayerZeroDestination{destination, {}, {}, {}};
        return m;
    }
    // The id of a transfer sent now through the view model.
    QString send(BridgeViewModel& vm) {
        fill(vm);
        test::runTask(vm.loadQuoteTask());
        test::runTask(vm.executeBridgeTask());
        EXPECT_EQ(vm.executeError.get(), std::nullopt);
        return vm.lastCreatedBridgeTransfer.get() ? vm.lastCreatedBridgeTransfer.get()->id : QString();
    }

    QTemporaryDir dir;
    test::SettingsHarness harness;
    std::shared_ptr<SettingsStore> settings;
    std::shared_ptr<AppStore> appStore;
    std::shared_ptr<FiatConversionStore> fiat = std::make_shared<FiatConversionStore>();
    std::shared_ptr<BridgeTransfersStore> store;
    BridgeEvm evm;
    reactive::ManualScheduler clock;
    std::deque<std::optional<LayerZeroMessageStatus>> scanAnswers;
    std::vector<QString> scanned;
    std::vector<QString> broadcasts;
};

TEST_F(BridgeViewModelTest, TokensAndDestinationsFollowTheWalletAndItsChain) {
    const struct {
        WalletType type;
        std::optional<int> chain;
        std::vector<int> destinations;
    } cases[] = {
        {WalletType::bitcoin, std::nullopt, {}},        {WalletType::ethereum, 1, {137, 42161}},
        {WalletType::polygon, 137, {1, 42161}},         {WalletType::arbitrum, 42161, {1, 137}},
        {WalletType::base, 8453, {1, 137, 42161}},      {WalletType::bsc, 56, {1, 137, 42161}},
        {WalletType::robinhood, 4663, {1, 137, 42161}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        auto wallet = useWallet(QStringLiteral("W"), c.type, c.chain);
        // Base, BNB Smart Chain and the Robinhood chain hold a token that is not USDT0 there.
        if (c.chain && !USDT0Config::getUsdt0TokenAddress(*c.chain))
            wallet->setBalance(
                usdt0(137), std::make_shared<Balance>(Money(BigInt(5), usdt0(137)), Money::zero(usdt0(137))));
        auto vm = make();
        EXPECT_EQ(vm->sourceChainId(), c.chain && c.type != WalletType::bitcoin ? c.chain : std::nullopt);
        const bool hasUsdt0 = c.chain && USDT0Config::getUsdt0TokenAddress(*c.chain).has_value();
        EXPECT_EQ(vm->availableUSDT0Tokens().size(), hasUsdt0 ? 1u : 0u);
        std::vector<int> ids;
        for (const ChainInfo& chain : vm->availableDestinationChains())
            ids.push_back(chain.chainId);
        EXPECT_EQ(ids, c.destinations);
        vm->applyInitialBridgeToken(usdt0(137));
        EXPECT_EQ(vm->selectedToken.get() != nullptr, c.chain == 137);
        vm->setDestinationChain(42161);
        EXPECT_EQ(vm->destinationChainInfo().has_value(),
                  std::find(ids.begin(), ids.end(), 42161) != ids.end());
    }
}

TEST_F(BridgeViewModelTest, AmountRulesAndTheirMessages) {
    // The balance is 10 tokens.
    const struct {
        const char* typed;
        std::optional<const char*> amountError;
        bool canProceed;
        std::optional<const char*> quoteError; // none: a quote
    } cases[] = {
        {"0", std::nullopt, false, "Invalid amount"},
        {"10.5", "Insufficient balance for USDT0 token.", false, "Insufficient balance for USDT0 token."},
        {"10", std::nullopt, true, std::nullopt},
        {"1,5", std::nullopt, true, std::nullopt},
        {",5", std::nullopt, true, std::nullopt},
        {"1,234.5", std::nullopt, true, "Invalid amount"},
        {"abc", std::nullopt, false, "Invalid amount"},
        {"", std::nullopt, false, "Fill all fields"},
        {"   ", std::nullopt, false, "Invalid amount"},
    };
    auto vm = make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        fill(*vm, QString::fromUtf8(c.typed));
        EXPECT_EQ(vm->amountError(),
                  c.amountError ? std::optional(QString::fromUtf8(*c.amountError)) : std::nullopt);
        EXPECT_EQ(vm->canProceedToDestinationNetwork(), c.canProceed);
        vm->quote.set(std::nullopt);
        test::runTask(vm->loadQuoteTask());
        EXPECT_EQ(vm->quoteError.get(),
                  c.quoteError ? std::optional(QString::fromUtf8(*c.quoteError)) : std::nullopt);
        EXPECT_EQ(vm->quote.get().has_value(), !c.quoteError);
        EXPECT_FALSE(vm->isQuoteLoading.get());
    }
    // The quote asked for base units, the recipient trimmed.
    ASSERT_FALSE(evm.quoted.empty());
    EXPECT_EQ(evm.quoted.front(), BigInt(10000000));
    fill(*vm);
    vm->setRecipientAddress(QStringLiteral("  "), std::nullopt);
    test::runTask(vm->loadQuoteTask());
    EXPECT_EQ(vm->quoteError.get(), QStringLiteral("Fill all fields"));
    // A failed quote is its error's text.
    fill(*vm);
    evm.quoteFailure = QStringLiteral("USDT0 not supported for chain 42161");
    test::runTask(vm->loadQuoteTask());
    EXPECT_EQ(vm->quoteError.get(), QStringLiteral("USDT0 not supported for chain 42161"));
    EXPECT_EQ(vm->quote.get(), std::nullopt);
}

TEST_F(BridgeViewModelTest, MaximumBalanceFiatValuesAndFeeTexts) {
    auto vm = make();
    EXPECT_EQ(vm->tokenBalanceFormatted(), QStringLiteral("0.00"));
    EXPECT_EQ(vm->amountDisplayFormatted(), QStringLiteral("0.00"));
    vm->applyInitialBridgeToken(usdt0(137));
    EXPECT_EQ(vm->tokenBalanceFormatted(), QStringLiteral("10"));
    vm->setMaxAmount();
    EXPECT_EQ(vm->amount.get(), QStringLiteral("10"));
    EXPECT_EQ(vm->fiatAmountFormatted(), QString()); // no price yet
    EXPECT_EQ(vm->quoteNativeFeeFormattedForDisplay(), QStringLiteral("— POL").replace(u'P', u'P'));
    reactive::runInAction([&] {
        fiat->prices.set(usdt0(137), 1.0);
        fiat->prices.set(vm->wallet()->currency(), 0.5);
    });
    vm->setAmount(QStringLiteral("2,5"));
    EXPECT_EQ(vm->amountDisplayFormatted(), QStringLiteral("2.5"));
    EXPECT_EQ(vm->fiatAmountFormatted(), QStringLiteral("2.50"));
    EXPECT_EQ(vm->fiatCurrencyTitle(), QStringLiteral("USD"));
    vm->quote.set(BridgeQuote{BigInt("1000000000000000"), BigInt(0)});
    const QString coin = vm->wallet()->currency()->title();
    EXPECT_EQ(vm->quoteNativeFeeFormattedForDisplay(), QStringLiteral("0.001 ") + coin);
    EXPECT_EQ(vm->quoteNativeFiatFeeFormattedForDisplay(), QStringLiteral("(USD < 0.01)"));
    // A zero balance empties the amount.
    useWallet(QStringLiteral("Main"), WalletType::polygon, 137, BigInt(0));
    auto empty = make();
    empty->applyInitialBridgeToken(usdt0(137));
    empty->setAmount(QStringLiteral("3"));
    empty->setMaxAmount();
    EXPECT_EQ(empty->amount.get(), QString());
}

TEST_F(BridgeViewModelTest, SendingNeedsAQuoteAndGoesWithBlinkProtectionOnlyFromEthereumAndBase) {
    auto vm = make();
    fill(*vm);
    test::runTask(vm->executeBridgeTask());
    EXPECT_EQ(vm->executeError.get(), QStringLiteral("Get a quote first"));
    EXPECT_TRUE(evm.sent.empty());
    EXPECT_TRUE(store->bridgeTransfers.empty());

    for (const auto& [type, chain, blink] :
         {std::tuple{WalletType::ethereum, 1, true}, std::tuple{WalletType::polygon, 137, false},
          std::tuple{WalletType::arbitrum, 42161, false}}) {
        useWallet(QStringLiteral("Main"), type, chain);
        auto sender = make();
        sender->applyInitialBridgeToken(usdt0(chain));
        sender->setAmount(QStringLiteral("1,5"));
        sender->setDestinationChain(chain == 1 ? 137 : 1);
        sender->setRecipientAddress(kRecipient, QStringLiteral("Other"));
        test::runTask(sender->loadQuoteTask());
        test::runTask(sender->executeBridgeTask());
        ASSERT_FALSE(evm.sent.empty());
        EXPECT_EQ(evm.sent.back().blink, blink) << chain;
        EXPECT_EQ(evm.sent.back().amount, BigInt(1500000));
    }
    EXPECT_TRUE(BridgeViewModel::usesBlinkProtection(8453));
    EXPECT_FALSE(BridgeViewModel::usesBlinkProtection(56));
}

TEST_F(BridgeViewModelTest, ASendIsStoredAndFollowedToDelivery) {
    auto vm = make();
    auto history = std::make_shared<BridgeHistoryViewModel>(store, appStore);
    int successes = 0;
    vm->onBridgeSuccess = [&] { ++successes; };
    const QString id = send(*vm);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_EQ(broadcasts.size(), 1u);
    EXPECT_TRUE(broadcasts.front().startsWith(kRaw));
    const BridgeTransfer sent = row(id);
    EXPECT_TRUE(id.startsWith(sent.sourceTxHash + u'_'));
    EXPECT_EQ(sent.sourceTxHash.size(), 66);
    EXPECT_EQ(sent.status, QStringLiteral("submitted"));
    EXPECT_EQ(sent.amount, QStringLiteral("1,5"));
    EXPECT_EQ(sent.recipientAddress, kRecipient);
    EXPECT_EQ(sent.walletId, QStringLiteral("Main"));
    EXPECT_EQ(sent.tokenSymbol, QStringLiteral("USDT0"));
    EXPECT_TRUE(vm->bridgeSuccess.get());
    EXPECT_EQ(vm->quote.get(), std::nullopt);
    EXPECT_EQ(successes, 1);
    BridgeDetailsViewModel details(store, sent, QStringLiteral("Main"), nullptr, &evm);
    EXPECT_EQ(details.items().front().value, QStringLiteral("Submitted"));

    // Receipt checks every 2 s: none, then success.
    evm.receipts = {std::nullopt, true};
    clock.advance(1999ms);
    EXPECT_TRUE(evm.receiptChecks.empty());
    clock.advance(1ms);
    EXPECT_EQ(evm.receiptChecks.size(), 1u);
    clock.advance(2s);
    EXPECT_EQ(row(id).status, QStringLiteral("initiated"));
    EXPECT_TRUE(row(id).confirmedAt.has_value());
    EXPECT_EQ(details.items().front().value, QStringLiteral("Bridge initiated"));
    // The message phase begins 1 s later; its first question 5 s after that.
    scanAnswers = {std::nullopt, message(QStringLiteral("INFLIGHT"), QStringLiteral("on its way")),
                   message(QStringLiteral("DELIVERED"), QStringLiteral("Delivered"))};
    clock.advance(5999ms);
    EXPECT_TRUE(scanned.empty());
    clock.advance(1ms);
    EXPECT_EQ(scanned.size(), 1u);
    clock.advance(5s);
    EXPECT_EQ(row(id).status, QStringLiteral("initiated"));
    EXPECT_EQ(row(id).statusMessage, QStringLiteral("on its way"));
    EXPECT_EQ(details.items().front().value, QStringLiteral("Bridge initiated · on its way"));
    EXPECT_EQ(history->activeTransfers().size(), 1u);
    clock.advance(5s);
    EXPECT_EQ(row(id).status, QStringLiteral("completed"));
    EXPECT_EQ(row(id).errorMessage, std::nullopt);
    EXPECT_TRUE(history->activeTransfers().empty());
    EXPECT_EQ(history->pastTransfers().size(), 1u);
    EXPECT_TRUE(vm->activePollKeys().empty());
    clock.advance(60s);
    EXPECT_EQ(scanned.size(), 3u);
    vm->clearOnBridgeSuccess();
    EXPECT_EQ(vm->amount.get(), QString());
    EXPECT_EQ(vm->destinationChainId.get(), std::nullopt);
    EXPECT_FALSE(vm->bridgeSuccess.get());
    EXPECT_NE(vm->selectedToken.get(), nullptr);
}

TEST_F(BridgeViewModelTest, ReceiptAndMessageOutcomes) {
    const struct {
        const char* what;
        std::deque<std::optional<bool>> receipts;
        std::optional<LayerZeroMessageStatus> answer;
        const char* status;
        std::optional<const char*> error;
        std::optional<const char*> statusMessage;
    } cases[] = {
        {"reverted at the third check",
         {std::nullopt, std::nullopt, false},
         std::nullopt,
         "failed",
         "Transaction reverted",
         std::nullopt},
        {"failed with its message",
         {true},
         message(QStringLiteral("FAILED"), QStringLiteral("out of gas")),
         "failed",
         "out of gas",
         "out of gas"},
        {"failed at the destination, no message",
         {true},
         message(std::nullopt, std::nullopt, QStringLiteral("FAILED")),
         "failed",
         "Bridge message failed",
         std::nullopt},
        {"delivered and failed",
         {true},
         message(QStringLiteral("DELIVERED"), QStringLiteral("late"), QStringLiteral("FAILED")),
         "completed",
         "late",
         "late"},
        {"lower-case delivered is in flight",
         {true},
         message(QStringLiteral("delivered"), QStringLiteral("x")),
         "initiated",
         std::nullopt,
         "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto vm = make();
        const QString id = send(*vm);
        evm.receipts = c.receipts;
        scanAnswers = {c.answer};
        clock.advance(6s);
        clock.advance(1s + 5s);
        const BridgeTransfer t = row(id);
        EXPECT_EQ(t.status, QString::fromLatin1(c.status));
        EXPECT_EQ(t.errorMessage, c.error ? std::optional(QString::fromUtf8(*c.error)) : std::nullopt);
        EXPECT_EQ(t.statusMessage,
                  c.statusMessage ? std::optional(QString::fromUtf8(*c.statusMessage)) : std::nullopt);
        vm->cancelAllPolling();
    }
}

// A receipt that is still missing when the poll's 300 s end may still come: the transfer stays active
// with the reason, and is polled again when the view model is next made (a restart) or the wallet returns.
TEST_F(BridgeViewModelTest, AMissingReceiptAfterTheLimitStaysActiveAndIsResumed) {
    QString id;
    {
        auto vm = make();
        id = send(*vm);
        clock.advance(300s);
        const BridgeTransfer t = row(id);
        EXPECT_EQ(t.status, QStringLiteral("submitted"));
        EXPECT_EQ(t.statusMessage, QStringLiteral("Source confirmation timed out"));
        EXPECT_EQ(t.errorMessage, std::nullopt);
        EXPECT_TRUE(t.isActive());
        EXPECT_TRUE(vm->activePollKeys().empty());
        const std::size_t checks = evm.receiptChecks.size();
        clock.advance(60s);
        EXPECT_EQ(evm.receiptChecks.size(), checks);
        BridgeHistoryViewModel history(store, appStore);
        ASSERT_EQ(history.activeTransfers().size(), 1u);
    }
    // The application starts again: the new view model follows the transfer at once.
    evm.receipts = {true};
    auto again = make();
    EXPECT_EQ(again->activePollKeys(), std::vector<QString>{id});
    clock.advance(2s);
    EXPECT_EQ(row(id).status, QStringLiteral("initiated"));
}

TEST_F(BridgeViewModelTest, MakingTheViewModelResumesOnlyTheCurrentWalletsActiveTransfers) {
    store->addTransfer(
        stored(QStringLiteral("a-submitted"), QStringLiteral("Main"), QStringLiteral("submitted"), 1));
    store->addTransfer(
        stored(QStringLiteral("a-confirming"), QStringLiteral("Main"), QStringLiteral("confirming"), 2));
    store->addTransfer(
        stored(QStringLiteral("a-initiated"), QStringLiteral("Main"), QStringLiteral("initiated"), 3));
    store->addTransfer(
        stored(QStringLiteral("a-completed"), QStringLiteral("Main"), QStringLiteral("completed"), 4));
    store->addTransfer(
        stored(QStringLiteral("b-submitted"), QStringLiteral("Other"), QStringLiteral("submitted"), 5));
    auto vm = make();
    std::vector<QString> keys = vm->activePollKeys();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<QString>{QStringLiteral("a-confirming"), QStringLiteral("a-initiated_dest"),
                                          QStringLiteral("a-submitted")}));
    // A Bitcoin wallet resumes nothing.
    useWallet(QStringLiteral("Main"), WalletType::bitcoin, std::nullopt);
    EXPECT_TRUE(vm->activePollKeys().empty());
    EXPECT_TRUE(make()->activePollKeys().empty());
}

TEST_F(BridgeViewModelTest, WalletSwitchesCancelAndResumeWithOnePollPerKey) {
    auto vm = make();
    const QString id = send(*vm);
    clock.advance(200s);
    const std::size_t before = evm.receiptChecks.size();
    // Away: the poll stops and writes nothing for the other wallet.
    useWallet(QStringLiteral("Other"), WalletType::polygon, 137);
    EXPECT_TRUE(vm->activePollKeys().empty());
    clock.advance(20s);
    EXPECT_EQ(evm.receiptChecks.size(), before);
    // Back: a fresh 300 s, one check per wait.
    useWallet(QStringLiteral("Main"), WalletType::polygon, 137);
    EXPECT_EQ(vm->activePollKeys(), std::vector<QString>{id});
    clock.advance(2s);
    EXPECT_EQ(evm.receiptChecks.size(), before + 1);
    clock.advance(200s);
    EXPECT_EQ(row(id).statusMessage, std::nullopt);
    clock.advance(100s);
    EXPECT_EQ(row(id).statusMessage, QStringLiteral("Source confirmation timed out"));
    EXPECT_EQ(evm.receiptChecks.size(), before + 150);
}

TEST_F(BridgeViewModelTest, AClosedViewModelPollsNothing) {
    auto vm = make();
    send(*vm);
    vm.reset();
    clock.advance(10s);
    EXPECT_TRUE(evm.receiptChecks.empty());
    // Its wallet subscription ended with it: a switch away and back starts nothing.
    useWallet(QStringLiteral("Other"), WalletType::polygon, 137);
    useWallet(QStringLiteral("Main"), WalletType::polygon, 137);
    clock.advance(10s);
    EXPECT_TRUE(evm.receiptChecks.empty());
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(BridgeViewModelTest, TheMessagePhaseEndsAfterItsLimitLeavingTheTransferInitiated) {
    store->addTransfer(stored(QStringLiteral("t"), QStringLiteral("Main"), QStringLiteral("initiated")));
    auto vm = make();
    clock.advance(600s);
    EXPECT_TRUE(vm->activePollKeys().empty());
    // One question every 5 s, the last at the limit.
    EXPECT_EQ(scanned.size(), 120u);
    EXPECT_EQ(row(QStringLiteral("t")).status, QStringLiteral("initiated"));
    EXPECT_EQ(row(QStringLiteral("t")).updatedAt, std::nullopt);
    EXPECT_EQ(BridgeHistoryViewModel(store, appStore).activeTransfers().size(), 1u);
}

TEST_F(BridgeViewModelTest, HistoryIsTheCurrentWalletsAndDetailsFollowTheStore) {
    store->addTransfer(
        stored(QStringLiteral("mine"), QStringLiteral("Main"), QStringLiteral("initiated"), 2));
    store->addTransfer(stored(QStringLiteral("old"), QStringLiteral("Main"), QStringLiteral("odd text"), 1));
    store->addTransfer(
        stored(QStringLiteral("theirs"), QStringLiteral("Other"), QStringLiteral("submitted"), 3));
    BridgeHistoryViewModel history(store, appStore);
    EXPECT_EQ(history.activeTransfers().size(), 1u);
    ASSERT_EQ(history.pastTransfers().size(), 1u);
    EXPECT_EQ(history.pastTransfers().front().id, QStringLiteral("old"));
    reactive::runInAction([&] { appStore->wallet.set(nullptr); });
    EXPECT_TRUE(history.isEmpty());
    useWallet(QStringLiteral("Renamed"), WalletType::polygon, 137);
    EXPECT_TRUE(history.isEmpty());

    BridgeTransfer shown =
        stored(QStringLiteral("mine"), QStringLiteral("Main"), QStringLiteral("initiated"));
    shown.sourceChainId = 10;
    evm.noExplorer = {10};
    BridgeDetailsViewModel unregistered(store, shown, QStringLiteral("nobody"), nullptr, &evm);
    const auto rows = unregistered.items();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1].value, QStringLiteral("10"));
    EXPECT_EQ(rows[2].value, QStringLiteral("Arbitrum"));
    EXPECT_EQ(rows[3].value, QStringLiteral("1,5 USDT0"));

    auto opener = std::make_shared<LinkOpener>();
    std::vector<QUrl> opened;
    opener->open = [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    };
    BridgeDetailsViewModel details(store, shown, QStringLiteral("Main"), opener, &evm);
    std::vector<BridgeDetailItem> items = details.items();
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].value, QStringLiteral("Bridge initiated"));
    EXPECT_EQ(items[1].value, QStringLiteral("Polygon")); // the store's copy, from chain 137
    EXPECT_EQ(items[5].kind, BridgeDetailItem::Kind::link);
    EXPECT_TRUE(items[5].value.endsWith(QStringLiteral("/tx/") + shown.sourceTxHash));
    EXPECT_TRUE(items[5].title.startsWith(QStringLiteral("View Transaction on ")));
    items[5].action();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front().toString(), items[5].value);

    BridgeTransfer failed =
        stored(QStringLiteral("mine"), QStringLiteral("Main"), QStringLiteral("failed"), 2);
    failed.errorMessage = QStringLiteral("Transaction reverted");
    store->updateTransfer(failed);
    items = details.items();
    EXPECT_EQ(items[0].value, QStringLiteral("Failed"));
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[6].title, QStringLiteral("Error"));
    EXPECT_EQ(items[6].value, QStringLiteral("Transaction reverted"));
    EXPECT_EQ(bridgeStatusLabel(QStringLiteral("odd text")), QStringLiteral("odd text"));
}

// The amount page closes while a receipt is asked for: the answer is still written, the message phase
// still starts, and nothing else polls.
TEST_F(BridgeViewModelTest, AReceiptUnderWayWhenThePageClosesIsStillWritten) {
    auto vm = make();
    const QString id = send(*vm);
    evm.holdReceipts = true;
    clock.advance(2s);
    ASSERT_TRUE(evm.held);
    vm->cancelAllPolling();
    evm.holdReceipts = false;
    evm.release(true);
    EXPECT_EQ(row(id).status, QStringLiteral("initiated"));
    clock.advance(1s);
    EXPECT_EQ(vm->activePollKeys(), std::vector<QString>{id + QStringLiteral("_dest")});
    vm->cancelAllPolling();
    clock.advance(60s);
    EXPECT_TRUE(scanned.empty());
    EXPECT_EQ(evm.receiptChecks.size(), 1u);
}

class ScriptedPrices : public FiatPriceSource {
public:
    std::map<QString, double> prices;
    std::vector<std::pair<QString, bool>> asked; // currency title, Tor only
    QCoro::Task<std::optional<double>> fetchPrice(CryptoCurrency::Ptr currency, const FiatCurrency*,
                                                  bool torOnly) override {
        asked.emplace_back(currency->title(), torOnly);
        const auto it = prices.find(currency->title());
        co_return it == prices.end() ? std::nullopt : std::optional(it->second);
    }
};

TEST_F(BridgeViewModelTest, PricesAreFetchedOnceAndReceivingWalletsAreThoseOfTheDestinationChain) {
    auto prices = std::make_shared<ScriptedPrices>();
    prices->prices[QStringLiteral("USDT0")] = 1.0;
    BridgeViewModelCollaborators c;
    c.appStore = appStore;
    c.transfersStore = store;
    c.fiatConversionStore = fiat;
    c.settingsStore = settings;
    c.priceSource = prices;
    c.evm = &evm;
    c.scheduler = &clock;
    auto vm = std::make_shared<BridgeViewModel>(std::move(c));
    EXPECT_THROW(test::runTask(vm->ensureFiatPriceTask(nullptr)), StateError);
    vm->applyInitialBridgeToken(usdt0(137));
    reactive::runInAction([&] { settings->fiatApiMode = &FiatApiMode::torOnly(); });
    test::runTask(vm->ensureFiatPriceTask(vm->selectedToken.get()));
    test::runTask(vm->ensureFiatPriceTask(vm->selectedToken.get()));
    test::runTask(vm->ensureFiatPriceTask(vm->wallet()->currency()));
    test::runTask(vm->ensureFiatPriceTask(vm->wallet()->currency()));
    ASSERT_EQ(prices->asked.size(), 2u);
    EXPECT_TRUE(prices->asked.front().second);
    EXPECT_EQ(fiat->prices.get(usdt0(137)), 1.0);
    // No price is a price of 0, kept so that it is not asked again.
    EXPECT_EQ(fiat->prices.get(vm->wallet()->currency()), 0.0);

    const auto record = [](const QString& name, WalletType type, std::optional<HardwareWalletType> hardware) {
        auto info = WalletInfo::external(WalletBase::idFor(name, type), name, type, false, 0,
                                         QDateTime::currentDateTime(), QString(), QString(), false,
                                         std::nullopt, hardware);
        info->save();
    };
    record(QStringLiteral("Main"), WalletType::arbitrum, std::nullopt);
    record(QStringLiteral("Savings"), WalletType::arbitrum, std::nullopt);
    record(QStringLiteral("Device"), WalletType::arbitrum, HardwareWalletType::ledger);
    record(QStringLiteral("Polygon one"), WalletType::polygon, std::nullopt);
    test::runTask(vm->loadReceivingWalletOptionsTask());
    EXPECT_TRUE(vm->bridgeReceivingWalletOptions.get().empty()); // no destination yet
    vm->setDestinationChain(42161);
    test::runTask(vm->loadReceivingWalletOptionsTask());
    std::vector<std::pair<QString, bool>> options;
    for (const BridgeReceivingWalletOption& option : vm->bridgeReceivingWalletOptions.get())
        options.emplace_back(option.walletInfo->name, option.isCurrent);
    std::sort(options.begin(), options.end());
    EXPECT_EQ(options, (std::vector<std::pair<QString, bool>>{{QStringLiteral("Main"), true},
                                                              {QStringLiteral("Savings"), false}}));
    EXPECT_FALSE(vm->isBridgeReceivingWalletListLoading.get());
}

TEST_F(BridgeViewModelTest, TheModuleMakesANewFlowModelPerVisitTheHistoryAndTheDetails) {
    ServiceRegistry registry;
    registry.registerSingleton(appStore);
    registry.registerSingleton(settings);
    registry.registerSingleton(fiat);
    RegistrySetup setup{registry};
    web3Module().registerServices(setup);
    const auto first = registry.get<BridgeViewModelInterface>();
    const auto second = registry.get<BridgeViewModelInterface>();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->wallet(), appStore->wallet.get());
    ASSERT_TRUE(registry.get<BridgeHistoryViewModelInterface>());
    // Made per transfer and wallet name; it names chains through the process's EVM proxy, which this
    // binary leaves to the WalletConnect tests to set.
    EXPECT_TRUE(registry.isRegistered<BridgeDetailsViewModelInterface>());
}

} // namespace
} // namespace qv
