#include "wallets/evm/utils/evm_chain_utils.h"

namespace qv::evmchain {

namespace {

const BigInt kGwei = 1000000000;
const BigInt kMwei = 1000000;

} // namespace

bool hasPriorityFee(int chainId) {
    return chainId != 56 && chainId != 4663 && chainId != 42161;
}

BigInt getTotalPriorityFee(int chainId, const EVMChainTransactionPriority* priority) {
    if (!priority || !hasPriorityFee(chainId))
        return 0;
    const bool medium = priority == &EVMChainTransactionPriority::medium();
    const bool fast = priority == &EVMChainTransactionPriority::fast();
    switch (chainId) {
    case 137:
        return kGwei * (medium ? 40 : fast ? 60 : 25);
    case 8453:
        return kMwei * (medium ? 3 : fast ? 5 : 1);
    default:
        return kGwei * priority->tip();
    }
}

BigInt bufferedGasPrice(int chainId, const BigInt& gasPrice, const std::optional<BigInt>& baseFee,
                        const BigInt& priorityFee) {
    if (chainId == 56)
        return gasPrice;
    if (!baseFee || *baseFee == 0)
        return gasPrice + priorityFee;
    const BigInt total = *baseFee + priorityFee;
    const BigInt byOnePercent = total + total / 100;
    const BigInt byMargin = total * (hasPriorityFee(chainId) ? 115 : 105) / 100;
    return byOnePercent > byMargin ? byOnePercent : byMargin;
}

BigInt estimateGasPrice(int chainId, const BigInt& gasPrice, const std::optional<BigInt>& baseFee,
                        const BigInt& priorityFee) {
    if (chainId == 56)
        return gasPrice;
    if (baseFee)
        return *baseFee + priorityFee;
    return gasPrice + priorityFee;
}

BigInt sendAllFee(int chainId, const BigInt& estimatedFee) {
    if (chainId != 8453)
        return estimatedFee;
    const BigInt tenPercent = estimatedFee * 110 / 100;
    const BigInt plusFloor = estimatedFee + 10000;
    return tenPercent > plusFloor ? tenPercent : plusFloor;
}

bool isValidContractData(const QString& hex) {
    const QStringView digits =
        hex.startsWith(QStringLiteral("0x")) ? QStringView(hex).mid(2) : QStringView(hex);
    if (digits.size() <= 72)
        return false;
    for (QChar c : digits.mid(72)) {
        if (c != u'0')
            return true;
    }
    return false;
}

std::optional<QString> memoCallData(const QString& memo) {
    if (memo.isEmpty())
        return std::nullopt;
    return QStringLiteral("0x") + QString::fromLatin1(memo.toUtf8().toHex());
}

} // namespace qv::evmchain
