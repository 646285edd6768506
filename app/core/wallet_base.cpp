#include "wallet_base.h"

#include <stdexcept>

namespace qv {

bool isConnectedHardwareWalletType(const std::optional<HardwareWalletType>& type) {
    return type == HardwareWalletType::ledger || type == HardwareWalletType::bitbox ||
           type == HardwareWalletType::trezor;
}

WalletBase::WalletBase(std::shared_ptr<WalletInfo> walletInfo, std::shared_ptr<DerivationInfo> derivationInfo,
                       WalletType type, std::optional<HardwareWalletType> hardwareWalletType)
    : syncStatus(std::make_shared<NotConnectedSyncStatus>()), m_walletInfo(std::move(walletInfo)),
      m_derivationInfo(std::move(derivationInfo)), m_type(type), m_hardwareWalletType(hardwareWalletType) {}

WalletBase::~WalletBase() = default;

TransactionHistoryBase& WalletBase::transactionHistory() const {
    if (!m_transactionHistory)
        throw std::logic_error("WalletBase.transactionHistory read before the engine set it");
    return *m_transactionHistory;
}

void WalletBase::setTransactionHistory(std::shared_ptr<TransactionHistoryBase> history) {
    if (m_transactionHistory)
        throw std::logic_error("WalletBase.transactionHistory is set once");
    m_transactionHistory = std::move(history);
}

CryptoCurrency::Ptr WalletBase::currency() const {
    return walletTypeToCryptoCurrency(m_type, chainId(), isTestnet());
}

bool WalletBase::isHardwareWallet() const {
    return isConnectedHardwareWalletType(m_hardwareWalletType);
}

bool WalletBase::canSignMessages() const {
    return !m_hardwareWalletType || isHardwareWallet();
}

QCoro::Task<void> WalletBase::stopSync() {
    co_return;
}

QCoro::Task<void> WalletBase::startBackgroundSync() {
    co_await startSync();
}

QCoro::Task<void> WalletBase::stopBackgroundSync(QString password) {
    (void)password;
    co_await stopSync();
}

QCoro::Task<void> WalletBase::updateTransactionsHistory() {
    co_return;
}

QCoro::Task<bool> WalletBase::checkSocketHealth() {
    co_return true;
}

QString WalletBase::idFor(const QString& name, WalletType type) {
    return walletTypeToDisplayName(type).toLower() + QLatin1Char('_') + name;
}

} // namespace qv

namespace qv {

TransactionHistoryBase::TransactionHistoryBase()
    : m_counting(transactions.observe([this](const auto& change) { record(change.key); })) {}

void TransactionHistoryBase::record(const QString& id) {
    if (m_changes.size() == kChangesKept) {
        m_changes.pop_front();
        ++m_firstChange;
    }
    m_changes.push_back(id);
    revision.set(reactive::untracked([this] { return revision.get(); }) + 1);
}

std::optional<std::vector<QString>> TransactionHistoryBase::changedSince(std::uint64_t since) const {
    const std::uint64_t now = reactive::untracked([this] { return revision.get(); });
    if (since > now || since + 1 < m_firstChange)
        return std::nullopt;
    const auto first = m_changes.begin() + std::ptrdiff_t(since + 1 - m_firstChange);
    return std::vector<QString>(first, m_changes.end());
}

} // namespace qv
