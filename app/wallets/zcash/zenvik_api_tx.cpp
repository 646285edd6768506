#include "wallets/zcash/zenvik_api_tx.h"

#include "core_services/block_heights.h"

#include <algorithm>
#include <stdexcept>

namespace qv::zcashwallet {

QString txTypeName(TxType type) {
    switch (type) {
    case TxType::unknown:
        return QStringLiteral("unknown");
    case TxType::selfTransfer:
        return QStringLiteral("selfTransfer");
    case TxType::receive:
        return QStringLiteral("receive");
    case TxType::sent:
        return QStringLiteral("sent");
    case TxType::unshield:
        return QStringLiteral("unshield");
    case TxType::shield:
        return QStringLiteral("shield");
    case TxType::transparentSelfTransfer:
        return QStringLiteral("transparentSelfTransfer");
    }
    return QStringLiteral("unknown");
}

TxType txTypeForCode(std::optional<std::uint8_t> code) {
    if (!code)
        return TxType::unknown;
    switch (*code) {
    case 0:
        return TxType::selfTransfer;
    case 1:
        return TxType::receive;
    case 2:
        return TxType::sent;
    case 4:
        return TxType::unshield;
    case 8:
        return TxType::shield;
    case 12:
        return TxType::transparentSelfTransfer;
    default:
        return TxType::unknown;
    }
}

QString uint8ListToHex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    QString out;
    out.reserve(int(bytes.size() * 2));
    for (std::uint8_t b : bytes) {
        out += QChar(digits[b >> 4]);
        out += QChar(digits[b & 0xf]);
    }
    return out;
}

ZenvikApiTx::ZenvikApiTx(zenvik::Tx tx, zenvik::TxAccount txAccount)
    : m_tx(std::move(tx)), m_txAccount(std::move(txAccount)) {}

QString ZenvikApiTx::txHash() const {
    std::vector<std::uint8_t> reversed(m_txAccount.txid.rbegin(), m_txAccount.txid.rend());
    return uint8ListToHex(reversed);
}

BigInt ZenvikApiTx::calcValue() const {
    BigInt sum = 0;
    for (const auto& note : m_txAccount.notes)
        sum += note.value;
    for (const auto& output : m_txAccount.outputs)
        sum -= output.value;
    for (const auto& spend : m_txAccount.spends)
        sum -= spend.value;
    return sum;
}

BigInt ZenvikApiTx::signedValue() const {
    return m_tx.value != 0 ? BigInt(m_tx.value) : calcValue();
}

BigInt ZenvikApiTx::value() const {
    BigInt v = signedValue();
    return v < 0 ? BigInt(-v) : v;
}

std::uint32_t ZenvikApiTx::height() const {
    return std::max(m_tx.height, m_txAccount.height);
}

QDateTime ZenvikApiTx::time() const {
    const std::uint32_t seconds = std::max(m_tx.time, m_txAccount.time);
    if (seconds != 0)
        return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    if (const std::uint32_t h = height(); h != 0) {
        try {
            return ZcashHeight::getTimeByBlockHeight(h).toLocalTime();
        } catch (const std::out_of_range&) {
            // A height beyond any date: the row still shows, dated now.
        }
    }
    return QDateTime::currentDateTime();
}

TransactionDirection ZenvikApiTx::direction() const {
    switch (type()) {
    case TxType::sent:
        return TransactionDirection::outgoing;
    case TxType::unknown:
        return signedValue() > 0 ? TransactionDirection::incoming : TransactionDirection::outgoing;
    default:
        return TransactionDirection::incoming;
    }
}

std::optional<QString> ZenvikApiTx::memo() const {
    if (m_txAccount.memos.empty() || !m_txAccount.memos.front().memo)
        return std::nullopt;
    return QString::fromStdString(*m_txAccount.memos.front().memo);
}

BigInt ZenvikApiTx::transparentOrSaplingSpent() const {
    BigInt sum = 0;
    for (const auto& spend : m_txAccount.spends)
        if (spend.pool == kPoolTransparent || spend.pool == kPoolSapling)
            sum += spend.value;
    return sum;
}

BigInt ZenvikApiTx::orchardSpent() const {
    BigInt sum = 0;
    for (const auto& spend : m_txAccount.spends)
        if (spend.pool == kPoolOrchard)
            sum += spend.value;
    return sum;
}

BigInt ZenvikApiTx::receivedIn(std::uint8_t pool) const {
    BigInt notes = 0;
    for (const auto& note : m_txAccount.notes)
        if (note.pool == pool)
            notes += note.value;
    if (notes > 0)
        return notes;
    BigInt outputs = 0;
    for (const auto& output : m_txAccount.outputs)
        if (output.pool == pool)
            outputs += output.value;
    return outputs;
}

std::vector<std::uint8_t> ZenvikApiTx::notePools() const {
    std::vector<std::uint8_t> pools;
    for (const auto& note : m_txAccount.notes)
        pools.push_back(note.pool);
    return pools;
}

std::vector<std::uint8_t> ZenvikApiTx::spendPools() const {
    std::vector<std::uint8_t> pools;
    for (const auto& spend : m_txAccount.spends)
        pools.push_back(spend.pool);
    return pools;
}

QStringList ZenvikApiTx::outputAddresses() const {
    QStringList out;
    for (const auto& output : m_txAccount.outputs)
        if (!output.address.empty())
            out << QString::fromStdString(output.address);
    return out;
}

std::vector<ZenvikApiTx::OutputWithAddress> ZenvikApiTx::outputsWithAddress() const {
    std::vector<OutputWithAddress> out;
    for (const auto& output : m_txAccount.outputs)
        if (!output.address.empty())
            out.push_back({QString::fromStdString(output.address), output.pool, BigInt(output.value)});
    return out;
}

} // namespace qv::zcashwallet
