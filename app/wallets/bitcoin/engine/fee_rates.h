#pragma once
// Fee rates (sat/vB) of the Bitcoin family: where they come from, the rate of a priority, the
// rough fees the send screens show before a transaction exists, and size tables by script type.

#include "core/transaction_priority.h"
#include "wallets/bitcoin/addresses/bitcoin_address_type.h"
#include "wallets/bitcoin/electrum/electrum_client.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace qv {

// Slow, medium and fast from a mempool fee answer {"economyFee", "hourFee", "fastestFee"}: medium
// above slow when they tie, fast above medium. None for a body that is not a JSON object or a
// field that is not a number; a missing field counts 0.
std::optional<QList<int>> feeRatesFromMempoolAnswer(const QByteArray& body);
// Exactly three rates, each at least 1.
bool isValidFeeRates(const QList<int>& rates);

// The rate list's entry for a Bitcoin-family priority's raw number; 0 for anything else.
int feeRateFor(const QList<int>& feeRates, const TransactionPriority& priority);

// Bytes per input in the rough formulas: Dogecoin counts larger inputs.
inline constexpr int roughInputSize = 68;
inline constexpr int roughDogecoinInputSize = 180;

// rate × size, or rate × (inputs × inputSize + outputs × 34 + 10).
qint64 feeAmountWithFeeRate(qint64 rate, int inputs, int outputs, std::optional<qint64> size = std::nullopt,
                            int inputSize = roughInputSize);

struct RoughCoin {
    qint64 value = 0;
    bool isSending = true;
};
// The fee of the sending coins, taken in order until they cover the amount, with two outputs; 0
// when they never do.
qint64 calculateEstimatedFeeWithFeeRate(qint64 rate, qint64 amount, const QList<RoughCoin>& coins,
                                        int inputSize = roughInputSize);

int estimatedInputSize(BitcoinAddressType type);
int estimatedOutputSize(BitcoinAddressType type);
// The virtual size of a raw transaction; throws for bytes that are not one transaction.
qint64 transactionVSize(const QString& rawHex);

// "1.0" for 100000000: at least one and at most eight fraction digits.
QString bitcoinAmountToString(qint64 amount);
// Decimal text to base units, rounded half away from zero; 0 for text that does not parse.
qint64 stringDoubleToBitcoinAmount(const QString& text);

// Where the engine's fee rates come from: the mempool fee service for Bitcoin when the user allows
// it, else the server's estimates; a failed refresh keeps the previous rates (test networks: 1, 1, 1).
class FeeRateSource {
public:
    // The mempool service's body; throws on a transport failure or time-out.
    using MempoolFetch = std::function<QCoro::Task<QByteArray>()>;
    static constexpr std::chrono::seconds mempoolTimeout{15};

    struct Inputs {
        bool mempoolAllowed = false; // Bitcoin wallet and the user's preference
        bool isTestnet = false;
        MempoolFetch mempool;
        ElectrumClient* client = nullptr;
    };

    // The new rates, or `current` when no source gave valid ones.
    static QCoro::Task<QList<int>> refresh(Inputs inputs, QList<int> current);
};

} // namespace qv
