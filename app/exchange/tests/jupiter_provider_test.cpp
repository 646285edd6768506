// The Jupiter client against the service's fake over the local Solana node (litesvm), and the swaps it
// orders signed by a real Solana wallet through the Solana proxy: the wallet's node judges each transaction
// before the wallet signs it, and the service's answer decides what the commit reports.
#include "exchange/provider/jupiter_exchange_provider.h"

#include "core/app_database.h"
#include "core/spl_token.h"
#include "core_services/xchacha20_file_utils.h"
#include "exchange/exchange_errors.h"
#include "exchange/exchange_provider_logger.h"
#include "proxies/proxy_globals.h"
#include "wallets/solana/chain/solana_keys.h"
#include "wallets/solana/chain/solana_programs.h"
#include "wallets/solana/proxy/qv_solana.h"
#include "wallets/solana/proxy/solana_proxy_registration.h"
#include "wallets/solana/solana_wallet.h"

#include "app_directory_scope.h"
#include "child_test.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "solana_svm_node.h"
#include "swap_providers/fake_jupiter.h"
#include "test_certificate.h"

#include <qvcommon/encoding.h>

#include <prefs/preferences.h>

#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::FakeJupiter;
using test::FakeSwapService;
using test::runTask;
namespace sc = solanachain;

const QString kUsdcMint = QStringLiteral("EPjFWdd5AufqSSqeM2qN1xzybapC8G4wEGGkZwyTDt1v");
const QString kWrappedSol = QStringLiteral("So11111111111111111111111111111111111111112");
const QString kOrder = QStringLiteral("/ultra/v1/order");
const QString kRefused = QStringLiteral("Refused to sign: the swap does not match the order");

CryptoCurrency::Ptr c(int raw) {
    return CryptoCurrency::deserialize(raw);
}

QString addressOf(const sc::Bytes& key) {
    return QString::fromStdString(sc::encodeAddress(key));
}

QString usdcAccountOf(const QString& owner) {
    return addressOf(sc::associatedTokenAddress(*sc::parseAddress(owner.toStdString()),
                                                *sc::parseAddress(kUsdcMint.toStdString()),
                                                sc::programKey(sc::kTokenProgram)));
}

// A currency on the Solana network that no token list knows.
CryptoCurrency::Ptr unlistedSolanaToken() {
    CryptoCurrency::Fields fields;
    fields.title = QStringLiteral("NOMINT");
    fields.name = QStringLiteral("nomint");
    fields.tag = QStringLiteral("SOL");
    fields.decimals = 6;
    return std::make_shared<CryptoCurrency>(fields);
}

// The Solana proxy registered as the application does, before anything reads its global; the child process
// that must run without it says so.
const bool kSolanaRegistered = [] {
    if (qEnvironmentVariableIsSet("QV_TEST_WITHOUT_SOLANA"))
        return false;
    registerSolanaProxy();
    return true;
}();

class JupiterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kSolanaRegistered);
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(test::useAppDirectory(m_dir.path()));
        initDb();
        fake.useTls(test::loopbackCertificate().certificate, test::loopbackCertificate().key);
        ExchangeProviderLogger::clearLogs();
        // The built-in USDC mint, as on the chain, and a pool that holds USDC to swap out.
        node.createMint(6, QStringLiteral("token"), kUsdcMint);
        node.mintTo(kUsdcMint, node.rpc(QStringLiteral("svm_swapPool")).toString(),
                    QStringLiteral("1000000000000"));
    }
    void TearDown() override {
        if (wallet)
            runTask(wallet->close(false));
        closeAppDatabase();
        test::leaveAppDirectory();
    }

    std::shared_ptr<JupiterExchangeProvider>
    client(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        ExchangeEndpoints endpoints;
        endpoints.jupiterHost = fake.url();
        endpoints.requestTimeout = timeout;
        return std::make_shared<JupiterExchangeProvider>(endpoints);
    }

    // A wallet of its own key holding 2 SOL and 5 USDC, connected to the node.
    void openWallet() {
        auto info = WalletInfo::external(WalletBase::idFor(QStringLiteral("swap"), WalletType::solana),
                                         QStringLiteral("swap"), WalletType::solana, false, 0,
                                         QDateTime::currentDateTime(), QString(), QString(), false);
        info->save();
        const QString hex = QString::fromStdString(sc::privateKeyHex(qvcommon::Bytes(32, 0x35)));
        wallet = std::make_unique<SolanaWallet>(info, SolanaWallet::Keys{std::nullopt, std::nullopt, hex},
                                                QStringLiteral("pw"), encryptionFileUtilsFor(false),
                                                [this] { return preferences; });
        runTask(wallet->init());
        address = wallet->solanaAddress();
        Node rpc;
        rpc.setUriRaw(node.hostPort());
        ASSERT_TRUE(wallet->client().connect(rpc));
        node.fund(address, 2'000'000'000);
        node.mintTo(kUsdcMint, address, QStringLiteral("5000000"));
    }

    TradeRequest request(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to, const QString& amount,
                         const QString& toAddress = {}) {
        TradeRequest r;
        r.fromCurrency = std::move(from);
        r.toCurrency = std::move(to);
        r.refundAddress = address;
        r.toAddress = toAddress.isEmpty() ? address : toAddress;
        r.fromAmount = amount;
        r.toAmount = QStringLiteral("1");
        return r;
    }

    // The pending swap of a new 0.1 SOL -> USDC trade, signed by the wallet.
    std::shared_ptr<PendingTransaction> signedSwap(const std::shared_ptr<JupiterExchangeProvider>& jupiter) {
        const Trade trade = runTask(jupiter->createTrade(
            request(c(currency_raw::sol), c(currency_raw::usdcsol), QStringLiteral("0.1")), false, false));
        const auto sol = c(currency_raw::sol);
        return runTask(solana()->signAndPrepareJupiterSwapTransaction(
            *wallet, *trade.routerData, *trade.routerValue, Money::parse(trade.amount, sol),
            Money::parse(QString::number(*trade.fee, 'f', 9), sol), jupiter));
    }

    int nodeCalls(const QString& method) {
        int count = 0;
        for (const auto& call : node.requests())
            count += call.toObject().value(QStringLiteral("method")).toString() == method;
        return count;
    }
    int executes() const {
        int count = 0;
        for (const auto& r : fake.requests)
            count += FakeSwapService::pathOf(r) == "/ultra/v1/execute";
        return count;
    }

    QTemporaryDir m_dir;
    std::shared_ptr<qvprefs::Preferences> preferences = qvprefs::Preferences::inMemory();
    test::SolanaSvmNode node;
    FakeJupiter fake{node.url()};
    std::unique_ptr<SolanaWallet> wallet;
    QString address = addressOf(sc::publicKeyOf(qvcommon::Bytes(32, 0x35)));
};

