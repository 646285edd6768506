#include "ui/classic/settings/other_settings_page.h"

#include "app_core/exception_handler.h"
#include "core/transaction_priority.h"
#include "l10n/texts.h"
#include "settings/other_settings_view_model.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/share_util.h"
#include "ui/classic/settings/settings_page_parts.h"

#include <QVBoxLayout>

#include <cmath>

namespace qv {

namespace {

QList<const TransactionPriority*> prioritiesOf(const OtherSettingsViewModel& vm,
                                               const PriorityListFunction& list) {
    return list ? list(vm.walletType, vm.chainId) : QList<const TransactionPriority*>{};
}

QCoro::Task<> storeMaker(std::shared_ptr<OtherSettingsViewModel> vm, QPointer<QWidget> makerPage,
                         HardwareWalletType maker) {
    QCoro::Task<> storing = vm->onHardwareWalletTypeChanged(maker);
    co_await std::move(storing);
    if (makerPage)
        popPageOf(makerPage);
}

} // namespace

OtherSettingsPage::OtherSettingsPage(std::shared_ptr<OtherSettingsViewModel> viewModel,
                                     PriorityListFunction priorities, std::function<void()> refreshFeeRates,
                                     LacksEstimate lacksEstimate, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_priorities(std::move(priorities)),
      m_lacksEstimate(std::move(lacksEstimate)) {
    setObjectName(QStringLiteral("other_settings_page"));
    if (refreshFeeRates)
        refreshFeeRates();
    OtherSettingsViewModel* vm = m_viewModel.get();
    const QPointer<OtherSettingsPage> self(this);
    m_rows = new ObservedSections(
        [vm, self] {
            QList<kit::ListItem> main;
            if (vm->displayTransactionPriority.get()) {
                kit::ListItemSelector fee;
                fee.key = QStringLiteral("fee_priority");
                fee.label = S::current().settings_fee_priority();
                fee.values = {vm->transactionPriority.get()->title()};
                fee.onTap = [self] {
                    if (self)
                        self->openFeePicker();
                };
                main << fee;
            }
            const auto plain = [self](const QString& key, const QString& label, std::function<void()> tap) {
                kit::ListItemRegularRow row;
                row.key = key;
                row.label = label;
                row.onTap = [self, tap] {
                    if (self)
                        tap();
                };
                return row;
            };
            if (vm->changeRepresentativeEnabled.get())
                main << plain(QStringLiteral("change_rep"), S::current().change_rep(),
                              [self] { pushFrom(self, QStringLiteral("/change_representative")); });
            if (vm->changeHardwareWalletTypeEnabled.get())
                main << plain(QStringLiteral("hardware_wallet_manufacturer"),
                              QStringLiteral("Hardware wallet manufacturer"), [self] { self->openDeviceMakers(); });
            if (vm->hasSignVerify())
                main << plain(QStringLiteral("security_backup_page_sign_and_verify"), S::current().sign_verify_title(),
                              [self] { pushFrom(self, QStringLiteral("/sign_page")); });
            kit::NewListSections::Sections sections{{QString(), main}};
            if (vm->walletType == WalletType::bitcoin) {
                QList<kit::ListItem> logs;
                if (vm->hasLightning())
                    logs << plain(QStringLiteral("export_lightning_logs"), S::current().export_lightning_logs(),
                                  [self] { self->exportLog(true); });
                if (vm->hasPayjoin())
                    logs << plain(QStringLiteral("export_payjoin_logs"), S::current().export_payjoin_logs(),
                                  [self] { self->exportLog(false); });
                sections.append({QStringLiteral("btc_logging"), logs});
            }
            return sections;
        },
        false);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_rows);
    column->addStretch();
    frameSettingsPage(this, body, [] { return S::current().other(); });
}

QString OtherSettingsPage::feeLabel(const TransactionPriority& priority, std::optional<qint64> customRate) const {
    if (m_lacksEstimate && m_lacksEstimate(priority))
        return priority.toString() + QStringLiteral(" (no estimate)");
    return customRate ? m_viewModel->getDisplayBitcoinPriority(priority, *customRate)
                      : m_viewModel->getDisplayPriority(priority);
}

kit::PickerView* OtherSettingsPage::openFeePicker() {
    OtherSettingsViewModel* vm = m_viewModel.get();
    if (vm->walletType == WalletType::bitcoin)
        return openBitcoinFeePicker();
    const QList<const TransactionPriority*> items = prioritiesOf(*vm, m_priorities);
    SettingsPickerRequest request;
    for (const TransactionPriority* item : items)
        request.texts << feeLabel(*item, std::nullopt);
    request.options.selectedAtIndex = static_cast<int>(items.indexOf(vm->transactionPriority.get()));
    request.options.isSeparated = false;
    request.onSelected = [vm, items](int index) { vm->onDisplayBitcoinPrioritySelected(items[index], 0.0); };
    return showSettingsPicker(this, std::move(request));
}

kit::PickerView* OtherSettingsPage::openBitcoinFeePicker() {
    OtherSettingsViewModel* vm = m_viewModel.get();
    const QList<const TransactionPriority*> items = prioritiesOf(*vm, m_priorities);
    // What the dialog holds while open; its close stores the pair once more.
    struct State {
        int selected = -1;
        double slider = 0;
        QPointer<kit::PickerView> picker;
    };
    auto state = std::make_shared<State>();
    state->selected = static_cast<int>(items.indexOf(vm->transactionPriority.get()));
    state->slider = vm->customBitcoinFeeRate.get();
    SettingsPickerRequest request;
    for (const TransactionPriority* item : items)
        request.texts << item->title();
    const QPointer<OtherSettingsPage> self(this);
    request.textAt = [self, items](int index, double slider) {
        return self ? self->feeLabel(*items[index], static_cast<qint64>(std::round(slider))) : QString();
    };
    request.options.selectedAtIndex = state->selected;
    request.options.isSeparated = false;
    request.options.headerEnabled = false;
    request.options.closeOnItemSelected = false;
    request.options.centered = true;
    request.options.customItemIndex = vm->customPriorityItemIndex();
    if (const std::optional<qint64> max = vm->maxCustomFeeRate())
        request.options.maxValue = static_cast<double>(*max);
    request.options.sliderValue = state->slider;
    // The picker shows the moved value itself; the page keeps it for the close.
    request.options.onSliderChanged = [state](double value) { state->slider = value; };
    request.onSelected = [vm, items, state](int index) {
        state->selected = index;
        if (state->picker)
            state->picker->setSelectedIndex(index);
        vm->onDisplayBitcoinPrioritySelected(items[index], state->slider);
    };
    request.onClosed = [vm, items, state] {
        if (state->selected >= 0 && state->selected < items.size())
            vm->onDisplayBitcoinPrioritySelected(items[state->selected], state->slider);
    };
    kit::PickerView* picker = showSettingsPicker(this, std::move(request));
    state->picker = picker;
    return picker;
}

void OtherSettingsPage::openDeviceMakers() {
    std::shared_ptr<OtherSettingsViewModel> vm = m_viewModel;
    RouteMap arguments;
    arguments.insert(QStringLiteral("showUnavailable"), false);
    arguments.insert(QStringLiteral("availableHardwareWalletTypes"),
                     QList<HardwareWalletType>{HardwareWalletType::pastelle, HardwareWalletType::coldcard,
                                               HardwareWalletType::seedsigner});
    arguments.insert(QStringLiteral("onSelect"),
                     std::function<void(QWidget*, HardwareWalletType)>([vm](QWidget* context, HardwareWalletType maker) {
                         ExceptionHandler::runGuarded(storeMaker(vm, context, maker));
                     }));
    pushFrom(this, QStringLiteral("/restore/hardware_wallet"), arguments);
}

void OtherSettingsPage::exportLog(bool lightning) {
    const std::optional<QString> file =
        lightning ? m_viewModel->getLightningLog() : m_viewModel->getPayjoinLog();
    if (!file)
        return;
    try {
        kit::ShareUtil::shareFile(this, *file);
    } catch (...) {
        ExceptionHandler::report(std::current_exception());
    }
}

} // namespace qv
