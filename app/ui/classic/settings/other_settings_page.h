#pragma once
// "/other_settings_page": the current wallet's fee priority (with the custom Bitcoin fee rate), the
// Nano representative, the signing device's maker of an air-gapped wallet, message signing and the
// export of a Bitcoin wallet's Lightning and payjoin logs.

#include "settings/other_settings_view_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <memory>

namespace qv {

class ObservedSections;
namespace kit {
class PickerView;
}

class OtherSettingsPage : public QWidget {
    Q_OBJECT
public:
    // refreshFeeRates (none: nothing) asks the wallet's fee rates anew, so the labels are current.
    // Whether the wallet's server gave no rate for a priority (a rate of 0 is none); its label then says
    // so instead of showing 0.
    using LacksEstimate = std::function<bool(const TransactionPriority&)>;
    // priorities: the fee priorities of a wallet type, as the view model was given them.
    OtherSettingsPage(std::shared_ptr<OtherSettingsViewModel> viewModel, PriorityListFunction priorities,
                      std::function<void()> refreshFeeRates = {}, LacksEstimate lacksEstimate = {},
                      QWidget* parent = nullptr);
    ObservedSections* rows() const { return m_rows; }

    kit::PickerView* openFeePicker();
    void openDeviceMakers();
    // Hands the log file to the share step; nothing when the wallet never wrote it.
    void exportLog(bool lightning);

private:
    kit::PickerView* openBitcoinFeePicker();
    QString feeLabel(const TransactionPriority& priority, std::optional<qint64> customRate) const;

    std::shared_ptr<OtherSettingsViewModel> m_viewModel;
    PriorityListFunction m_priorities;
    LacksEstimate m_lacksEstimate;
    ObservedSections* m_rows;
};

} // namespace qv
