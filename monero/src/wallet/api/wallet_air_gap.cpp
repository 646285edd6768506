// The wallet's half of the air-gapped exchange: outputs and key images as files or UR text, unsigned sets
// loaded for signing, raw transactions handed to the daemon and transactions scanned again.

#include "pending_transaction.h"
#include "unsigned_transaction.h"
#include "ur_text.h"
#include "utils.h"
#include "wallet.h"

#include <set>

namespace Monero {

using detail::logLine;
using monero_wallet::EngineError;
using monero_wallet::library::LogLevel;

namespace {

constexpr std::size_t kMaxOutputsFile = 1000000000;

std::string keyImagesLine(const monero_wallet::KeyImageImport& imported) {
    return "Signed key images imported to height " + std::to_string(imported.height) + ", " +
           Wallet::displayAmount(imported.spent) + " spent, " + Wallet::displayAmount(imported.unspent) +
           " unspent";
}

} // namespace

bool WalletImpl::exportOutputs(const std::string& filename, bool all) {
    if (checkBackgroundSync("cannot export outputs"))
        return false;
    if (m_wallet->deviceType() != monero_wallet::DeviceType::Software) {
        setStatusError("Not supported on HW wallets." + filename);
        return false;
    }
    try {
        const std::string payload = m_wallet->exportOutputs(all);
        if (!m_wallet->saveFile(filename, payload)) {
            logLine(LogLevel::Error, "Failed to save file " + filename);
            setStatusError("Failed to save file: " + filename);
            return false;
        }
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, std::string("Error exporting outputs: ") + e.what());
        setStatusError(std::string("Error exporting outputs: ") + e.what());
        return false;
    }
    logLine(LogLevel::Debug, "Outputs exported to " + filename);
    return true;
}

std::string WalletImpl::exportOutputsUR(std::size_t maxFragmentLength, bool all) {
    if (checkBackgroundSync("cannot export outputs"))
        return {};
    if (m_wallet->deviceType() != monero_wallet::DeviceType::Software) {
        setStatusError("Not supported on HW wallets.");
        return {};
    }
    try {
        return writeUrText("xmr-output", m_wallet->exportOutputs(all), maxFragmentLength);
    } catch (const std::exception& e) {
        setStatusError(std::string("Error exporting outputs: ") + e.what());
        return {};
    }
}

bool WalletImpl::importOutputs(const std::string& filename) {
    if (checkBackgroundSync("cannot import outputs"))
        return false;
    if (m_wallet->deviceType() != monero_wallet::DeviceType::Software) {
        setStatusError("Not supported on HW wallets." + filename);
        return false;
    }
    const std::optional<std::string> payload = monero_wallet::library::loadFile(filename, kMaxOutputsFile);
    if (!payload) {
        logLine(LogLevel::Error, "Failed to read file: " + filename);
        setStatusError("Failed to read file: " + filename);
        return false;
    }
    try {
        const std::size_t imported = m_wallet->importOutputs(*payload);
        logLine(LogLevel::Debug, std::to_string(imported) + " outputs imported");
        return true;
    } catch (const std::exception& e) {
        setStatusError(std::string("Failed to import outputs: ") + e.what());
        return false;
    }
}

bool WalletImpl::importOutputsUR(const std::string& text) {
    if (checkBackgroundSync("cannot import outputs"))
        return false;
    if (m_wallet->deviceType() != monero_wallet::DeviceType::Software) {
        setStatusError("Not supported on HW wallets.");
        return false;
    }
    try {
        const std::size_t imported = m_wallet->importOutputs(readUrText(text));
        logLine(LogLevel::Debug, std::to_string(imported) + " outputs imported");
        return true;
    } catch (const UrTextError& e) {
        setStatusError(e.what());
        return false;
    } catch (const std::exception& e) {
        setStatusError(std::string("Failed to import outputs: ") + e.what());
        return false;
    }
}

bool WalletImpl::exportKeyImages(const std::string& filename, bool all) {
    // Before the guard: a view-only wallet has nothing to export in any state.
    if (m_wallet->watchOnly()) {
        setStatusError("Wallet is view only");
        return false;
    }
    if (checkBackgroundSync("cannot export key images"))
        return false;
    try {
        if (!m_wallet->exportKeyImagesFile(filename, all)) {
            setStatusError("failed to save file " + filename);
            return false;
        }
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, std::string("Error exporting key images: ") + e.what());
        setStatusError(e.what());
        return false;
    }
    return true;
}

std::string WalletImpl::exportKeyImagesUR(std::size_t maxFragmentLength, bool all) {
    if (m_wallet->watchOnly()) {
        setStatusError("Wallet is view only");
        return {};
    }
    if (checkBackgroundSync("cannot export key images"))
        return {};
    try {
        return writeUrText("xmr-keyimage", m_wallet->exportKeyImagesPayload(all), maxFragmentLength);
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, std::string("Error exporting key images: ") + e.what());
        setStatusError(e.what());
        return {};
    }
}

bool WalletImpl::importKeyImages(const std::string& filename) {
    if (checkBackgroundSync("cannot import key images"))
        return false;
    if (!trustedDaemon()) {
        setStatusError("Key images can only be imported with a trusted daemon");
        return false;
    }
    try {
        logLine(LogLevel::Debug, keyImagesLine(m_wallet->importKeyImagesFile(filename)));
        return true;
    } catch (const std::exception& e) {
        setStatusError(std::string("Failed to import key images: ") + e.what());
        return false;
    }
}

