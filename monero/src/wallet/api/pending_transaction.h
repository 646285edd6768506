#pragma once
// Transactions the wallet built and holds until they are broadcast or written out.

#include "wallet2_api.h"

#include "monero_wallet/monero_engine.h"

#include <memory>
#include <string>
#include <vector>

namespace Monero {

class WalletImpl;

class PendingTransactionImpl : public PendingTransaction {
public:
    explicit PendingTransactionImpl(WalletImpl& wallet);
    ~PendingTransactionImpl() override;

    int status() const override { return m_status; }
    std::string errorString() const override { return m_errorString; }
    bool commit(const std::string& filename = {}, bool overwrite = false) override;
    std::string commitUR(int maxFragmentLength = 130) override;
    std::string commitTrezor(uint64_t index) override;
    uint64_t amount() const override;
    uint64_t dust() const override;
    uint64_t fee() const override;
    std::vector<std::string> txid() const override;
    uint64_t txCount() const override;
    std::vector<uint32_t> subaddrAccount() const override;
    std::vector<std::set<uint32_t>> subaddrIndices() const override;
    std::string multisigSignData() override;
    void signMultisigTx() override;
    std::vector<std::string> signersKeys() const override;
    std::vector<std::string> hex() const override;
    std::vector<std::string> txKey() const override;

    // Filled by the wallet that built it.
    void setTransactions(std::unique_ptr<monero_wallet::Transactions> transactions) {
        if (transactions)
            m_pendingTx = std::move(transactions);
    }
    monero_wallet::Transactions& transactions() const { return *m_pendingTx; }
    void setSigners(std::vector<monero_wallet::Key> signers) { m_signerKeys = std::move(signers); }
    void setStatus(int status, const std::string& message) {
        m_status = status;
        m_errorString = message;
    }

private:
    std::vector<monero_wallet::Transactions::Summary> summaries() const;
    void broadcast();

    WalletImpl& m_owner;
    int m_status = Status_Ok;
    std::string m_errorString;
    std::unique_ptr<monero_wallet::Transactions> m_pendingTx; // never null
    // In the order the library listed them; each appears once.
    std::vector<monero_wallet::Key> m_signerKeys;
};

} // namespace Monero
