#include "pending_transaction.h"

#include "utils.h"
#include "wallet.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace Monero {

namespace lib = monero_wallet::library;
using detail::logLine;
using lib::LogLevel;
using monero_wallet::EngineError;

PendingTransaction::~PendingTransaction() = default;

PendingTransactionImpl::PendingTransactionImpl(WalletImpl& wallet) : m_owner(wallet) {}
PendingTransactionImpl::~PendingTransactionImpl() = default;

std::vector<monero_wallet::Transactions::Summary> PendingTransactionImpl::summaries() const {
    return m_pendingTx ? m_pendingTx->summaries() : std::vector<monero_wallet::Transactions::Summary>{};
}

uint64_t PendingTransactionImpl::amount() const {
    uint64_t total = 0;
    for (const auto& summary : summaries())
        total += summary.amount;
    return total;
}
uint64_t PendingTransactionImpl::dust() const {
    uint64_t total = 0;
    for (const auto& summary : summaries())
        total += summary.dust;
    return total;
}
uint64_t PendingTransactionImpl::fee() const {
    uint64_t total = 0;
    for (const auto& summary : summaries())
        total += summary.fee;
    return total;
}
std::vector<std::string> PendingTransactionImpl::txid() const {
    std::vector<std::string> out;
    for (const auto& summary : summaries())
        out.push_back(summary.hash);
    return out;
}
uint64_t PendingTransactionImpl::txCount() const {
    return m_pendingTx ? m_pendingTx->count() : 0;
}
std::vector<uint32_t> PendingTransactionImpl::subaddrAccount() const {
    std::vector<uint32_t> out;
    for (const auto& summary : summaries())
        out.push_back(summary.account);
    return out;
}
std::vector<std::set<uint32_t>> PendingTransactionImpl::subaddrIndices() const {
    std::vector<std::set<uint32_t>> out;
    for (const auto& summary : summaries())
        out.push_back(summary.subaddressIndices);
    return out;
}
std::vector<std::string> PendingTransactionImpl::signersKeys() const {
    std::vector<std::string> out;
    for (const auto& key : m_signerKeys)
        out.push_back(lib::base58(key));
    return out;
}
std::vector<std::string> PendingTransactionImpl::hex() const {
    std::vector<std::string> out;
    for (const auto& summary : summaries())
        out.push_back(summary.hex);
    return out;
}
std::vector<std::string> PendingTransactionImpl::txKey() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < txCount(); ++i) {
        detail::LockedKey key;
        key.get() = m_pendingTx->txKey(i);
        out.push_back(detail::toHex(key.get()));
    }
    return out;
}

// The last transaction goes first, and each leaves the list once the daemon took it: after a failure the
// list holds exactly what was not sent.
void PendingTransactionImpl::broadcast() {
    const uint32_t threshold = m_owner.engine().multisigThreshold();
    if (threshold != 0 && m_signerKeys.size() < threshold)
        throw std::runtime_error("Not enough signers to send multisig transaction");
    m_owner.pauseRefresh();
    if (m_owner.engine().deviceSignsTransactions())
        throw EngineError(EngineError::Kind::NotAvailable,
                          "a device that signs transactions itself is not available in this build");
    while (m_pendingTx && m_pendingTx->count() > 0)
        m_owner.engine().commitLast(*m_pendingTx);
}

bool PendingTransactionImpl::commit(const std::string& filename, bool overwrite) {
    lib::log(LogLevel::Trace, "wallet.wallet2", "m_pending_tx size: " + std::to_string(txCount()));
    if (!filename.empty()) {
        std::error_code error;
        const auto found = std::filesystem::symlink_status(filename, error);
        const bool exists = !error && found.type() != std::filesystem::file_type::not_found;
        if (exists && !overwrite) {
            m_errorString = "Attempting to save transaction to file, but specified file(s) exist. Exiting to "
                            "not risk overwriting. File:" +
                            filename;
            m_status = Status_Error;
            logLine(LogLevel::Error, m_errorString);
            return false;
        }
        bool saved = false;
        try {
            saved = m_pendingTx && m_owner.engine().saveToFile(*m_pendingTx, filename);
        } catch (const std::exception& e) {
            logLine(LogLevel::Error, std::string("saving transactions failed: ") + e.what());
        }
        if (saved) {
            m_status = Status_Ok;
        } else {
            m_errorString = "Failed to write transaction(s) to file";
            m_status = Status_Error;
        }
    } else {
        try {
            broadcast();
        } catch (const EngineError& e) {
            m_status = Status_Error;
            switch (e.kind) {
            case EngineError::Kind::DaemonBusy:
                m_errorString = "daemon is busy. Please try again later.";
                break;
            case EngineError::Kind::NoConnectionToDaemon:
                m_errorString = "no connection to daemon. Please make sure daemon is running.";
                break;
            case EngineError::Kind::TxRejected:
                m_errorString =
                    "transaction <" + e.txHash + "> was rejected by daemon with status: " + e.daemonStatus;
                if (!e.reason.empty())
                    m_errorString += ". Reason: " + e.reason;
                break;
            case EngineError::Kind::NonStandard:
                m_errorString = "Unhandled exception";
                logLine(LogLevel::Error, m_errorString);
                break;
            default:
                m_errorString = std::string("Unknown exception: ") + e.what();
                break;
            }
        } catch (const std::exception& e) {
            m_status = Status_Error;
            m_errorString = std::string("Unknown exception: ") + e.what();
        } catch (...) {
            m_status = Status_Error;
            m_errorString = "Unhandled exception";
            logLine(LogLevel::Error, m_errorString);
        }
    }
    m_owner.startRefresh();
    return m_status == Status_Ok;
}

} // namespace Monero