bool WalletImpl::importKeyImagesUR(const std::string& text) {
    if (checkBackgroundSync("cannot import key images"))
        return false;
    if (!trustedDaemon()) {
        setStatusError("Key images can only be imported with a trusted daemon");
        return false;
    }
    try {
        logLine(LogLevel::Debug, keyImagesLine(m_wallet->importKeyImagesPayload(readUrText(text))));
        return true;
    } catch (const UrTextError& e) {
        setStatusError(e.what());
        return false;
    } catch (const std::exception& e) {
        setStatusError(std::string("Failed to import key images: ") + e.what());
        return false;
    }
}

bool WalletImpl::hasUnknownKeyImages() const {
    return m_wallet->hasUnknownKeyImages();
}

UnsignedTransaction* WalletImpl::loadUnsignedTx(const std::string& unsignedFilename) {
    clearStatus();
    auto* transaction = new UnsignedTransactionImpl(*this);
    loadUnsigned(*transaction, [&] { return m_wallet->loadUnsignedFile(unsignedFilename); });
    return transaction;
}

UnsignedTransaction* WalletImpl::loadUnsignedTxUR(const std::string& text) {
    clearStatus();
    auto* transaction = new UnsignedTransactionImpl(*this);
    std::string payload;
    try {
        payload = readUrText(text);
    } catch (const std::exception& e) {
        setStatusError(e.what());
        transaction->setError(errorString());
        return transaction;
    }
    loadUnsigned(*transaction, [&] { return m_wallet->loadUnsignedText(payload); });
    return transaction;
}

void WalletImpl::loadUnsigned(
    UnsignedTransactionImpl& transaction,
    const std::function<std::unique_ptr<monero_wallet::UnsignedTransactions>()>& load) {
    bool loaded = false;
    if (!checkBackgroundSync("cannot load tx")) {
        try {
            transaction.setTransactions(load());
            loaded = true;
        } catch (const std::exception& e) {
            logLine(LogLevel::Error, std::string("Failed to load unsigned transactions: ") + e.what());
        }
    }
    if (!loaded) {
        setStatusError("Failed to load unsigned transactions");
        transaction.setError(errorString());
        return;
    }
    // The signer's copy of the set carries the outputs it must import first; its review says how many.
    const monero_wallet::UnsignedTransactions& set = *transaction.transactions();
    const std::size_t outputs = set.outputsToImport();
    const std::string extra = outputs > 0 ? std::to_string(outputs) + " outputs to import. " : std::string();
    transaction.checkLoadedTx([&] { return set.count(); }, [&](std::size_t n) { return set.construction(n); },
                              extra);
    setStatus(transaction.status(), transaction.errorString());
}

bool WalletImpl::submitTransaction(const std::string& fileName) {
    clearStatus();
    if (checkBackgroundSync("cannot submit tx"))
        return false;
    return submitSigned([&] { return m_wallet->loadSignedFile(fileName); });
}

bool WalletImpl::submitTransactionUR(const std::string& text) {
    clearStatus();
    std::string payload;
    try {
        payload = readUrText(text);
    } catch (const std::exception& e) {
        setStatusError(e.what());
        return false;
    }
    if (checkBackgroundSync("cannot submit tx"))
        return false;
    return submitSigned([&] { return m_wallet->loadSignedText(payload); });
}

bool WalletImpl::submitSigned(const std::function<std::unique_ptr<monero_wallet::Transactions>()>& load) {
    PendingTransactionImpl pending(*this);
    try {
        pending.setTransactions(load());
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, std::string("Failed to load transaction from file: ") + e.what());
        setStatusError("Failed to load transaction from file");
        return false;
    }
    if (!pending.commit()) {
        setStatusError(pending.errorString());
        return false;
    }
    return true;
}

bool WalletImpl::submitTransactionHex(const std::string& hex) {
    clearStatus();
    if (checkBackgroundSync("cannot submit tx"))
        return false;
    pauseRefresh();
    std::string error;
    try {
        m_wallet->relayRawTransaction(hex);
    } catch (const EngineError& e) {
        using Kind = EngineError::Kind;
        if (e.kind == Kind::DaemonBusy)
            error = "daemon is busy. Please try again later.";
        else if (e.kind == Kind::NoConnectionToDaemon)
            error = "no connection to daemon.";
        else if (e.kind == Kind::TxRejected)
            error = "transaction <" + e.txHash + "> was rejected by daemon with status: " + e.daemonStatus +
                    (e.reason.empty() ? std::string() : ". Reason: " + e.reason);
        else
            error = std::string("Unknown exception: ") + e.what();
    } catch (const std::exception& e) {
        error = std::string("Unknown exception: ") + e.what();
    } catch (...) {
        error = "Unhandled exception";
    }
    startRefresh();
    if (!error.empty()) {
        setStatusError(error);
        return false;
    }
    history()->refresh();
    return true;
}

bool WalletImpl::scanTransactions(const std::vector<std::string>& txids) {
    if (checkBackgroundSync("cannot scan transactions"))
        return false;
    if (txids.empty()) {
        setStatusError("Failed to scan transactions: no transaction ids provided.");
        return false;
    }
    std::set<monero_wallet::Key> ids;
    for (const std::string& text : txids) {
        monero_wallet::Key id{};
        if (!detail::fromHex(text, id.data(), id.size())) {
            setStatusError("Invalid txid specified: " + text);
            return false;
        }
        ids.insert(id);
    }
    try {
        m_wallet->scanTransactions(std::vector<monero_wallet::Key>(ids.begin(), ids.end()));
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, std::string("Failed to scan transaction: ") + e.what());
        setStatusError(std::string("Failed to scan transaction: ") + e.what());
        return false;
    }
    return true;
}

} // namespace Monero