TEST_F(JupiterTest, QuotesAndOrdersGoOutAsTheServiceExpectsThem) {
    auto jupiter = client();
    EXPECT_EQ(jupiter->title(), QStringLiteral("Jupiter"));
    EXPECT_FALSE(jupiter->supportsFixedRate());
    EXPECT_TRUE(runTask(jupiter->checkIsAvailable()));
    const std::optional<Limits> limits =
        runTask(jupiter->fetchLimits(c(currency_raw::sol), c(currency_raw::usdtsol), false));
    ASSERT_TRUE(limits);
    EXPECT_FALSE(limits->min || limits->max);
    EXPECT_THROW(runTask(jupiter->fetchLimits(c(currency_raw::btc), c(currency_raw::sol), false)),
                 BadCurrencyPairException);
    // Not both on Solana, or nothing to swap: no quote and no request.
    EXPECT_EQ(runTask(jupiter->fetchRate(c(currency_raw::btc), c(currency_raw::sol), 1, false, false)), 0);
    EXPECT_EQ(runTask(jupiter->fetchRate(c(currency_raw::sol), c(currency_raw::usdcsol), 0, false, false)),
              0);
    EXPECT_TRUE(fake.requests.isEmpty());

    // The output of exactly the typed amount, also when it was typed as the receive amount.
    EXPECT_NEAR(
        runTask(jupiter->fetchRate(c(currency_raw::sol), c(currency_raw::usdcsol), 0.1, false, false)), 150,
        1e-9);
    EXPECT_NEAR(runTask(jupiter->fetchRate(c(currency_raw::usdcsol), c(currency_raw::sol), 1.15, true, true)),
                0.00015, 1e-15);
    const Trade own = runTask(jupiter->createTrade(
        request(c(currency_raw::sol), c(currency_raw::usdcsol), QStringLiteral("0.1")), true, true));
    const QString other = addressOf(sc::publicKeyOf(qvcommon::Bytes(32, 0x36)));
    runTask(jupiter->createTrade(
        request(c(currency_raw::sol), c(currency_raw::usdcsol), QStringLiteral("0.25"), other), false,
        false));

    const QString solToUsdc = kOrder + QStringLiteral("?inputMint=") + kWrappedSol +
                              QStringLiteral("&outputMint=") + kUsdcMint + QStringLiteral("&amount=");
    const QStringList expected{
        solToUsdc + QStringLiteral("100000000"),
        kOrder + QStringLiteral("?inputMint=") + kUsdcMint + QStringLiteral("&outputMint=") + kWrappedSol +
            QStringLiteral("&amount=1150000"),
        solToUsdc + QStringLiteral("100000000&taker=") + address,
        solToUsdc + QStringLiteral("250000000&taker=") + address + QStringLiteral("&receiver=") + other};
    ASSERT_EQ(fake.requests.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(fake.requests[i].method, QByteArray("GET"));
        EXPECT_EQ(QString::fromUtf8(fake.requests[i].target), expected[i]);
    }

    EXPECT_EQ(own.id, QStringLiteral("order-3"));
    EXPECT_EQ(own.routerValue, own.id);
    EXPECT_FALSE(own.routerData->isEmpty());
    EXPECT_EQ(own.from, c(currency_raw::sol));
    EXPECT_EQ(own.to, c(currency_raw::usdcsol));
    EXPECT_EQ(own.amount, QStringLiteral("0.1"));
    EXPECT_EQ(own.receiveAmount, QStringLiteral("15"));
    EXPECT_EQ(own.payoutAddress, address);
    EXPECT_EQ(own.inputAddress, address);
    EXPECT_EQ(own.refundAddress, address);
    EXPECT_EQ(own.stateRaw, TradeState::created().raw());
    EXPECT_EQ(own.isSendAll, true);
    EXPECT_EQ(&own.provider(), &ExchangeProviderDescription::jupiter());
    // Two signatures and the priority fee; the wallet's USDC account is made in the swap, so its rent too.
    const double rent = double(node.rentExemption(165)) / 1e9;
    EXPECT_DOUBLE_EQ(*own.fee, 0.00001 + 0.00001 + rent);

    try {
        runTask(jupiter->findTradeById(own.id));
        ADD_FAILURE() << "a Jupiter trade has no status at the service";
    } catch (const ExchangeProviderResponseException& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Jupiter trade status must be checked on-chain using transaction "
                                 "signature (txId). After transaction is sent, txId will contain the "
                                 "signature for status checking."));
    }
}

