#pragma once
// A Zcash payment planned by the engine and waiting for the user's confirmation, and the planning itself:
// payments spend only from the newest shielded pool (Orchard, or Ironwood once active); the engine plans
// them as a partially created transaction which commit signs, extracts and broadcasts.

#include "core/money.h"
#include "core/pending_transaction.h"
#include "core/transaction_priority.h"
#include "wallets/zcash/zcash_transaction_credentials.h"
#include "wallets/zcash/zenvik_api/zenvik_lib.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv::zcashwallet {

// The asset id of native ZEC, put into every recipient.
std::vector<std::uint8_t> zecBase();

// What a payment needs of its wallet and of the engine. The wallet fills it with its own members and the
// bridge's operations; every engine call runs inside runWithCoin, under the engine lock.
struct ZcashPaymentWallet {
    CryptoCurrency::Ptr currency;
    std::function<QCoro::Task<void>()> updateBalance;
    // The spendable balance; none without a balance entry.
    std::function<std::optional<Money>()> available;
    std::function<QCoro::Task<void>(std::function<QCoro::Task<void>(zenvik::Coin)>)> runWithCoin;
    std::function<void(QString, Money)> rememberPendingOutgoingAmount;
    std::function<QCoro::Task<void>()> updateTransactions;

    std::function<QCoro::Task<bool>(zenvik::Coin)> isIronwoodActive;
    std::function<QCoro::Task<zenvik::PcztPackage>(std::vector<zenvik::Recipient>, zenvik::PaymentOptions,
                                                   zenvik::Coin)>
        prepare;
    std::function<zenvik::TxPlan(zenvik::PcztPackage, zenvik::Coin)> toPlan;
    std::function<QCoro::Task<zenvik::PcztPackage>(zenvik::PcztPackage, zenvik::Coin)> signTransaction;
    std::function<QCoro::Task<std::vector<std::uint8_t>>(zenvik::PcztPackage)> extractTransaction;
    std::function<QCoro::Task<std::uint32_t>(zenvik::Coin)> getCurrentHeight;
    std::function<QCoro::Task<std::string>(std::uint32_t, std::vector<std::uint8_t>, zenvik::Coin)>
        broadcastTransaction;

    // The engine functions above set to the bridge's operations.
    void useBridge();
};

class PendingZcashTransaction final : public PendingTransaction {
public:
    PendingZcashTransaction(std::shared_ptr<const ZcashPaymentWallet> wallet,
                            std::shared_ptr<const ZcashTransactionCredentials> credentials,
                            zenvik::PcztPackage package, Money fee, Money balance,
                            std::uint64_t tryReduceFeeAmount);

    // Empty until a commit succeeded: then the normalised id of the broadcast transaction.
    QString id() const override { return m_id; }
    Money amount() const override;
    Money fee() const override { return m_fee; }
    QString amountFormatted() const override { return amount().toString(); }
    // The raw transaction once extracted by a commit; empty before.
    QString hex() const override { return m_hex; }
    const zenvik::PcztPackage& package() const { return m_package; }
    const Money& balance() const { return m_balance; }
    const ZcashTransactionCredentials& credentials() const { return *m_credentials; }

    // Signs, extracts and broadcasts under the engine lock; the node must answer with a 64-digit id, or
    // TransactionCommitFailed carries its answer. Then the history and the balance are refreshed.
    QCoro::Task<void> commit() override;
    bool shouldCommitUR() const override { return false; }
    QCoro::Task<QMap<QString, QString>> commitUR() override;

private:
    std::shared_ptr<const ZcashPaymentWallet> m_wallet;
    std::shared_ptr<const ZcashTransactionCredentials> m_credentials;
    zenvik::PcztPackage m_package;
    Money m_fee;
    Money m_balance;
    std::uint64_t m_tryReduceFeeAmount;
    QString m_id;
    QString m_hex;
};

// Planning a payment with the one send-all retry.
class ZcashPayment {
public:
    // The fee table by Monero-style priority, in zatoshis; the amount plays no part.
    static qint64 internalCalculateEstimatedFee(const TransactionPriority& priority);
    // The shortfall in zatoshis that an engine refusal names ("Not enough funds, X more ZEC required"),
    // rounded up; none when the text does not name a positive one.
    static std::optional<std::uint64_t> shortfallOf(const QString& error);

    // Plans the payment; when funds fall short by a named amount, tries once more with every send-all
    // output shrunk by it. Planning failures reach the caller as the engine's text.
    static QCoro::Task<std::shared_ptr<PendingZcashTransaction>>
    _createTransaction(std::shared_ptr<const ZcashPaymentWallet> wallet,
                       std::shared_ptr<const ZcashTransactionCredentials> credentials,
                       std::uint64_t tryReduceFeeAmount = 0);
    // The fee of the engine's plan; when the plan cannot be read, the shrink of the retry, else the
    // Automatic fee.
    static Money _feeFromTxPlan(const ZcashPaymentWallet& wallet, const zenvik::PcztPackage& package,
                                std::uint64_t tryReduceFeeAmount, const zenvik::Coin& coin);
};

} // namespace qv::zcashwallet
