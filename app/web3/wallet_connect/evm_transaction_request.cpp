#include "web3/wallet_connect/evm_transaction_request.h"

#include "app_core/amount_parsing_proxy.h"
#include "core_services/print_v.h"
#include "qvcommon/encoding.h"
#include "wallets/evm/evm_chain_exceptions.h"
#include "wallets/evm/utils/evm_address.h"

#include <QJsonValue>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace qv {
namespace {

// Thrown while reading; becomes the -32602 answer.
struct BadMember : std::runtime_error {
    using std::runtime_error::runtime_error;
};

QString stripHexPrefix(QString text) {
    if (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X")))
        text.remove(0, 2);
    return text;
}

std::optional<BigInt> parseHexInteger(const QString& digits) {
    if (digits.isEmpty() || digits.size() > 64)
        return std::nullopt;
    for (QChar c : digits)
        if (c.unicode() > 0x7f || !std::isxdigit(static_cast<unsigned char>(c.toLatin1())))
            return std::nullopt;
    return BigInt(("0x" + digits.toStdString()).c_str());
}

std::optional<QString> text(const QJsonObject& object, const char* key) {
    const QJsonValue v = object.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw BadMember(std::string("The transaction member \"") + key + "\" is not a text");
    return v.toString();
}

std::optional<BigInt> quantity(const QJsonObject& object, const char* key) {
    const std::optional<QString> t = text(object, key);
    if (!t)
        return std::nullopt;
    std::optional<BigInt> v = parseHexInteger(stripHexPrefix(*t));
    if (!v)
        throw BadMember(std::string("The transaction member \"") + key +
                        "\" is not a hex number: " + t->toStdString());
    return v;
}

QString address(const QJsonObject& object, const char* key) {
    const std::optional<QString> t = text(object, key);
    if (!t)
        throw BadMember(std::string("The transaction has no \"") + key + "\" address");
    const std::optional<qvcommon::Bytes> bytes = evmchain::parseAddress(t->toStdString());
    if (!bytes)
        throw BadMember(std::string("The transaction's \"") + key +
                        "\" is not an address: " + t->toStdString());
    return QString::fromLatin1("0x") + QString::fromStdString(qvcommon::toHex(*bytes));
}

// The dapp's value only when strictly greater; an absent one counts as 0.
BigInt larger(const std::optional<BigInt>& own, const BigInt& quoted) {
    const BigInt mine = own.value_or(0);
    return mine > quoted ? mine : quoted;
}

double weiToCoin(const BigInt& wei) {
    return wei.convert_to<double>() / 1e18;
}

} // namespace

EvmOutcome<EvmWalletConnectTransaction> readEvmWalletConnectTransaction(const QJsonObject& object) {
    try {
        EvmWalletConnectTransaction tx;
        tx.from = address(object, "from");
        tx.to = address(object, "to");
        tx.value = quantity(object, "value");
        tx.gasPrice = quantity(object, "gasPrice");
        tx.maxFeePerGas = quantity(object, "maxFeePerGas");
        tx.maxPriorityFeePerGas = quantity(object, "maxPriorityFeePerGas");
        tx.maxGas = quantity(object, "maxGas");
        tx.nonce = quantity(object, "nonce");
        std::optional<QString> data = text(object, "input");
        if (!data)
            data = text(object, "data");
        if (data) {
            try {
                tx.data = qvcommon::fromHex(data->toStdString());
            } catch (const std::exception&) {
                throw BadMember("The transaction's data is not hex: " + data->toStdString());
            }
        }
        if (const std::optional<QString> gas = text(object, "gas"); gas && !tx.maxGas) {
            QString digits = *gas;
            if (const qsizetype lower = digits.indexOf(QLatin1String("0x")); lower >= 0)
                digits.remove(lower, 2);
            if (const qsizetype upper = digits.indexOf(QLatin1String("0X")); upper >= 0)
                digits.remove(upper, 2);
            if (std::optional<BigInt> limit = parseHexInteger(digits))
                tx.maxGas = limit;
            else
                printV(QString::fromLatin1("Failed to parse gas value: ") + *gas +
                       QString::fromLatin1(", error: not a hex number"));
        }
        return tx;
    } catch (const BadMember& e) {
        return EvmRequestError{kEvmInvalidParamsCode, QString::fromStdString(e.what()),
                               QString::fromStdString(e.what())};
    }
}

QCoro::Task<EvmOutcome<EvmWalletConnectTransaction>>
ensureWCTransactionHasGasLimit(EvmWalletConnectTransaction tx, EvmGasLimitNode node) {
    if (tx.maxGas && *tx.maxGas > 0)
        co_return tx;
    try {
        BigInt price = 0;
        if (tx.gasPrice) {
            price = *tx.gasPrice;
        } else if (tx.maxFeePerGas) {
            price = *tx.maxFeePerGas;
        } else {
            auto asked = node.gasPrice();
            price = co_await std::move(asked);
        }
        auto estimate = node.estimateGas(tx, price);
        const BigInt limit = co_await std::move(estimate);
        tx.maxGas = limit;
        if (!tx.isEip1559() && !tx.gasPrice)
            tx.gasPrice = price;
    } catch (const evmchain::EvmRpcError& e) {
        co_return EvmRequestError{static_cast<int>(e.code()), e.message(), e.message()};
    }
    co_return tx;
}

EvmWalletConnectTransaction mergeWCBufferedFees(EvmWalletConnectTransaction tx,
                                                const EvmWalletConnectFeeQuote& quote) {
    if (!tx.isEip1559()) {
        tx.gasPrice = larger(tx.gasPrice, quote.maxFeePerGas);
        return tx;
    }
    BigInt maxFee = larger(tx.maxFeePerGas, quote.maxFeePerGas);
    BigInt tip = larger(tx.maxPriorityFeePerGas, quote.maxPriorityFeePerGas);
    if (quote.baseFeePerGas) {
        const BigInt room = maxFee - *quote.baseFeePerGas;
        if (tip > room) {
            if (room > 0)
                tip = room;
            else
                maxFee = *quote.baseFeePerGas + tip;
        }
    }
    tx.maxFeePerGas = maxFee;
    tx.maxPriorityFeePerGas = tip;
    return tx;
}

QCoro::Task<EvmWalletConnectTransaction> applyWCBufferedFees(EvmWalletConnectTransaction tx,
                                                             EvmFeeQuoteSource source) {
    std::optional<EvmWalletConnectFeeQuote> quote;
    try {
        auto asked = source.quote();
        quote = co_await std::move(asked);
    } catch (const std::exception& e) {
        printV(QString::fromLatin1("WalletConnect fee refresh failed: ") + QString::fromUtf8(e.what()));
    }
    if (quote)
        co_return mergeWCBufferedFees(std::move(tx), *quote);
    if (tx.hasNoFeeField()) {
        auto price = source.gasPrice();
        tx.gasPrice = co_await std::move(price);
    }
    co_return tx;
}

QString transactionSummary(const EvmWalletConnectTransaction& tx, const QString& symbol,
                           const EvmTransactionLabels& labels) {
    char ether[64];
    std::snprintf(ether, sizeof ether, "%.9f", weiToCoin(tx.value.value_or(0)));
    return labels.value + QLatin1String(": ") + QString::fromLatin1(ether) + u' ' + symbol + u'\n' +
           labels.from + QLatin1String(": ") + tx.from + u'\n' + labels.to + QLatin1String(": ") + tx.to;
}

QString formatNativeAmount(double amount) {
    if (amount == 0)
        return QString::fromLatin1("0");
    char buffer[64];
    if (amount >= 0.0001) {
        std::snprintf(buffer, sizeof buffer, "%.6f", amount);
        return QString::fromLatin1(buffer);
    }
    // printf pads the exponent to two digits ("e-05"); the row shows it unpadded ("e-5").
    std::snprintf(buffer, sizeof buffer, "%.4e", amount);
    QString out = QString::fromLatin1(buffer);
    const qsizetype e = out.indexOf(u'e');
    if (e < 0)
        return out;
    const QString mantissa = out.left(e);
    QString exponent = out.mid(e + 1);
    const QChar sign = exponent.isEmpty() ? QChar(u'+') : exponent.front();
    exponent.remove(0, 1);
    while (exponent.size() > 1 && exponent.front() == u'0')
        exponent.remove(0, 1);
    return mantissa + u'e' + sign + exponent;
}

std::optional<EvmFeeRow> buildFeeRow(const EvmWalletConnectTransaction& tx, const QString& symbol,
                                     const std::optional<EvmFeeFiat>& fiat) {
    if (!tx.maxGas || *tx.maxGas <= 0)
        return std::nullopt;
    const std::optional<BigInt>& perGas = tx.isEip1559() ? tx.maxFeePerGas : tx.gasPrice;
    if (!perGas || *perGas <= 0)
        return std::nullopt;
    EvmFeeRow row;
    row.maxFee = tx.isEip1559();
    row.amount = weiToCoin(*tx.maxGas * *perGas);
    const QString amountText = formatNativeAmount(row.amount);
    row.text = amountText + u' ' + symbol;
    if (fiat && fiat->price > 0 && std::isfinite(fiat->price)) {
        try {
            const QString value = calculateFiatAmount(fiat->price, amountText);
            if (!value.isEmpty() && value != QLatin1String("0.00"))
                row.text += QString::fromLatin1(" (~ ") + value + u' ' + fiat->currency + u')';
        } catch (const std::exception& e) {
            printV(QString::fromLatin1("Fee row without fiat: ") + QString::fromUtf8(e.what()));
        }
    }
    return row;
}

} // namespace qv