TEST_F(JupiterTest, OrderAnswersThatMakeNoTrade) {
    auto jupiter = client(std::chrono::milliseconds(1500));
    const auto trade = [&] {
        return runTask(jupiter->createTrade(
            request(c(currency_raw::sol), c(currency_raw::usdcsol), QStringLiteral("0.1")), false, false));
    };
    const struct {
        std::optional<int> status;
        QJsonObject answer;
        QString description; // of the TradeNotCreatedException
        QString logged;
    } cases[] = {
        {std::nullopt,
         {{"errorMessage", "Insufficient funds"}},
         "",
         "Order error: null - Insufficient funds"},
        {std::nullopt, {{"errorCode", 3}}, "", "Order error: 3 - Unknown error"},
        {500, {}, "", "Failed to get order: 500 {\"error\":\"forced failure\"}"},
        {std::nullopt, {{"requestId", "r-1"}}, "No transaction returned from Jupiter order endpoint", ""},
        {std::nullopt,
         {{"transaction", "AQ=="}, {"requestId", ""}},
         "No requestId returned from Jupiter order endpoint",
         ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.description.toStdString() + k.logged.toStdString());
        fake.orderStatus = k.status;
        fake.orderAnswer = k.answer;
        ExchangeProviderLogger::clearLogs();
        try {
            trade();
            ADD_FAILURE() << "a trade was made";
        } catch (const TradeNotCreatedException& e) {
            EXPECT_EQ(e.description(), k.description);
            EXPECT_EQ(&e.provider(), &ExchangeProviderDescription::jupiter());
        }
        const auto logs = ExchangeProviderLogger::logs();
        ASSERT_FALSE(logs.isEmpty());
        if (!k.logged.isEmpty()) {
            EXPECT_EQ(logs.front().error, k.logged);
        }
    }
    // An order without fee members: a trade without a fee, which the signing then takes as 0.0005 SOL.
    fake.orderStatus.reset();
    fake.orderAnswer = QJsonObject{{"transaction", "AQ=="}, {"requestId", "r-2"}};
    const Trade feeless = trade();
    EXPECT_EQ(feeless.fee, 0.0);
    EXPECT_EQ(feeless.receiveAmount, QStringLiteral("0"));

    // Hostile answers: no rate and no trade, never a crash.
    fake.orderAnswer.reset();
    for (const auto hostile : {FakeSwapService::Hostile::notJson, FakeSwapService::Hostile::otherTypes,
                               FakeSwapService::Hostile::missingMembers, FakeSwapService::Hostile::huge,
                               FakeSwapService::Hostile::stall}) {
        fake.hostile = hostile;
        EXPECT_EQ(
            runTask(jupiter->fetchRate(c(currency_raw::sol), c(currency_raw::usdcsol), 0.1, false, false)),
            0);
        EXPECT_ANY_THROW(trade());
    }
    fake.hostile = FakeSwapService::Hostile::none;

    // A Solana token that has no mint: no rate, and the trade fails with the reason.
    ExchangeProviderLogger::clearLogs();
    const auto requestsBefore = fake.requests.size();
    EXPECT_EQ(runTask(jupiter->fetchRate(unlistedSolanaToken(), c(currency_raw::sol), 1, false, false)), 0);
    try {
        runTask(jupiter->createTrade(
            request(unlistedSolanaToken(), c(currency_raw::sol), QStringLiteral("1")), false, false));
        ADD_FAILURE() << "a trade was made";
    } catch (const TradeNotCreatedException& e) {
        EXPECT_TRUE(e.description().startsWith(
            QStringLiteral("Unsupported currency: NOMINT (mint address not found: ")))
            << e.description().toStdString();
    }
    EXPECT_EQ(fake.requests.size(), requestsBefore);
}

TEST_F(JupiterTest, ASolToUsdcSwapSignedAndExecutedMovesBothBalancesAsQuoted) {
    openWallet();
    auto jupiter = client();
    const qint64 solBefore = node.lamports(address);
    const QString usdcBefore = node.tokenAmount(usdcAccountOf(address));
    auto pending = signedSwap(jupiter);
    // Signed, not sent.
    EXPECT_EQ(nodeCalls(QStringLiteral("sendTransaction")), 0);
    EXPECT_EQ(executes(), 0);
    EXPECT_EQ(node.lamports(address), solBefore);

    runTask(pending->commit());
    EXPECT_EQ(executes(), 1);
    EXPECT_EQ(node.rpc(QStringLiteral("getSignatureStatuses"), QJsonArray{QJsonArray{pending->id()}})
                  .toArray()
                  .at(0)
                  .toObject()
                  .value(QStringLiteral("confirmationStatus"))
                  .toString(),
              QStringLiteral("finalized"));
    // 0.1 SOL in and the network fee (two signatures and the priority fee); 15 USDC out, as quoted.
    EXPECT_EQ(node.lamports(address), solBefore - 100'000'000 - 10'000 - 10'000);
    EXPECT_EQ(node.tokenAmount(usdcAccountOf(address)).toLongLong(), usdcBefore.toLongLong() + 15'000'000);

    // The pending swap carries the trade's fee.
    EXPECT_EQ(pending->fee(), Money::parse(QStringLiteral("0.00002"), c(currency_raw::sol)));
}

