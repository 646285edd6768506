#include "pending_transaction.h"

#include "trezor_sign_request.h"
#include "ur_text.h"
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

PendingTransactionImpl::PendingTransactionImpl(WalletImpl& wallet)
    : m_owner(wallet), m_pendingTx(std::make_unique<monero_wallet::Transactions>()) {}
PendingTransactionImpl::~PendingTransactionImpl() = default;

std::vector<monero_wallet::Transactions::Summary> PendingTransactionImpl::summaries() const {
    return m_pendingTx->summaries();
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
    return m_pendingTx->count();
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
    while (m_pendingTx->count() > 0)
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
            saved = m_owner.engine().saveToFile(*m_pendingTx, filename);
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

std::string PendingTransactionImpl::commitUR(int maxFragmentLength) {
    lib::log(LogLevel::Trace, "wallet.wallet2", "m_pending_tx size: " + std::to_string(txCount()));
    try {
        if (maxFragmentLength <= 0)
            throw std::invalid_argument("the maximum fragment length must be positive");
        const std::string text = m_owner.engine().unsignedText(*m_pendingTx);
        m_status = Status_Ok;
        const char* type = m_owner.watchOnly() ? "xmr-txunsigned" : "xmr-txsigned";
        return writeUrText(type, text, static_cast<std::size_t>(maxFragmentLength));
    } catch (const std::exception& e) {
        m_errorString = std::string("Unknown exception: ") + e.what();
        m_status = Status_Error;
        return {};
    }
}

std::string PendingTransactionImpl::commitTrezor(uint64_t index) {
    try {
        if (index >= txCount()) {
            m_errorString = "Invalid transaction index";
            m_status = Status_Error;
            return {};
        }
        monero_wallet::Engine& engine = m_owner.engine();
        const auto data = engine.deviceSignData(*m_pendingTx, static_cast<std::size_t>(index));
        if (data.transferOffset != 0) {
            m_errorString = "Unsupported unsigned transaction transfer offset";
            m_status = Status_Error;
            return {};
        }
        TrezorDeviceAux aux;
        aux.bulletproofVersion = engine.useForkRules(15, -10)   ? 4
                                 : engine.useForkRules(13, -10) ? 3
                                 : engine.useForkRules(10, -10) ? 2
                                                                : 1;
        aux.clientVersion = aux.bulletproofVersion < 4 ? 3 : 4;
        aux.hardFork = engine.currentHardFork();
        std::string request = trezorSignRequest(data, aux, static_cast<int>(m_owner.nettype()));
        m_errorString.clear();
        m_status = Status_Ok;
        return request;
    } catch (const std::exception& e) {
        m_errorString = e.what();
        m_status = Status_Error;
        return {};
    }
}

std::string PendingTransactionImpl::multisigSignData() {
    try {
        if (m_owner.engine().multisigThreshold() == 0)
            throw std::runtime_error("wallet is not multisig");
        const std::string set = m_owner.engine().multisigSetText(*m_pendingTx, m_signerKeys);
        return detail::toHex(reinterpret_cast<const unsigned char*>(set.data()), set.size());
    } catch (const std::exception& e) {
        m_status = Status_Error;
        m_errorString = std::string("Couldn't multisig sign data: ") + e.what();
        return {};
    }
}

void PendingTransactionImpl::signMultisigTx() {
    try {
        std::vector<monero_wallet::Key> signers = m_signerKeys;
        if (!m_owner.engine().signMultisig(*m_pendingTx, signers))
            throw std::runtime_error("couldn't sign multisig transaction");
        m_signerKeys = std::move(signers);
    } catch (const std::exception& e) {
        m_status = Status_Error;
        m_errorString = std::string("Couldn't sign multisig transaction: ") + e.what();
    }
}

} // namespace Monero
