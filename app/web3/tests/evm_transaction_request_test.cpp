// The EVM transaction-request steps: which transaction objects read (and which are -32602), when the
// node is asked for a gas limit and how its errors come back, how the fee quote raises the fees, and
// the network-fee row's text.

#include "web3/wallet_connect/evm_transaction_request.h"

#include "core/transaction_priority.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "wallets/evm/evm_chain_exceptions.h"
#include "wallets/evm/utils/evm_chain_utils.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qv {
namespace {

const BigInt kGwei = 1000000000;
const QString kFrom = QStringLiteral("0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826");
const QString kTo = QStringLiteral("0x7e5f4552091a69125d5dfcb7b8c2659029395bdf");

QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

EvmWalletConnectTransaction tx() {
    EvmWalletConnectTransaction t;
    t.from = kFrom;
    t.to = kTo;
    return t;
}

TEST(EvmTransactionRequestTest, ReadsTheTransactionObject) {
    struct Case {
        const char* what;
        const char* json;
        std::optional<EvmWalletConnectTransaction> expected; // none: -32602
    };
    auto with = [](auto change) {
        EvmWalletConnectTransaction t = tx();
        change(t);
        return std::optional<EvmWalletConnectTransaction>(t);
    };
    const Case cases[] = {
        {"a transfer with gas under its usual name",
         R"({"from":"0xCD2a3d9F938E13CD947Ec05AbC7FE734Df8DD826","to":"0x7e5f4552091a69125d5dfcb7b8c2659029395bdf",
             "value":"0xde0b6b3a7640000","gas":"0x5208","gasPrice":"3b9aca00","nonce":"0x7"})",
         with([](auto& t) {
             t.value = BigInt(1000000000000000000);
             t.maxGas = 21000;
             t.gasPrice = kGwei;
             t.nonce = 7;
         })},
        {"maxGas wins over gas",
         R"({"from":"0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826","to":"0x7e5f4552091a69125d5dfcb7b8c2659029395bdf",
             "maxGas":"0x10","gas":"0x5208"})",
         with([](auto& t) { t.maxGas = 16; })},
        {"gas without a prefix",
         R"({"from":"cd2a3d9f938e13cd947ec05abc7fe734df8dd826","to":"0x7e5f4552091a69125d5dfcb7b8c2659029395bdf",
             "gas":"5208"})",
         with([](auto& t) { t.maxGas = 21000; })},
        {"gas that does not parse leaves no limit",
         R"({"from":"0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826","to":"0x7e5f4552091a69125d5dfcb7b8c2659029395bdf",
             "gas":"lots"})",
         with([](auto&) {})},
        {"EIP-1559 fees, input over data",
         R"({"from":"0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826","to":"0x7e5f4552091a69125d5dfcb7b8c2659029395bdf",
             "maxFeePerGas":"0x2","maxPriorityFeePerGas":"0x1","input":"0xa9059cbb","data":"0xff","extra":5})",
         with([](auto& t) {
             t.maxFeePerGas = 2;
             t.maxPriorityFeePerGas = 1;
             t.data = {0xa9, 0x05, 0x9c, 0xbb};
         })},
        {"data 0x alone is no data; nulls are absent",
         R"({"from":"0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826","to":"0x7e5f4552091a69125d5dfcb7b8c2659029395bdf",
             "data":"0x","value":null})",
         with([](auto&) {})},
        {"no from", R"({"to":"0x7e5f4552091a69125d5dfcb7b8c2659029395bdf"})", std::nullopt},
        {"no to", R"({"from":"0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826"})", std::nullopt},
        {"a bad checksum",
         R"({"from":"0xCD2A3d9F938E13CD947Ec05AbC7FE734Df8DD826","to":"0x7e5f4552091a69125d5dfcb7b8c2659029395bdf"})",
         std::nullopt},
        {"a value that is a number",
         R"({"from":"0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826","to":"0x7e5f4552091a69125d5dfcb7b8c2659029395bdf",
             "value":5})",
         std::nullopt},
        {"a gas price that is no hex",
         R"({"from":"0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826","to":"0x7e5f4552091a69125d5dfcb7b8c2659029395bdf",
             "gasPrice":"0xg1"})",
         std::nullopt},
        {"data that is no hex",
         R"({"from":"0xcd2a3d9f938e13cd947ec05abc7fe734df8dd826","to":"0x7e5f4552091a69125d5dfcb7b8c2659029395bdf",
             "data":"0x123"})",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = readEvmWalletConnectTransaction(object(c.json));
        if (!c.expected) {
            ASSERT_TRUE(std::holds_alternative<EvmRequestError>(read));
            EXPECT_EQ(std::get<EvmRequestError>(read).code, kEvmInvalidParamsCode);
            EXPECT_FALSE(std::get<EvmRequestError>(read).message.isEmpty());
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<EvmWalletConnectTransaction>(read))
            << std::get<EvmRequestError>(read).message.toStdString();
        EXPECT_TRUE(std::get<EvmWalletConnectTransaction>(read) == *c.expected);
    }
}

