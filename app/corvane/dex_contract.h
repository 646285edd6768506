#pragma once
// A DEX contract bound to one address and its own ABI: prepared calls, encoding with tuples taken from
// maps, decoding, and reads through the chain client; the ERC-20 allowance check that yields an approval;
// and the ABI of every DEX contract, by role.

#include "corvane/corvane_client.h"

#include <QJsonArray>

#include <memory>

namespace qv {

enum class DexAbiRole {
    wbnbOrderContract, // the order contract of the WBNB market (range sell orders, limit orders)
    twapContract,      // the TWAP contract of either market
    usdtTwapContract,  // the one-function view of the USDT market's TWAP contract
    zap,               // the liquidity zap
    pair,              // the KVN/WBNB pair of the V2 DEX
    positionManager,   // legacy range positions
    poolManager,
    rangeExit,
    poolKeyContract,
};

// The ABI JSON text of a role.
QString dexAbi(DexAbiRole role);

class DexContract {
public:
    // std::invalid_argument (or AbiError) for ABI text that is not a list of ABI entries.
    DexContract(std::shared_ptr<CorvaneClient> client, QString address, const QString& abiJson);

    const QString& address() const { return m_address; }
    const QJsonArray& definitions() const { return m_definitions; }
    const qvcommon::abi::ContractAbi& abi() const { return m_abi; }

    // `minimum` is accepted for the callers' symmetry and not used.
    CorvaneCall call(const QString& function, const QVariantList& arguments, const QString& description,
                     std::optional<BigInt> value = std::nullopt,
                     std::optional<qint64> deadline = std::nullopt,
                     std::optional<BigInt> minimum = std::nullopt) const;
    // std::out_of_range for an unknown name, std::invalid_argument "Invalid arguments" for a wrong count.
    QString encode(const QString& function, const QVariantList& arguments) const;
    // Integers also as decimal or 0x texts, tuples as maps by component name, bytes also as hex texts.
    static qvcommon::abi::Value input(const qvcommon::abi::Parameter& parameter, const QVariant& value);
    // Top-level addresses as lower-case texts; everything else as the codec gives it. One value, or the list.
    QVariant decode(const QString& function, const QString& data) const;
    QCoro::Task<QVariant> read(QString function, QVariantList arguments = {},
                               QString blockTag = QStringLiteral("latest")) const;

private:
    const qvcommon::abi::Entry& parsedFunction(const QString& function) const;

    std::shared_ptr<CorvaneClient> m_client;
    QString m_address;
    QJsonArray m_definitions;
    qvcommon::abi::ContractAbi m_abi;
};

// The approval `spender` needs for `amount` of `token`, or none when the allowance covers it. A smaller
// non-zero allowance is first reset to 0; the next check, after that transaction, approves the amount.
QCoro::Task<std::optional<CorvaneCall>> dexApproval(std::shared_ptr<CorvaneClient> client, QString token,
                                                    QString spender, BigInt amount, QString symbol);

} // namespace qv
