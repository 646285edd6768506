// Multisig set-up, the partial key images the participants exchange, and transaction sets restored from
// another participant.

#include "pending_transaction.h"
#include "utils.h"
#include "wallet.h"

#include <stdexcept>

namespace Monero {

using detail::logLine;
using monero_wallet::library::LogLevel;

namespace {

std::string hexOf(const std::string& bytes) {
    return detail::toHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Any even number of hexadecimal digits; nothing when the text is not one.
std::optional<std::string> bytesOf(const std::string& hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string out(hex.size() / 2, '\0');
    if (!detail::fromHex(hex, reinterpret_cast<unsigned char*>(out.data()), out.size()))
        return std::nullopt;
    return out;
}

} // namespace

// Every failure of these operations, the checks' own included, is logged with one prefix and reported with
// another.
template <typename Result, typename Call>
Result WalletImpl::multisigCall(const char* logPrefix, const char* statusPrefix, Result failure,
                                Call&& call) const {
    try {
        return call();
    } catch (const std::exception& e) {
        logLine(LogLevel::Error, logPrefix + std::string(e.what()));
        setStatusError(statusPrefix + std::string(e.what()));
        return failure;
    }
}

void WalletImpl::checkMultisigWalletReady() const {
    if (!m_wallet)
        throw std::runtime_error("Wallet is not initialized yet");
    const auto state = m_wallet->multisigStatus();
    if (!state.multisig)
        throw std::runtime_error("Wallet is not multisig");
    if (!state.ready)
        throw std::runtime_error("Multisig wallet is not finalized yet");
}

MultisigState WalletImpl::multisig() const {
    MultisigState state;
    if (checkBackgroundSync("cannot use multisig"))
        return state;
    const auto status = m_wallet->multisigStatus();
    state.isMultisig = status.multisig;
    state.isReady = status.ready;
    state.threshold = status.threshold;
    state.total = status.total;
    return state;
}

std::string WalletImpl::getMultisigInfo() const {
    if (checkBackgroundSync("cannot use multisig"))
        return {};
    return multisigCall("Error on generating multisig info: ", "Failed to get multisig info: ", std::string(),
                        [&] {
                            clearStatus();
                            return m_wallet->multisigFirstMessage();
                        });
}

std::string WalletImpl::makeMultisig(const std::vector<std::string>& info, uint32_t threshold) {
    if (checkBackgroundSync("cannot make multisig"))
        return {};
    return multisigCall("Error on making multisig wallet: ", "Failed to make multisig: ", std::string(), [&] {
        clearStatus();
        if (m_wallet->multisigStatus().multisig)
            throw std::runtime_error("Wallet is already multisig");
        return m_wallet->makeMultisig(m_password, info, threshold);
    });
}

std::string WalletImpl::exchangeMultisigKeys(const std::vector<std::string>& info, bool) {
    return multisigCall(
        "Error on exchanging multisig keys: ", "Failed to exchange multisig keys: ", std::string(), [&] {
            clearStatus();
            if (!m_wallet)
                throw std::runtime_error("Wallet is not initialized yet");
            const auto state = m_wallet->multisigStatus();
            if (!state.multisig)
                throw std::runtime_error("Wallet is not multisig");
            if (state.ready)
                throw std::runtime_error("Multisig wallet is already finalized");
            return m_wallet->exchangeMultisigKeys(m_password, info);
        });
}

bool WalletImpl::exportMultisigImages(std::string& images) {
    return multisigCall("Error on exporting multisig images: ", "Failed to export multisig images: ", false,
                        [&] {
                            clearStatus();
                            checkMultisigWalletReady();
                            images = hexOf(m_wallet->exportMultisigImages());
                            return true;
                        });
}

std::size_t WalletImpl::importMultisigImages(const std::vector<std::string>& images) {
    return multisigCall("Error on importing multisig images: ", "Failed to import multisig images: ",
                        std::size_t{0}, [&]() -> std::size_t {
                            clearStatus();
                            checkMultisigWalletReady();
                            std::vector<std::string> blobs;
                            for (const std::string& text : images) {
                                std::optional<std::string> blob = bytesOf(text);
                                if (!blob) {
                                    logLine(LogLevel::Error, "Failed to parse imported multisig images");
                                    setStatusError("Failed to parse imported multisig images");
                                    return 0;
                                }
                                blobs.push_back(std::move(*blob));
                            }
                            return m_wallet->importMultisigImages(blobs);
                        });
}

bool WalletImpl::hasMultisigPartialKeyImages() const {
    return multisigCall("Error on checking for partial multisig key images: ",
                        "Failed to check for partial multisig key images: ", false, [&] {
                            clearStatus();
                            checkMultisigWalletReady();
                            return m_wallet->hasMultisigPartialKeyImages();
                        });
}

PendingTransaction* WalletImpl::restoreMultisigTransaction(const std::string& signData) {
    return multisigCall("Error on restoring multisig transaction: ",
                        "Failed to restore multisig transaction: ", static_cast<PendingTransaction*>(nullptr),
                        [&]() -> PendingTransaction* {
                            clearStatus();
                            checkMultisigWalletReady();
                            const std::optional<std::string> set = bytesOf(signData);
                            if (!set)
                                throw std::runtime_error("Failed to deserialize multisig transaction");
                            std::vector<monero_wallet::Key> signers;
                            auto transactions = m_wallet->loadMultisigTransactions(*set, signers);
                            auto pending = std::make_unique<PendingTransactionImpl>(*this);
                            pending->setTransactions(std::move(transactions));
                            pending->setSigners(std::move(signers));
                            return pending.release();
                        });
}

} // namespace Monero