TEST_F(JupiterTest, EachFailedAnswerHasItsText) {
    openWallet();
    auto jupiter = client();
    const QString rejected = QStringLiteral("Swap was rejected. This may be due to:\n- Insufficient funds "
                                            "for the swap or fees\n- Slippage tolerance "
                                            "exceeded (price moved too much)\n- Network congestion\nPlease "
                                            "check your balance and try again with a new "
                                            "quote.");
    const struct {
        std::optional<int> code;
        const char* error;
        QString message;
    } failures[] = {
        {std::nullopt, "route gone", "Jupiter swap failed: route gone"},
        {-2000, "x", "Transaction failed to land on the network. Please try again."},
        {-2001, "x", "Unknown error occurred. Please try again."},
        {-2002, "x", "Invalid transaction. Please try creating a new swap."},
        {-2003, "x", "Quote expired. The swap quote is no longer valid. Please create a new swap."},
        {-2004, "x", rejected},
        {-2005, "x", "Internal error occurred. Please try again."},
        {-1, "price slippage",
         "Slippage tolerance exceeded. The price moved too much during the swap. Please try "
         "again with a new quote."},
        {-1, "SlippageToleranceExceeded",
         "Slippage tolerance exceeded. The price moved too much during the swap. "
         "Please try again with a new quote."},
        {-1, "InsufficientFunds",
         "Insufficient funds. Please ensure you have enough SOL for the swap and fees."},
        {-1, "Blockhash not found", "Transaction expired. Please create a new swap."},
        {-1, "quote expired", "Transaction expired. Please create a new swap."},
        {-9, "Slippage", "Jupiter swap failed (code: -9): Slippage. Please try again."},
    };
    for (const auto& f : failures) {
        EXPECT_EQ(QVSolana::_getJupiterErrorMessage(f.code, QString::fromLatin1(f.error)), f.message)
            << f.error;
    }

    // Through the commit: a failure with the transaction's signature is a failed swap, one without is a
    // trade that was not made; nothing reaches the node either way.
    for (const bool withSignature : {true, false}) {
        for (const auto& f : {failures[0], failures[4], failures[7]}) {
            fake.failure = FakeJupiter::Failure{f.code, QString::fromLatin1(f.error), withSignature};
            auto pending = signedSwap(jupiter);
            try {
                runTask(pending->commit());
                ADD_FAILURE() << "the commit succeeded";
            } catch (const JupiterSwapFailedException& e) {
                EXPECT_TRUE(withSignature);
                EXPECT_EQ(e.message(), f.message);
                EXPECT_FALSE(e.signature().isEmpty());
            } catch (const TradeNotCreatedException& e) {
                EXPECT_FALSE(withSignature);
                EXPECT_EQ(e.description(), QStringLiteral("Failed to execute Jupiter swap: ") + f.message);
                EXPECT_EQ(
                    e.message(),
                    QStringLiteral("Trade for Jupiter is not created. Failed to execute Jupiter swap: ") +
                        f.message);
            }
            EXPECT_TRUE(pending->id().isEmpty());
        }
    }
    fake.failure.reset();

    // Still running, an unknown state, and a refused execute.
    const struct {
        QString status;
        QString description;
    } others[] = {
        {"Pending", "Jupiter swap is still processing. Please wait and try checking the transaction status."},
        {"Processing",
         "Jupiter swap is still processing. Please wait and try checking the transaction status."},
        {"Sideways", "Jupiter swap returned unknown status: Sideways. Error: odd. Code: 7"},
    };
    for (const auto& o : others) {
        fake.executeStatus = o.status;
        auto pending = signedSwap(jupiter);
        try {
            runTask(pending->commit());
            ADD_FAILURE() << "the commit succeeded";
        } catch (const TradeNotCreatedException& e) {
            EXPECT_EQ(e.description(), QStringLiteral("Failed to execute Jupiter swap: ") + o.description);
        }
    }
    fake.executeStatus.reset();
    EXPECT_EQ(nodeCalls(QStringLiteral("sendTransaction")), 0);
    auto refused = signedSwap(jupiter);
    fake.hostile = FakeSwapService::Hostile::notJson;
    try {
        runTask(refused->commit());
        ADD_FAILURE() << "the commit succeeded";
    } catch (const TradeNotCreatedException& e) {
        EXPECT_EQ(e.description(),
                  QStringLiteral("Failed to execute Jupiter swap: The answer is not a JSON object"));
    }
}

