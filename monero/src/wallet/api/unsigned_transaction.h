#pragma once
// A set of unsigned transactions loaded by the wallet that holds the spend key: reviewed, then signed.

#include "wallet2_api.h"

#include "monero_wallet/monero_engine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Monero {

class WalletImpl;

class UnsignedTransactionImpl final : public UnsignedTransaction {
public:
    explicit UnsignedTransactionImpl(WalletImpl& wallet);
    ~UnsignedTransactionImpl() override;

    int status() const override { return m_status; }
    std::string errorString() const override { return m_errorString; }
    std::vector<uint64_t> amount() const override;
    std::vector<uint64_t> fee() const override;
    std::vector<uint64_t> mixin() const override;
    std::string confirmationMessage() const override { return m_confirmationMessage; }
    std::vector<std::string> paymentId() const override;
    std::vector<std::string> recipientAddress() const override;
    uint64_t minMixinCount() const override;
    uint64_t txCount() const override;
    bool sign(const std::string& signedFileName) override;
    std::string signUR(int maxFragmentLength) override;

    // For the loaders.
    void setTransactions(std::unique_ptr<monero_wallet::UnsignedTransactions> transactions);
    const monero_wallet::UnsignedTransactions* transactions() const { return m_transactions.get(); }
    void setError(const std::string& message);
    // Checks that change goes back only where the destinations pay, and writes the confirmation message;
    // false with the status set at the first transaction that fails. The count is asked again each step.
    bool checkLoadedTx(const std::function<std::size_t()>& count,
                       const std::function<monero_wallet::ConstructionData(std::size_t)>& transaction,
                       const std::string& extraMessage);

private:
    std::vector<monero_wallet::ConstructionData> all() const;

    WalletImpl& m_wallet;
    int m_status = Status_Ok;
    std::string m_errorString;
    std::unique_ptr<monero_wallet::UnsignedTransactions> m_transactions;
    std::string m_confirmationMessage;
};

} // namespace Monero
