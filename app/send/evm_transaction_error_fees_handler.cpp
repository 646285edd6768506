#include "send/evm_transaction_error_fees_handler.h"

#include "app_core/amount_parsing_proxy.h"
#include "core/big_int.h"
#include "core/money.h"
#include "core/qova_exception.h"
#include "forms/ecma_pattern.h"

#include <cmath>

namespace qv {

namespace {

const QString kBalance = QStringLiteral("balance");
const QString kTxCost = QStringLiteral("txCost");
const QString kOvershot = QStringLiteral("overshot");
const QString kRequired = QStringLiteral("required");
const QString kBalanceWei = QStringLiteral("balanceWei");
const QString kTxCostWei = QStringLiteral("txCostWei");
const QString kOvershotWei = QStringLiteral("overshotWei");

BigInt readWei(const QMap<QString, QString>& values, const QString& key) {
    const auto found = values.constFind(key);
    if (found == values.constEnd())
        throw FormatException(QStringLiteral("missing ") + key);
    QString digits = found.value();
    const bool negative = digits.startsWith(QLatin1Char('-'));
    if (negative)
        digits = digits.mid(1);
    if (digits.isEmpty())
        throw FormatException(QStringLiteral("no number for ") + key);
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw FormatException(QStringLiteral("not a number for ") + key);
    }
    const BigInt value = bigIntFromDecimalDigits(digits);
    return negative ? BigInt(-value) : value;
}

QString nativeText(const BigInt& wei) {
    return formatFixed(wei, 18, 8);
}

QString fiatText(const BigInt& wei, double price) {
    const double product = wei.convert_to<double>() / 1e18 * price;
    if (!std::isfinite(product) || product == 0)
        return QStringLiteral("0.00");
    return twoDecimalText(product);
}

QMap<QString, QString> renamed(const QMap<QString, QString>& values) {
    QMap<QString, QString> out;
    const std::pair<QString, QString> names[] = {
        {kBalance, kBalanceWei}, {kTxCost, kTxCostWei}, {kOvershot, kOvershotWei}};
    for (const auto& [from, to] : names) {
        if (values.contains(from))
            out.insert(to, values.value(from));
    }
    return out;
}

std::function<QMap<QString, QString>(const QRegularExpressionMatch&)> groups(int balance, int txCost,
                                                                             int overshot) {
    return [=](const QRegularExpressionMatch& match) {
        return QMap<QString, QString>{{kBalance, match.captured(balance)},
                                      {kTxCost, match.captured(txCost)},
                                      {kOvershot, match.captured(overshot)}};
    };
}

} // namespace

const QList<ErrorPattern>& EVMTransactionErrorFeesHandler::errorPatterns() {
    static const QList<ErrorPattern> patterns = {
        {QStringLiteral("have\\s+(\\d+)\\s+want\\s+(\\d+)"),
         [](const QRegularExpressionMatch& match) {
             return QMap<QString, QString>{{kBalance, match.captured(1)}, {kRequired, match.captured(2)}};
         },
         [](const QMap<QString, QString>& values) {
             const BigInt balance = readWei(values, kBalance);
             const BigInt required = readWei(values, kRequired);
             return QMap<QString, QString>{
                 {kBalanceWei, QString::fromStdString(balance.str())},
                 {kTxCostWei, QString::fromStdString(required.str())},
                 {kOvershotWei, QString::fromStdString(BigInt(required - balance).str())}};
         }},
        {QStringLiteral("balance\\s+(\\d+),\\s*queued\\s+cost\\s+(\\d+),\\s*tx\\s+cost\\s+(\\d+),\\s*"
                        "overshot\\s+(\\d+)"),
         groups(1, 3, 4), renamed},
        {QStringLiteral("balance\\s+(\\d+),\\s*tx\\s+cost\\s+(\\d+),\\s*overshot\\s+(\\d+)"), groups(1, 2, 3),
         renamed},
        {QStringLiteral("balance\\s+(\\d+).*tx\\s+cost\\s+(\\d+).*overshot\\s+(\\d+)"), groups(1, 2, 3),
         renamed},
        {QStringLiteral("insufficient\\s+funds\\s+for\\s+gas\\s*\\*\\s*price\\s*\\+\\s*value"),
         [](const QRegularExpressionMatch&) {
             return QMap<QString, QString>{{kBalance, QStringLiteral("0")},
                                           {kTxCost, QStringLiteral("0")},
                                           {kOvershot, QStringLiteral("0")}};
         },
         renamed},
    };
    return patterns;
}

EVMTransactionErrorFeesHandler
EVMTransactionErrorFeesHandler::parseEthereumFeesErrorMessage(const QString& errorMessage, double price) {
    for (const ErrorPattern& errorPattern : errorPatterns()) {
        const QRegularExpressionMatch match =
            EcmaPattern(errorPattern.pattern, true).firstMatch(errorMessage);
        if (!match.hasMatch())
            continue;
        try {
            return _createHandlerFromValues(errorPattern.transformer(errorPattern.extractor(match)), price);
        } catch (const std::exception&) {
            // The next wording may still read the text.
        }
    }
    EVMTransactionErrorFeesHandler unparsed;
    unparsed.errorCode = kCouldNotParse;
    return unparsed;
}

EVMTransactionErrorFeesHandler
EVMTransactionErrorFeesHandler::_createHandlerFromValues(const QMap<QString, QString>& values, double price) {
    const BigInt balance = readWei(values, kBalanceWei);
    const BigInt txCost = readWei(values, kTxCostWei);
    const BigInt overshot = readWei(values, kOvershotWei);
    if (balance.is_zero() && txCost.is_zero() && overshot.is_zero())
        return genericInsufficientFunds();
    EVMTransactionErrorFeesHandler handler;
    handler.balanceNative = nativeText(balance);
    handler.balanceFiat = fiatText(balance, price);
    handler.txCostNative = nativeText(txCost);
    handler.txCostFiat = fiatText(txCost, price);
    handler.overshotNative = nativeText(overshot);
    handler.overshotFiat = fiatText(overshot, price);
    return handler;
}

EVMTransactionErrorFeesHandler EVMTransactionErrorFeesHandler::genericInsufficientFunds() {
    EVMTransactionErrorFeesHandler handler;
    const QString zero = QStringLiteral("0");
    handler.balanceNative = handler.balanceFiat = handler.txCostNative = handler.txCostFiat = zero;
    handler.overshotNative = handler.overshotFiat = zero;
    handler.errorCode = kGenericInsufficientFunds;
    return handler;
}

} // namespace qv
