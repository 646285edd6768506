#pragma once
// The pure steps of the EVM transaction requests ("eth_signTransaction", "eth_sendTransaction"): reading
// the dapp's transaction object, making sure it has a gas limit, raising its fees to the wallet's
// WalletConnect fee quote, and the network-fee row of the signing sheet. Widget-free; the node is reached
// only through the calls handed in.

#include "core/big_int.h"
#include "proxies/proxy_records.h"
#include "qvcommon/bytes.h"
#include "web3/wallet_connect/evm_request_signing.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace qv {

// The code the WalletConnect client answers a transaction object that does not read with.
inline constexpr int kEvmInvalidParamsCode = -32602;

struct EvmWalletConnectTransaction {
    QString from; // "0x" and 40 lower-case hex digits
    QString to;
    std::optional<BigInt> value; // wei
    std::optional<BigInt> gasPrice;
    std::optional<BigInt> maxFeePerGas;
    std::optional<BigInt> maxPriorityFeePerGas;
    std::optional<BigInt> maxGas; // the gas limit
    std::optional<BigInt> nonce;
    qvcommon::Bytes data;

    // Either EIP-1559 fee field makes it an EIP-1559 transaction; neither, a legacy one.
    bool isEip1559() const { return maxFeePerGas.has_value() || maxPriorityFeePerGas.has_value(); }
    bool hasNoFeeField() const { return !gasPrice && !isEip1559(); }
    bool operator==(const EvmWalletConnectTransaction&) const = default;
};

// The dapp's transaction object. Missing "from" or "to", an address that does not read as one, or a
// member of the wrong kind is -32602 with the failure's description. A "gas" member that does not parse
// is logged and leaves the gas limit unset.
EvmOutcome<EvmWalletConnectTransaction> readEvmWalletConnectTransaction(const QJsonObject& object);

// The node calls the gas-limit rule needs. Each may throw; an EvmRpcError is the node's JSON-RPC error.
struct EvmGasLimitNode {
    std::function<QCoro::Task<BigInt>()> gasPrice;
    std::function<QCoro::Task<BigInt>(const EvmWalletConnectTransaction&, const BigInt& price)> estimateGas;
};

// A gas limit above 0 is kept; otherwise the node's estimate at the reference price (gas price, else max
// fee, else the node's gas price), unchanged. A legacy transaction without a gas price takes that price.
// A JSON-RPC error of the node is the outcome with its code and message; other failures are thrown.
QCoro::Task<EvmOutcome<EvmWalletConnectTransaction>>
ensureWCTransactionHasGasLimit(EvmWalletConnectTransaction tx, EvmGasLimitNode node);

// Raises the fees to the quote: the larger of the dapp's value and the quote's (the dapp's only when
// strictly greater), then keeps the priority fee within max fee minus base fee.
EvmWalletConnectTransaction mergeWCBufferedFees(EvmWalletConnectTransaction tx,
                                                const EvmWalletConnectFeeQuote& quote);

// Where the fee step gets its prices. Either may throw.
struct EvmFeeQuoteSource {
    std::function<QCoro::Task<std::optional<EvmWalletConnectFeeQuote>>()> quote;
    std::function<QCoro::Task<BigInt>()> gasPrice;
};
// With a quote, the merge above. Without one, or when getting it fails (logged), a transaction with no
// fee field takes the node's gas price and any other is left as it is; a failing gas price is thrown.
QCoro::Task<EvmWalletConnectTransaction> applyWCBufferedFees(EvmWalletConnectTransaction tx,
                                                             EvmFeeQuoteSource source);

// The localized labels of the sheet's transaction summary.
struct EvmTransactionLabels {
    QString value;
    QString from;
    QString to;
};
// "<Value>: <ether, 9 decimals> <symbol>", then "<From>: <address>" and "<To>: <address>", one per line.
QString transactionSummary(const EvmWalletConnectTransaction& tx, const QString& symbol,
                           const EvmTransactionLabels& labels);

// "0" for 0; six decimals from 0.0001 up; below that exponent notation with four digits after the point
// ("2.1000e-5").
QString formatNativeAmount(double amount);

// The network-fee row: `maxFee` for an EIP-1559 transaction (titled "Max network fee", else "Network
// fee"; the handler localizes the title); `amount` the fee in the native coin.
struct EvmFeeRow {
    bool maxFee = false;
    double amount = 0;
    QString text;
    bool operator==(const EvmFeeRow&) const = default;
};
// The fiat part of the row: the coin's price and the title of the fiat currency.
struct EvmFeeFiat {
    double price = 0;
    QString currency;
};
// None without a gas limit above 0 or a per-gas price above 0. The text is the amount and the symbol,
// then " (~ <fiat> <currency>)" when a price above 0 gives a fiat amount other than empty or "0.00".
std::optional<EvmFeeRow> buildFeeRow(const EvmWalletConnectTransaction& tx, const QString& symbol,
                                     const std::optional<EvmFeeFiat>& fiat);

} // namespace qv