TEST(EvmTransactionRequestTest, GasLimitRule) {
    struct Node {
        std::optional<BigInt> gasPrice;   // none: the node must not be asked
        std::optional<BigInt> estimateAt; // the price the estimate must be asked at; none: not asked
        BigInt estimate = 0;
        bool rpcError = false;
    };
    struct Case {
        const char* what;
        EvmWalletConnectTransaction tx;
        Node node;
        std::optional<BigInt> limit; // none: the node's error
        std::optional<BigInt> gasPrice;
    };
    auto with = [](auto change) {
        EvmWalletConnectTransaction t = tx();
        change(t);
        return t;
    };
    const Case cases[] = {
        {"a limit is used as given",
         with([](auto& t) { t.maxGas = 21000; }),
         {},
         BigInt(21000),
         std::nullopt},
        {"its gas price is the reference",
         with([](auto& t) { t.gasPrice = 5; }),
         {std::nullopt, BigInt(5), 53000},
         BigInt(53000),
         BigInt(5)},
        {"else its max fee",
         with([](auto& t) { t.maxFeePerGas = 7; }),
         {std::nullopt, BigInt(7), 60001},
         BigInt(60001),
         std::nullopt},
        {"else the node's price, which a legacy one takes",
         with([](auto& t) { t.maxGas = 0; }),
         {BigInt(9), BigInt(9), 21000},
         BigInt(21000),
         BigInt(9)},
        {"an EIP-1559 one without a max fee takes no gas price",
         with([](auto& t) { t.maxPriorityFeePerGas = 1; }),
         {BigInt(9), BigInt(9), 30000},
         BigInt(30000),
         std::nullopt},
        {"the node rejects the estimate",
         with([](auto&) {}),
         {BigInt(9), BigInt(9), 0, true},
         std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int priceAsks = 0;
        int estimateAsks = 0;
        EvmGasLimitNode node;
        node.gasPrice = [&]() -> QCoro::Task<BigInt> {
            ++priceAsks;
            co_return c.node.gasPrice.value_or(0);
        };
        node.estimateGas = [&](const EvmWalletConnectTransaction& asked,
                               const BigInt& price) -> QCoro::Task<BigInt> {
            ++estimateAsks;
            EXPECT_EQ(asked.from, kFrom);
            EXPECT_EQ(price, c.node.estimateAt.value_or(-1));
            if (c.node.rpcError)
                throw evmchain::EvmRpcError(-32000, QString::fromLatin1("execution reverted"));
            co_return c.node.estimate;
        };
        const auto out = test::runTask(ensureWCTransactionHasGasLimit(c.tx, node));
        EXPECT_EQ(priceAsks, c.node.gasPrice ? 1 : 0);
        EXPECT_EQ(estimateAsks, c.node.estimateAt ? 1 : 0);
        if (!c.limit) {
            ASSERT_TRUE(std::holds_alternative<EvmRequestError>(out));
            EXPECT_EQ(std::get<EvmRequestError>(out).code, -32000);
            EXPECT_EQ(std::get<EvmRequestError>(out).message, QStringLiteral("execution reverted"));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<EvmWalletConnectTransaction>(out));
        const auto& done = std::get<EvmWalletConnectTransaction>(out);
        EXPECT_EQ(done.maxGas, c.limit);
        EXPECT_EQ(done.gasPrice, c.gasPrice);
    }
}

TEST(EvmTransactionRequestTest, FeeQuoteMerge) {
    // Chain 1, base fee 30 gwei, priority Medium: the quote's max fee is 36.8 gwei.
    const BigInt tip = evmchain::getTotalPriorityFee(1, &EVMChainTransactionPriority::medium());
    ASSERT_EQ(tip, 2 * kGwei);
    const EvmWalletConnectFeeQuote ethereum{evmchain::bufferedGasPrice(1, 25 * kGwei, 30 * kGwei, tip), tip,
                                            30 * kGwei};
    ASSERT_EQ(ethereum.maxFeePerGas, 36800000000);
    const EvmWalletConnectFeeQuote noBase{20 * kGwei, 2 * kGwei, std::nullopt};
    const EvmWalletConnectFeeQuote underBase{20 * kGwei, 2 * kGwei, 30 * kGwei};

    struct Fees {
        std::optional<BigInt> gasPrice, maxFee, tip;
    };
    struct Case {
        const char* what;
        EvmWalletConnectFeeQuote quote;
        Fees in, out;
    };
    const Case cases[] = {
        {"a legacy price below the quote is raised", ethereum, {kGwei, {}, {}}, {36800000000, {}, {}}},
        {"a legacy price above it is kept", ethereum, {50 * kGwei, {}, {}}, {50 * kGwei, {}, {}}},
        {"no fee field at all reads as legacy", ethereum, {}, {36800000000, {}, {}}},
        {"the tip is kept within max fee minus base fee",
         ethereum,
         {{}, 40 * kGwei, 50 * kGwei},
         {{}, 40 * kGwei, 10 * kGwei}},
        {"low EIP-1559 fees take the quote's", ethereum, {{}, kGwei, 1}, {{}, 36800000000, 2 * kGwei}},
        {"a tip alone gets the quote's max fee", ethereum, {{}, {}, 3 * kGwei}, {{}, 36800000000, 3 * kGwei}},
        {"without a base fee nothing is kept within",
         noBase,
         {{}, {}, 30 * kGwei},
         {{}, 20 * kGwei, 30 * kGwei}},
        {"a max fee not above the base fee is raised to base plus tip",
         underBase,
         {{}, {}, kGwei},
         {{}, 32 * kGwei, 2 * kGwei}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EvmWalletConnectTransaction t = tx();
        t.gasPrice = c.in.gasPrice;
        t.maxFeePerGas = c.in.maxFee;
        t.maxPriorityFeePerGas = c.in.tip;
        const EvmWalletConnectTransaction merged = mergeWCBufferedFees(t, c.quote);
        EXPECT_EQ(merged.gasPrice, c.out.gasPrice);
        EXPECT_EQ(merged.maxFeePerGas, c.out.maxFee);
        EXPECT_EQ(merged.maxPriorityFeePerGas, c.out.tip);
    }
}

TEST(EvmTransactionRequestTest, FeeStepWithAndWithoutAQuote) {
    enum class Quote { some, none, fails };
    struct Case {
        const char* what;
        Quote quote;
        std::optional<BigInt> gasPrice, maxFee; // of the dapp
        bool asksGasPrice;
        std::optional<BigInt> outGasPrice, outMaxFee;
    };
    const Case cases[] = {
        {"a quote is merged", Quote::some, {}, {}, false, BigInt(100), std::nullopt},
        {"no quote, no fee field: the node's price", Quote::none, {}, {}, true, BigInt(7), std::nullopt},
        {"a failing quote, no fee field: the node's price",
         Quote::fails,
         {},
         {},
         true,
         BigInt(7),
         std::nullopt},
        {"no quote, a gas price: left as it is", Quote::none, BigInt(3), {}, false, BigInt(3), std::nullopt},
        {"no quote, a max fee: left as it is", Quote::fails, {}, BigInt(4), false, std::nullopt, BigInt(4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int priceAsks = 0;
        EvmFeeQuoteSource source;
        source.quote = [&]() -> QCoro::Task<std::optional<EvmWalletConnectFeeQuote>> {
            if (c.quote == Quote::fails)
                throw std::runtime_error("node down");
            if (c.quote == Quote::none)
                co_return std::nullopt;
            co_return EvmWalletConnectFeeQuote{100, 10, std::nullopt};
        };
        source.gasPrice = [&]() -> QCoro::Task<BigInt> {
            ++priceAsks;
            co_return 7;
        };
        EvmWalletConnectTransaction t = tx();
        t.gasPrice = c.gasPrice;
        t.maxFeePerGas = c.maxFee;
        const EvmWalletConnectTransaction out = test::runTask(applyWCBufferedFees(t, source));
        EXPECT_EQ(priceAsks, c.asksGasPrice ? 1 : 0);
        EXPECT_EQ(out.gasPrice, c.outGasPrice);
        EXPECT_EQ(out.maxFeePerGas, c.outMaxFee);
    }
    // A gas price the node cannot give ends the step with that failure.
    EvmFeeQuoteSource down;
    down.quote = []() -> QCoro::Task<std::optional<EvmWalletConnectFeeQuote>> { co_return std::nullopt; };
    down.gasPrice = []() -> QCoro::Task<BigInt> {
        throw std::runtime_error("no gas price");
        co_return 0;
    };
    EXPECT_THROW(test::runTask(applyWCBufferedFees(tx(), down)), std::runtime_error);
}

TEST(EvmTransactionRequestTest, Summary) {
    const EvmTransactionLabels labels{QStringLiteral("Value"), QStringLiteral("From"), QStringLiteral("To")};
    EvmWalletConnectTransaction t = tx();
    EXPECT_EQ(transactionSummary(t, QStringLiteral("ETH"), labels),
              QStringLiteral("Value: 0.000000000 ETH\nFrom: ") + kFrom + QStringLiteral("\nTo: ") + kTo);
    t.value = BigInt(1234567891000000000);
    EXPECT_EQ(transactionSummary(t, QStringLiteral("BNB"), labels),
              QStringLiteral("Value: 1.234567891 BNB\nFrom: ") + kFrom + QStringLiteral("\nTo: ") + kTo);
}

TEST(EvmTransactionRequestTest, NativeAmountFormat) {
    const std::pair<double, const char*> rows[] = {
        {0, "0"},
        {0.0021, "0.002100"},
        {0.0001, "0.000100"},
        {1.5, "1.500000"},
        {2.1e-5, "2.1000e-5"},
        {0.00009999, "9.9990e-5"},
        {1e-10, "1.0000e-10"},
        {1.23456e-7, "1.2346e-7"},
    };
    for (const auto& [amount, text] : rows)
        EXPECT_EQ(formatNativeAmount(amount), QString::fromLatin1(text)) << amount;
}

TEST(EvmTransactionRequestTest, FeeRow) {
    struct Case {
        const char* what;
        std::optional<BigInt> limit, gasPrice, maxFee;
        const char* symbol;
        std::optional<EvmFeeFiat> fiat;
        std::optional<EvmFeeRow> row;
        std::optional<BigInt> tip = std::nullopt;
    };
    const EvmFeeFiat usd{3000, QStringLiteral("USD")};
    const Case cases[] = {
        {"a legacy transfer on chain 56",
         BigInt(21000),
         kGwei,
         {},
         "BNB",
         std::nullopt,
         EvmFeeRow{false, 2.1e-5, QStringLiteral("2.1000e-5 BNB")}},
        {"an EIP-1559 one shows its max fee",
         BigInt(21000),
         {},
         100 * kGwei,
         "ETH",
         std::nullopt,
         EvmFeeRow{true, 0.0021, QStringLiteral("0.002100 ETH")}},
        {"with a price, the fiat value",
         BigInt(21000),
         {},
         100 * kGwei,
         "ETH",
         usd,
         EvmFeeRow{true, 0.0021, QStringLiteral("0.002100 ETH (~ 6.30 USD)")}},
        {"a price of 0 adds nothing",
         BigInt(21000),
         kGwei,
         {},
         "ETH",
         EvmFeeFiat{0, QStringLiteral("USD")},
         EvmFeeRow{false, 2.1e-5, QStringLiteral("2.1000e-5 ETH")}},
        {"no gas limit, no row", std::nullopt, kGwei, {}, "ETH", std::nullopt, std::nullopt},
        {"a gas limit of 0, no row", BigInt(0), kGwei, {}, "ETH", std::nullopt, std::nullopt},
        {"a per-gas price of 0, no row", BigInt(21000), BigInt(0), {}, "ETH", std::nullopt, std::nullopt},
        {"an EIP-1559 one without a max fee, no row",
         BigInt(21000),
         kGwei,
         {},
         "ETH",
         std::nullopt,
         std::nullopt,
         BigInt(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EvmWalletConnectTransaction t = tx();
        t.maxGas = c.limit;
        t.gasPrice = c.gasPrice;
        t.maxFeePerGas = c.maxFee;
        t.maxPriorityFeePerGas = c.tip;
        const auto row = buildFeeRow(t, QString::fromLatin1(c.symbol), c.fiat);
        ASSERT_EQ(row.has_value(), c.row.has_value());
        if (!row)
            continue;
        EXPECT_EQ(row->maxFee, c.row->maxFee);
        EXPECT_DOUBLE_EQ(row->amount, c.row->amount);
        EXPECT_EQ(row->text, c.row->text);
    }
}

} // namespace
} // namespace qv