TEST_F(JupiterTest, HostileTransactionsAreRefusedBeforeSigning) {
    openWallet();
    auto jupiter = client();
    const qint64 sol = node.lamports(address);
    const QString usdc = node.tokenAmount(usdcAccountOf(address));
    for (const char* hostile : {"feePayer", "moreInput", "stranger", "setAuthority", "approve", "unsigned"}) {
        SCOPED_TRACE(hostile);
        fake.hostileTransaction = QString::fromLatin1(hostile);
        try {
            signedSwap(jupiter);
            ADD_FAILURE() << "the wallet signed";
        } catch (const QovaException& e) {
            EXPECT_EQ(e.message(), kRefused);
        }
    }
    // The same order spending USDC beyond the trade's amount.
    fake.hostileTransaction = QStringLiteral("moreInput");
    const Trade fromUsdc = runTask(jupiter->createTrade(
        request(c(currency_raw::usdcsol), c(currency_raw::sol), QStringLiteral("2")), false, false));
    try {
        runTask(solana()->signAndPrepareJupiterSwapTransaction(
            *wallet, *fromUsdc.routerData, *fromUsdc.routerValue,
            Money::parse(QStringLiteral("2"), c(currency_raw::usdcsol)), Money::zero(c(currency_raw::sol)),
            jupiter));
        ADD_FAILURE() << "the wallet signed";
    } catch (const QovaException& e) {
        EXPECT_EQ(e.message(), kRefused);
    }
    // Spending just the trade's USDC passes.
    fake.hostileTransaction.clear();
    const Trade honest = runTask(jupiter->createTrade(
        request(c(currency_raw::usdcsol), c(currency_raw::sol), QStringLiteral("2")), false, false));
    EXPECT_NO_THROW(runTask(solana()->signAndPrepareJupiterSwapTransaction(
        *wallet, *honest.routerData, *honest.routerValue,
        Money::parse(QStringLiteral("2"), c(currency_raw::usdcsol)), Money::zero(c(currency_raw::sol)),
        jupiter)));

    EXPECT_EQ(nodeCalls(QStringLiteral("sendTransaction")), 0);
    EXPECT_EQ(executes(), 0);
    EXPECT_EQ(node.lamports(address), sol);
    EXPECT_EQ(node.tokenAmount(usdcAccountOf(address)), usdc);
}

TEST_F(JupiterTest, ASuccessWithAnotherSignatureFails) {
    openWallet();
    auto jupiter = client();
    const QString foreign = QString::fromStdString(qvcommon::base58Encode(qvcommon::Bytes(64, 0x07)));
    for (const QString& signature : {foreign, QString(64, QLatin1Char('1')), QString()}) {
        fake.successSignature = signature;
        auto pending = signedSwap(jupiter);
        try {
            runTask(pending->commit());
            ADD_FAILURE() << "the commit succeeded";
        } catch (const TradeNotCreatedException& e) {
            EXPECT_EQ(e.description(),
                      QStringLiteral("Failed to execute Jupiter swap: Invalid transaction signature "
                                     "received from Jupiter. Status: Success"))
                << e.description().toStdString();
        }
        EXPECT_TRUE(pending->id().isEmpty());
    }
}

// Without the Solana proxy, a token's mint cannot be looked up: its own process, where nothing registers one.
TEST(JupiterWithoutSolana, DISABLED_TokensHaveNoMint) {
    ASSERT_EQ(solana(), nullptr);
    ExchangeEndpoints endpoints;
    endpoints.jupiterHost = QStringLiteral("https://127.0.0.1:9");
    JupiterExchangeProvider jupiter(endpoints);
    EXPECT_EQ(runTask(jupiter.fetchRate(c(currency_raw::usdcsol), c(currency_raw::sol), 1, false, false)), 0);
    EXPECT_EQ(ExchangeProviderLogger::logs().front().error,
              QStringLiteral("Unsupported currency: USDC (Solana proxy not available)"));
    EXPECT_EQ(JupiterExchangeProvider::_getTokenMint(*c(currency_raw::sol)), kWrappedSol);
}

TEST(JupiterWithoutSolana, TokensHaveNoMint) {
    EXPECT_TRUE(test::runChildTest(QStringLiteral("JupiterWithoutSolana.DISABLED_TokensHaveNoMint"),
                                   {{"QV_TEST_WITHOUT_SOLANA", QStringLiteral("1")}}));
}

} // namespace
} // namespace qv
