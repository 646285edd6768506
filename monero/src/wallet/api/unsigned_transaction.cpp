#include "unsigned_transaction.h"

#include "ur_text.h"
#include "utils.h"
#include "wallet.h"

#include <algorithm>
#include <limits>
#include <map>

namespace Monero {

namespace lib = monero_wallet::library;
using monero_wallet::ConstructionData;
using monero_wallet::Key;

UnsignedTransaction::~UnsignedTransaction() = default;

namespace {

constexpr uint64_t kNoRing = std::numeric_limits<uint64_t>::max();

bool allZero(const unsigned char* data, std::size_t size) {
    return std::all_of(data, data + size, [](unsigned char b) { return b == 0; });
}

uint64_t smallestRing(const ConstructionData& tx) {
    uint64_t smallest = kNoRing;
    for (const auto& source : tx.sources)
        smallest = std::min<uint64_t>(smallest, source.ringSize);
    return smallest;
}

} // namespace

UnsignedTransactionImpl::UnsignedTransactionImpl(WalletImpl& wallet) : m_wallet(wallet) {}

UnsignedTransactionImpl::~UnsignedTransactionImpl() {
    lib::log(lib::LogLevel::Trace, "wallet.wallet2", "Unsigned tx deleted");
}

void UnsignedTransactionImpl::setTransactions(
    std::unique_ptr<monero_wallet::UnsignedTransactions> transactions) {
    m_transactions = std::move(transactions);
}

void UnsignedTransactionImpl::setError(const std::string& message) {
    m_status = Status_Error;
    m_errorString = message;
}

std::vector<ConstructionData> UnsignedTransactionImpl::all() const {
    std::vector<ConstructionData> out;
    if (m_transactions)
        for (std::size_t n = 0; n < m_transactions->count(); ++n)
            out.push_back(m_transactions->construction(n));
    return out;
}

bool UnsignedTransactionImpl::checkLoadedTx(const std::function<std::size_t()>& count,
                                            const std::function<ConstructionData(std::size_t)>& transaction,
                                            const std::string& extraMessage) {
    const auto nettype = m_wallet.engine().nettype();
    struct Paid {
        std::string text;
        uint64_t amount = 0;
    };
    using Address = std::pair<Key, Key>;
    std::map<Address, Paid> paid;
    uint64_t inputs = 0, outputs = 0, change = 0, smallest = kNoRing;
    std::optional<Address> firstChange;
    std::optional<ConstructionData> first;
    for (std::size_t n = 0; n < count(); ++n) {
        const ConstructionData tx = transaction(n);
        if (n == 0)
            first = tx;
        std::optional<std::array<unsigned char, 8>> encryptedId;
        if (tx.extraParsed && tx.encryptedPaymentId &&
            !allZero(tx.encryptedPaymentId->data(), tx.encryptedPaymentId->size()))
            encryptedId = tx.encryptedPaymentId;
        for (const auto& source : tx.sources) {
            inputs += source.amount;
            smallest = std::min<uint64_t>(smallest, source.ringSize);
        }
        for (const auto& destination : tx.splitDestinations) {
            const std::string standard = lib::addressText(
                nettype, destination.spendPublicKey, destination.viewPublicKey, destination.isSubaddress, {});
            std::string text = standard;
            if (encryptedId && !destination.isSubaddress)
                text = lib::addressText(nettype, destination.spendPublicKey, destination.viewPublicKey, false,
                                        encryptedId) +
                       " (" + standard + " with encrypted payment id " + detail::toHex(*encryptedId) + ")";
            const auto [entry, added] = paid.try_emplace(
                {destination.spendPublicKey, destination.viewPublicKey}, Paid{text, destination.amount});
            if (!added)
                entry->second.amount += destination.amount;
            outputs += destination.amount;
        }
        if (tx.change.amount > 0) {
            const Address changeAddress{tx.change.spendPublicKey, tx.change.viewPublicKey};
            const auto entry = paid.find(changeAddress);
            if (entry == paid.end()) {
                setError("Claimed change does not go to a paid address");
                return false;
            }
            if (entry->second.amount < tx.change.amount) {
                setError("Claimed change is larger than payment to the change address");
                return false;
            }
            if (!firstChange)
                firstChange = changeAddress;
            if (*firstChange != changeAddress) {
                setError("Change goes to more than one address");
                return false;
            }
            change += tx.change.amount;
            entry->second.amount -= tx.change.amount;
            if (entry->second.amount == 0)
                paid.erase(entry);
        }
    }
    std::string destinations;
    for (const auto& [address, entry] : paid) {
        if (!destinations.empty())
            destinations += ", ";
        destinations += "sending " + Wallet::displayAmount(entry.amount) + " to " + entry.text;
    }
    if (destinations.empty())
        destinations = "with no destinations";
    std::string changeText = "no change";
    if (change > 0 && first)
        changeText = Wallet::displayAmount(change) + " change to " +
                     lib::addressText(nettype, first->change.spendPublicKey, first->change.viewPublicKey,
                                      first->account > 0, {});
    m_confirmationMessage =
        "Loaded " + std::to_string(count()) + " transactions, for " + Wallet::displayAmount(inputs) +
        ", fee " + Wallet::displayAmount(inputs - outputs) + ", " + destinations + ", " + changeText +
        ", with min ring size " + std::to_string(smallest) + ". " + extraMessage;
    return true;
}

std::vector<uint64_t> UnsignedTransactionImpl::amount() const {
    std::vector<uint64_t> out;
    for (const ConstructionData& tx : all())
        for (const auto& destination : tx.requestedDestinations)
            out.push_back(destination.amount);
    return out;
}

std::vector<uint64_t> UnsignedTransactionImpl::fee() const {
    std::vector<uint64_t> out;
    for (const ConstructionData& tx : all()) {
        uint64_t in = 0, paid = 0;
        for (const auto& source : tx.sources)
            in += source.amount;
        for (const auto& destination : tx.splitDestinations)
            paid += destination.amount;
        out.push_back(in - paid);
    }
    return out;
}

std::vector<uint64_t> UnsignedTransactionImpl::mixin() const {
    std::vector<uint64_t> out;
    for (const ConstructionData& tx : all()) {
        const uint64_t ring = smallestRing(tx);
        out.push_back(ring == kNoRing ? kNoRing : ring - 1);
    }
    return out;
}

uint64_t UnsignedTransactionImpl::minMixinCount() const {
    uint64_t smallest = kNoRing;
    for (const ConstructionData& tx : all())
        smallest = std::min(smallest, smallestRing(tx));
    return smallest == kNoRing ? kNoRing : smallest - 1;
}

std::vector<std::string> UnsignedTransactionImpl::paymentId() const {
    std::vector<std::string> out;
    for (const ConstructionData& tx : all()) {
        Key id{};
        if (tx.encryptedPaymentId)
            std::copy(tx.encryptedPaymentId->begin(), tx.encryptedPaymentId->end(), id.begin());
        else if (tx.paymentId)
            id = *tx.paymentId;
        out.push_back(allZero(id.data(), id.size()) ? std::string() : detail::toHex(id));
    }
    return out;
}

std::vector<std::string> UnsignedTransactionImpl::recipientAddress() const {
    const auto nettype = m_wallet.engine().nettype();
    std::vector<std::string> out;
    for (const ConstructionData& tx : all()) {
        if (tx.requestedDestinations.empty()) {
            lib::log(lib::LogLevel::Error, "wallet.wallet2", "empty destinations, skipped");
            continue;
        }
        const auto& first = tx.requestedDestinations.front();
        out.push_back(
            lib::addressText(nettype, first.spendPublicKey, first.viewPublicKey, first.isSubaddress, {}));
    }
    return out;
}

uint64_t UnsignedTransactionImpl::txCount() const {
    return m_transactions ? m_transactions->count() : 0;
}

bool UnsignedTransactionImpl::sign(const std::string& signedFileName) {
    if (m_wallet.watchOnly()) {
        setError("This is a watch only wallet");
        return false;
    }
    if (m_wallet.getDeviceType() != Wallet::Device_Software) {
        setError("Command not supported by hardware wallet");
        return false;
    }
    try {
        if (!m_transactions || !m_wallet.engine().signToFile(*m_transactions, signedFileName)) {
            setError("Failed to sign transaction");
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        setError(std::string("Failed to sign transaction") + e.what());
        return false;
    }
}

std::string UnsignedTransactionImpl::signUR(int maxFragmentLength) {
    if (m_wallet.watchOnly()) {
        setError("This is a watch only wallet");
        return {};
    }
    try {
        const std::string signedText =
            m_transactions ? m_wallet.engine().signToText(*m_transactions) : std::string();
        if (signedText.empty()) {
            setError("Failed to sign transaction");
            return {};
        }
        // A negative length, widened with its sign, asks for no limit at all.
        return writeUrText("xmr-txsigned", signedText,
                           static_cast<std::size_t>(static_cast<std::int64_t>(maxFragmentLength)));
    } catch (const std::exception& e) {
        setError(std::string("Failed to sign transaction") + e.what());
        return {};
    }
}

} // namespace Monero
