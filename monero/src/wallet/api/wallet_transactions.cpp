// Transaction creation: the request checked and prepared, the outputs the library may spend, and every
// library failure turned into one status message.

#include "pending_transaction.h"
#include "utils.h"
#include "wallet.h"

#include <cstring>
#include <exception>

namespace Monero {

namespace lib = monero_wallet::library;
using detail::logLine;
using lib::LogLevel;
using monero_wallet::EngineError;
using monero_wallet::Key;

namespace {

// Extra-field tags of the transaction format.
constexpr unsigned char kExtraNonce = 0x02;
constexpr unsigned char kNoncePaymentId = 0x00;
constexpr unsigned char kNonceEncryptedPaymentId = 0x01;

enum class Operation { Create, SweepUnmixable };

// What the two not-enough-money messages add about coin control and frozen funds.
struct Totals {
    uint64_t coinControl = 0;
    uint64_t frozen = 0;
};

std::string extraLines(const EngineError& e, const Totals& totals) {
    std::string out;
    if (totals.coinControl != 0 && totals.coinControl != e.available)
        out +=
            "\nIn addition, coin control was enabled for this transaction, limiting available balance to " +
            Wallet::displayAmount(totals.coinControl) +
            ". Make sure that you have enough outputs selected in coin control";
    if (totals.frozen != 0 && totals.frozen != e.available)
        out += "\nIn addition, some a total of " + Wallet::displayAmount(totals.frozen) +
               " is frozen. Make sure that you have enough outputs unforzen outputs in coin control";
    return out;
}

std::string message(const EngineError& e, Operation operation, const Totals& totals) {
    using Kind = EngineError::Kind;
    const bool create = operation == Operation::Create;
    switch (e.kind) {
    case Kind::DaemonBusy:
        return "daemon is busy. Please try again later.";
    case Kind::NoConnectionToDaemon:
        return "no connection to daemon. Please make sure daemon is running.";
    case Kind::WalletRpc:
        return "RPC error: " + e.details;
    case Kind::GetOuts:
        return create ? std::string("failed to get outputs to mix: ") + e.what()
                      : "failed to get outputs to mix";
    case Kind::NotEnoughUnlockedMoney:
        return "not enough money to transfer, available only " + Wallet::displayAmount(e.available) +
               ", sent amount " + Wallet::displayAmount(e.amount) + (create ? extraLines(e, totals) : "");
    case Kind::NotEnoughMoney:
        return "not enough money to transfer, overall balance only " + Wallet::displayAmount(e.available) +
               ", sent amount " + Wallet::displayAmount(e.amount) + (create ? extraLines(e, totals) : "");
    case Kind::TxNotPossible:
        return "not enough money to transfer, available only " + Wallet::displayAmount(e.available) +
               ", transaction amount " + Wallet::displayAmount(e.amount + e.fee) + " = " +
               Wallet::displayAmount(e.amount) + " + " + Wallet::displayAmount(e.fee) + " (fee)" +
               (create ? extraLines(e, totals) : "");
    case Kind::NotEnoughOutsToMix: {
        std::string out =
            "not enough outputs for specified ring size = " + std::to_string(e.mixinCount + 1) + ":";
        for (const auto& [amount, found] : e.scantTable)
            out += "\noutput amount = " + Wallet::displayAmount(amount) +
                   ", found outputs to use = " + std::to_string(found);
        if (create)
            out += "\nPlease sweep unmixable outputs.";
        return out;
    }
    case Kind::TxNotConstructed:
        return "transaction was not constructed";
    case Kind::TxRejected:
        return "transaction <" + e.txHash + "> was rejected by daemon with status: " + e.daemonStatus;
    case Kind::TxSumOverflow:
        return e.what();
    case Kind::ZeroAmount:
        if (create)
            return "destination amount is zero";
        return std::string("unknown transfer error: ") + e.what();
    case Kind::ZeroDestination:
        return create ? "transaction has no destination" : "one of destinations is zero";
    case Kind::TxTooBig:
        return "failed to find a suitable way to split transactions";
    case Kind::Transfer:
        return std::string("unknown transfer error: ") + e.what();
    case Kind::WalletInternal:
        return std::string("internal error: ") + e.what();
    case Kind::NonStandard:
        return "unknown error";
    default:
        return std::string("unexpected error: ") + e.what();
    }
}

std::vector<uint8_t> nonceWith(unsigned char tag, const unsigned char* id, std::size_t size) {
    std::vector<uint8_t> nonce(size + 1);
    nonce[0] = tag;
    std::memcpy(nonce.data() + 1, id, size);
    return nonce;
}

} // namespace

PendingTransaction*
WalletImpl::createTransactionMultDest(const std::vector<std::string>& dstAddr, const std::string& paymentId,
                                      optional<std::vector<uint64_t>> amount, uint32_t mixinCount,
                                      PendingTransaction::Priority priority, uint32_t subaddrAccount,
                                      std::set<uint32_t> subaddrIndices,
                                      const std::set<std::string>& preferredInputs) {
    clearStatus();
    pauseRefresh();
    auto* pending = new PendingTransactionImpl(*this);
    Totals totals;
    // The outcome is kept here as well as in the wallet's status, which a refresh pass still finishing on
    // its thread may clear: a failed creation must never hand out an object that reads as good.
    std::string failure;
    const auto fail = [&](const std::string& text) {
        failure = text;
        setStatusError(text);
    };
    // Every path ends here: the pending transaction carries the outcome and refresh resumes.
    const auto finish = [&]() -> PendingTransaction* {
        pending->setStatus(failure.empty() ? Status_Ok : Status_Error, failure);
        startRefresh();
        return pending;
    };
    uint32_t adjustedPriority = static_cast<uint32_t>(priority);
    try {
        adjustedPriority = m_wallet->adjustPriority(adjustedPriority);
    } catch (const EngineError& e) {
        fail(message(e, Operation::Create, totals));
        return finish();
    }
    if (checkBackgroundSync("cannot create transactions", &failure))
        return finish();
    if (amount && (*amount).size() != dstAddr.size()) {
        fail("Destinations and amounts are unequal");
        return finish();
    }
    // Refused before the library sees a sweep with no address to go to.
    if (!amount && dstAddr.size() != 1) {
        fail("Sending all requires one destination address");
        return finish();
    }
    std::vector<uint8_t> extraNonce;
    if (!paymentId.empty()) {
        Key id{};
        if (!detail::fromHex(paymentId, id.data(), id.size())) {
            fail("payment id has invalid format, expected 64 character hex string: " + paymentId);
            return finish();
        }
        extraNonce = nonceWith(kNoncePaymentId, id.data(), id.size());
    }

    try {
        bool failed = false;
        std::vector<monero_wallet::Destination> destinations;
        for (std::size_t i = 0; i < dstAddr.size(); ++i) {
            const auto parsed =
                lib::parseAddress(dstAddr[i], static_cast<monero_wallet::NetworkType>(nettype()));
            if (!parsed) {
                fail("Invalid destination address");
                failed = true;
                break;
            }
            if (parsed->paymentId) {
                if (!extraNonce.empty()) {
                    fail("a single transaction cannot use more than one payment id");
                    failed = true;
                    break;
                }
                // The library encrypts it for the destination when it builds the transaction.
                extraNonce =
                    nonceWith(kNonceEncryptedPaymentId, parsed->paymentId->data(), parsed->paymentId->size());
            }
            if (amount)
                destinations.push_back({dstAddr[i], (*amount)[i]});
            else if (subaddrIndices.empty())
                for (uint32_t index = 0; index < m_wallet->numSubaddresses(subaddrAccount); ++index)
                    subaddrIndices.insert(index);
        }

        // Built even after a bad destination: a bad key image is the message the caller gets.
        std::vector<Key> preferred;
        const std::vector<monero_wallet::Output> outputs = m_wallet->outputs();
        if (!preferredInputs.empty()) {
            for (const std::string& text : preferredInputs) {
                Key image{};
                if (!detail::fromHex(text, image.data(), image.size())) {
                    fail("failed to parse key image");
                    failed = true;
                    break;
                }
                if (m_wallet->frozenByKeyImage(image)) {
                    fail("refusing to spend frozen coin");
                    failed = true;
                    break;
                }
                for (const auto& output : outputs)
                    if (output.keyImage == image)
                        totals.coinControl += output.amount;
                preferred.push_back(image);
            }
            for (const auto& output : outputs)
                if (output.frozen)
                    totals.frozen += output.amount;
        } else {
            for (const auto& output : outputs)
                if (!output.spent && !output.frozen)
                    preferred.push_back(output.keyImage);
        }
        // The inputs themselves stay out of the log: key images and amounts link a user's payments.
        logLine(LogLevel::Debug, "preferred inputs: " + std::to_string(preferred.size()));
        if (failed)
            return finish();

        std::vector<uint8_t> extra;
        if (!extraNonce.empty()) {
            if (extraNonce.size() > 255) {
                fail("failed to set up payment id, though it was decoded correctly");
                return finish();
            }
            extra.resize(extraNonce.size() + 2);
            extra[0] = kExtraNonce;
            extra[1] = static_cast<uint8_t>(extraNonce.size());
            std::memcpy(extra.data() + 2, extraNonce.data(), extraNonce.size());
        }
        const std::size_t ringMembers = m_wallet->adjustMixin(mixinCount);
        if (amount)
            pending->setTransactions(m_wallet->createTransactions(destinations, ringMembers, adjustedPriority,
                                                                  extra, subaddrAccount, subaddrIndices,
                                                                  preferred));
        else
            pending->setTransactions(m_wallet->createSweep(dstAddr.back(), ringMembers, adjustedPriority,
                                                           extra, subaddrAccount, subaddrIndices, preferred));
        pendingTxPostProcess(*pending);
        if (m_wallet->multisig())
            pending->setSigners(m_wallet->makeMultisigSet(pending->transactions()));
    } catch (const EngineError& e) {
        fail(message(e, Operation::Create, totals));
    } catch (const std::exception& e) {
        fail(std::string("unexpected error: ") + e.what());
    } catch (...) {
        fail("unknown error");
    }
    return finish();
}

PendingTransaction* WalletImpl::createTransaction(const std::string& dstAddr, const std::string& paymentId,
                                                  optional<uint64_t> amount, uint32_t mixinCount,
                                                  PendingTransaction::Priority priority,
                                                  uint32_t subaddrAccount, std::set<uint32_t> subaddrIndices,
                                                  const std::set<std::string>& preferredInputs) {
    optional<std::vector<uint64_t>> amounts;
    if (amount)
        amounts = std::vector<uint64_t>{*amount};
    return createTransactionMultDest({dstAddr}, paymentId, amounts, mixinCount, priority, subaddrAccount,
                                     std::move(subaddrIndices), preferredInputs);
}

PendingTransaction* WalletImpl::createSweepUnmixableTransaction() {
    clearStatus();
    auto* pending = new PendingTransactionImpl(*this);
    // Kept apart from the wallet's status, which the refresh thread may clear meanwhile.
    std::string failure;
    if (!checkBackgroundSync("cannot sweep", &failure)) {
        try {
            pending->setTransactions(m_wallet->createUnmixableSweep());
            pendingTxPostProcess(*pending);
        } catch (const EngineError& e) {
            failure = message(e, Operation::SweepUnmixable, {});
        } catch (const std::exception& e) {
            failure = std::string("unexpected error: ") + e.what();
        } catch (...) {
            failure = "unknown error";
        }
        if (!failure.empty())
            setStatusError(failure);
    }
    pending->setStatus(failure.empty() ? Status_Ok : Status_Error, failure);
    return pending;
}

void WalletImpl::disposeTransaction(PendingTransaction* transaction) {
    {
        std::lock_guard lock(m_keptMutex);
        m_keptPending.erase(transaction);
    }
    delete transaction;
}

uint64_t WalletImpl::estimateTransactionFee(const std::vector<std::pair<std::string, uint64_t>>& destinations,
                                            PendingTransaction::Priority priority) const {
    monero_wallet::Engine::FeeShape shape;
    shape.perByteFee = m_wallet->useForkRules(8, 0);
    shape.ringCt = m_wallet->useForkRules(4, 0);
    shape.inputs = 1;
    shape.mixin = static_cast<int>(m_wallet->minRingSize() - 1);
    shape.outputs = static_cast<int>(destinations.size() + 1);
    shape.extraSize = 44;
    shape.bulletproof = m_wallet->useForkRules(8, 0);
    shape.clsag = m_wallet->useForkRules(13, 0);
    shape.bulletproofPlus = m_wallet->useForkRules(15, 0);
    shape.viewTags = m_wallet->useForkRules(15, 0);
    shape.baseFee = m_wallet->baseFee(static_cast<uint32_t>(priority));
    shape.quantizationMask = m_wallet->feeQuantizationMask();
    return m_wallet->estimateFee(shape);
}

uint32_t WalletImpl::defaultMixin() const {
    return m_wallet->defaultMixin();
}

void WalletImpl::setDefaultMixin(uint32_t arg) {
    if (checkBackgroundSync("cannot set default mixin"))
        return;
    m_wallet->setDefaultMixin(arg);
}

// No key device of this build signs whole transactions: the library lacks that support, so such a device
// fails the creation instead of sending what it never signed.
void WalletImpl::pendingTxPostProcess(PendingTransactionImpl&) {
    if (m_wallet->deviceSignsTransactions())
        throw EngineError(EngineError::Kind::NotAvailable,
                          "a device that signs transactions itself is not available in this build");
}

} // namespace Monero
