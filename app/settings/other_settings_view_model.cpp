#include "settings/other_settings_view_model.h"

#include "core/qova_exception.h"
#include "core/wallet_directories.h"
#include "core/wallet_info.h"

#include <QFile>

#include <cmath>

namespace qv {
namespace {

QCoro::Task<> takeVersion(std::function<QCoro::Task<QString>()> appVersion, std::weak_ptr<bool> alive,
                          reactive::Observable<QString>* target) {
    QString version;
    try {
        version = co_await appVersion();
    } catch (const std::exception&) {
        co_return; // the row stays empty
    }
    const auto stillAlive = alive.lock();
    if (stillAlive && *stillAlive)
        reactive::runInAction([&] { target->set(version); });
}

} // namespace

OtherSettingsViewModel::OtherSettingsViewModel(SettingsStore& s, std::shared_ptr<WalletBase> wallet,
                                               PriorityListFunction priorityForWalletType,
                                               std::function<QCoro::Task<QString>()> appVersion,
                                               Bitcoin* bitcoin)
    : walletType(wallet->type()), chainId(wallet->chainId()), transactionPriority([this, &s] {
          const TransactionPriority* priority = s.getPriority(walletType, chainId);
          if (!priority)
              throw BadWalletTypeException(QStringLiteral("Unexpected type ") + enumToString(walletType));
          return priority;
      }),
      displayTransactionPriority([this] { return !m_priorityForWalletType(walletType, chainId).isEmpty(); }),
      customBitcoinFeeRate([&s] { return static_cast<double>(s.customBitcoinFeeRate.get()); }),
      changeRepresentativeEnabled(
          [this] { return walletType == WalletType::nano || walletType == WalletType::banano; }),
      changeHardwareWalletTypeEnabled([this] {
          const auto type = m_hardwareWalletType.get();
          return type == HardwareWalletType::pastelle || type == HardwareWalletType::coldcard ||
                 type == HardwareWalletType::seedsigner;
      }),
      m_settingsStore(s), m_wallet(std::move(wallet)),
      m_priorityForWalletType(std::move(priorityForWalletType)), m_bitcoin(bitcoin),
      m_hardwareWalletType(m_wallet->walletInfo() ? m_wallet->walletInfo()->hardwareWalletType
                                                  : m_wallet->hardwareWalletType()) {
    if (appVersion) {
        [[maybe_unused]] auto started = takeVersion(std::move(appVersion), m_alive, &currentVersion);
    }
    const TransactionPriority* stored = s.getPriority(walletType, chainId);
    const QList<const TransactionPriority*> offered = m_priorityForWalletType(walletType, chainId);
    if (!offered.isEmpty() && !offered.contains(stored))
        reactive::runInAction([&] { s.setPriority(walletType, offered.first()); });
}

OtherSettingsViewModel::~OtherSettingsViewModel() {
    *m_alive = false;
}

bool OtherSettingsViewModel::isElectrumWallet() const {
    return isElectrumWalletType(walletType);
}

std::optional<qint64> OtherSettingsViewModel::maxCustomFeeRate() const {
    if (walletType != WalletType::bitcoin || !m_bitcoin)
        return std::nullopt;
    return m_bitcoin->getMaxCustomFeeRate(*m_wallet);
}

QString OtherSettingsViewModel::getDisplayPriority(const TransactionPriority& priority) const {
    if (!isElectrumWallet() || !m_bitcoin)
        return priority.toString();
    return m_bitcoin->bitcoinTransactionPriorityWithLabel(priority,
                                                          m_bitcoin->getFeeRate(*m_wallet, priority));
}

QString OtherSettingsViewModel::getDisplayBitcoinPriority(const TransactionPriority& priority,
                                                          qint64 customRate) const {
    if (!isElectrumWallet() || !m_bitcoin)
        return priority.toString();
    return m_bitcoin->bitcoinTransactionPriorityWithLabel(
        priority, m_bitcoin->getFeeRate(*m_wallet, priority), int(customRate));
}

std::optional<int> OtherSettingsViewModel::customPriorityItemIndex() const {
    if (walletType != WalletType::bitcoin)
        return std::nullopt;
    const auto list = m_priorityForWalletType(walletType, std::nullopt);
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i)->title() == QLatin1String("Custom"))
            return i;
    }
    return std::nullopt;
}

void OtherSettingsViewModel::onDisplayBitcoinPrioritySelected(const TransactionPriority* priority,
                                                              double customRate) {
    reactive::runInAction([&] {
        if (walletType == WalletType::bitcoin)
            m_settingsStore.customBitcoinFeeRate.set(static_cast<qint64>(std::round(customRate)));
        m_settingsStore.setPriority(walletType, priority);
    });
}

QCoro::Task<> OtherSettingsViewModel::onHardwareWalletTypeChanged(HardwareWalletType type) {
    const auto info = m_wallet->walletInfo();
    if (!info)
        throw QovaException(QStringLiteral("The wallet has no record"));
    info->hardwareWalletType = type;
    reactive::runInAction([&] { m_hardwareWalletType.set(type); });
    info->save();
    co_return;
}

std::optional<QString> OtherSettingsViewModel::logFile(const QString& name) const {
    const auto info = m_wallet->walletInfo();
    if (!info)
        return std::nullopt;
    const QString path = pathForWalletDir(info->name, walletType) + QLatin1Char('/') + name;
    if (!QFile::exists(path))
        return std::nullopt;
    return path;
}

} // namespace qv
