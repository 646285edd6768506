#include "wallets/bitcoin/engine/fee_rates.h"

#include "core_services/print_v.h"
#include "qvcommon/encoding.h"
#include "wallets/bitcoin/tx/transaction.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace qv {

std::optional<QList<int>> feeRatesFromMempoolAnswer(const QByteArray& body) {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject json = doc.object();
    int fields[3] = {0, 0, 0};
    const char* names[3] = {"economyFee", "hourFee", "fastestFee"};
    for (int i = 0; i < 3; ++i) {
        const QJsonValue v = json.value(QLatin1String(names[i]));
        if (v.isUndefined())
            continue;
        if (!v.isDouble() || !std::isfinite(v.toDouble()) || std::abs(v.toDouble()) > 1e9)
            return std::nullopt;
        fields[i] = int(v.toDouble());
    }
    const int slow = fields[0];
    const int medium = fields[1] == slow ? fields[1] + 1 : fields[1];
    const int fast = fields[2] > medium ? fields[2] : medium + 1;
    return QList<int>{slow, medium, fast};
}

bool isValidFeeRates(const QList<int>& rates) {
    return rates.size() == 3 && std::ranges::all_of(rates, [](int r) { return r >= 1; });
}

int feeRateFor(const QList<int>& feeRates, const TransactionPriority& priority) {
    if (!dynamic_cast<const BitcoinTransactionPriority*>(&priority))
        return 0;
    const int raw = priority.raw();
    return raw >= 0 && raw < feeRates.size() ? feeRates[raw] : 0;
}

qint64 feeAmountWithFeeRate(qint64 rate, int inputs, int outputs, std::optional<qint64> size, int inputSize) {
    if (size)
        return rate * *size;
    return rate * (qint64(inputs) * inputSize + qint64(outputs) * 34 + 10);
}

qint64 calculateEstimatedFeeWithFeeRate(qint64 rate, qint64 amount, const QList<RoughCoin>& coins,
                                        int inputSize) {
    qint64 sum = 0;
    int count = 0;
    for (const RoughCoin& coin : coins) {
        if (sum >= amount)
            break;
        if (coin.isSending) {
            sum += coin.value;
            ++count;
        }
    }
    if (sum < amount)
        return 0;
    return rate * (qint64(count) * inputSize + 78);
}

int estimatedInputSize(BitcoinAddressType type) {
    switch (type) {
    case BitcoinAddressType::p2pkh:
        return 148;
    case BitcoinAddressType::p2shP2wpkh:
        return 91;
    case BitcoinAddressType::p2tr:
    case BitcoinAddressType::p2sp:
        return 58;
    case BitcoinAddressType::p2wsh:
        return 105;
    default:
        return 68;
    }
}

int estimatedOutputSize(BitcoinAddressType type) {
    switch (type) {
    case BitcoinAddressType::p2pkh:
        return 34;
    case BitcoinAddressType::p2shP2wpkh:
        return 32;
    case BitcoinAddressType::p2tr:
    case BitcoinAddressType::p2wsh:
    case BitcoinAddressType::p2sp:
        return 43;
    default:
        return 31;
    }
}

qint64 transactionVSize(const QString& rawHex) {
    const auto bytes = qvcommon::fromHex(rawHex.toStdString());
    return qint64(btc::Transaction::parse(bytes).vsize());
}

QString bitcoinAmountToString(qint64 amount) {
    QString text = QLocale().toString(double(amount) / 100000000.0, 'f', 8);
    const QChar point = QLocale().decimalPoint().front();
    // Trailing zeros go, down to one fraction digit.
    while (text.endsWith(QLatin1Char('0')) && text.size() >= 2 && text[text.size() - 2] != point)
        text.chop(1);
    return text;
}

qint64 stringDoubleToBitcoinAmount(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return 0;
    const double scaled = std::round(value * 100000000.0);
    if (!std::isfinite(scaled) || std::abs(scaled) > 9.2e18)
        return 0;
    return qint64(scaled);
}

QCoro::Task<QList<int>> FeeRateSource::refresh(Inputs inputs, QList<int> current) {
    if (inputs.mempoolAllowed && inputs.mempool) {
        try {
            const QByteArray body = co_await inputs.mempool();
            if (const auto rates = feeRatesFromMempoolAnswer(body))
                co_return *rates;
            printV(QStringLiteral("updateFeeRates: mempool fee answer is not usable"));
        } catch (const std::exception& e) {
            printV(QStringLiteral("updateFeeRates: mempool fee request failed: ") +
                   QString::fromUtf8(e.what()));
        }
    }
    if (inputs.client) {
        const QList<int> server = co_await inputs.client->feeRates();
        if (isValidFeeRates(server))
            co_return server;
    }
    if (inputs.isTestnet)
        co_return QList<int>{1, 1, 1};
    co_return current;
}

} // namespace qv
