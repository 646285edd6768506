#include "settings/mweb_settings_view_model.h"

#include "core/qova_exception.h"
#include "settings/mweb_logs.h"

namespace qv {
namespace {

Bitcoin* requireLitecoin(const std::shared_ptr<WalletBase>& wallet, Bitcoin* bitcoin) {
    if (!bitcoin)
        throw QovaException(QStringLiteral("MWEB settings need the Bitcoin proxy"));
    if (!wallet || wallet->type() != WalletType::litecoin)
        throw QovaException(QStringLiteral("MWEB settings need a Litecoin wallet"));
    return bitcoin;
}

} // namespace

MwebSettingsViewModel::MwebSettingsViewModel(SettingsStore& s, std::shared_ptr<WalletBase> wallet,
                                             QString applicationSupportDir, Bitcoin* bitcoin)
    : mwebEnabled(requireLitecoin(wallet, bitcoin)->getMwebEnabled(*wallet)),
      mwebNodeUri([&s] { return s.mwebNodeUri.get(); }),
      mwebStatus([bitcoin] { return bitcoin->getMwebUnavailableReason().value_or(QString()); }),
      m_settingsStore(s), m_wallet(std::move(wallet)), m_bitcoin(bitcoin),
      m_applicationSupportDir(std::move(applicationSupportDir)) {
    reactive::runInAction([&] { m_settingsStore.mwebAlwaysScan.set(mwebEnabled.get()); });
}

void MwebSettingsViewModel::setMwebEnabled(bool value) {
    reactive::runInAction([&] { mwebEnabled.set(value); });
    [[maybe_unused]] auto started = m_bitcoin->setMwebEnabled(*m_wallet, value);
    reactive::runInAction([&] { m_settingsStore.mwebAlwaysScan.set(value); });
}

void MwebSettingsViewModel::setMwebNodeUri(const QString& value) {
    reactive::runInAction([&] { m_settingsStore.mwebNodeUri.set(value); });
}

QCoro::Task<QString> MwebSettingsViewModel::getAbbreviatedLogs() const {
    return qv::getAbbreviatedLogs(m_applicationSupportDir);
}

} // namespace qv
