#include "settings/silent_payments_settings_view_model.h"

#include "settings/mweb_logs.h"

namespace qv {

SilentPaymentsSettingsViewModel::SilentPaymentsSettingsViewModel(SettingsStore& s,
                                                                 std::shared_ptr<WalletBase> wallet,
                                                                 QString applicationSupportDir,
                                                                 Bitcoin* bitcoin)
    : silentPaymentsAlwaysScan(
          [w = wallet.get(), bitcoin] { return bitcoin && bitcoin->getIsAlwaysScanningSP(*w); }),
      m_settingsStore(s), m_wallet(std::move(wallet)), m_bitcoin(bitcoin),
      m_applicationSupportDir(std::move(applicationSupportDir)) {}

void SilentPaymentsSettingsViewModel::setSilentPaymentsAlwaysScan(bool value) {
    if (!m_bitcoin)
        return;
    [[maybe_unused]] auto flag = m_bitcoin->setIsAlwaysScanningSP(*m_wallet, value);
    [[maybe_unused]] auto scanning = m_bitcoin->setScanningActive(*m_wallet, value);
}

QCoro::Task<QString> SilentPaymentsSettingsViewModel::getAbbreviatedLogs() const {
    return qv::getAbbreviatedLogs(m_applicationSupportDir);
}

} // namespace qv
