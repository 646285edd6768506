#include "ui/classic/settings/connection_sync_page.h"

#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/pickers.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/settings/settings_page_parts.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_header.h"
#include "ui/new/kit/modal_page_wrapper.h"
#include "ui/new/kit/modal_top_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

using VM = ConnectionSyncViewModel;

// A mode is shown by the table's text of its label key, in the language of the moment.
template <class Mode> QString modeText(const Mode& mode) {
    const QString key = mode.labelKey();
    if (key == QLatin1String("enabled"))
        return S::current().enabled();
    if (key == QLatin1String("tor_only"))
        return S::current().tor_only();
    return S::current().disabled();
}

// What the list shows: each row's key and value, so that an unchanged list is not built again.
QString signatureOf(const QList<kit::ListItem>& items) {
    QStringList parts;
    for (const kit::ListItem& item : items) {
        // The label too: a language change builds the list again.
        QString part = kit::listItemKey(item) + QLatin1Char(':') +
                       std::visit([](const auto& row) { return row.label; }, item);
        if (const auto* t = std::get_if<kit::ListItemToggle>(&item))
            part += t->value ? QStringLiteral("=1") : QStringLiteral("=0");
        if (const auto* s = std::get_if<kit::ListItemSelector>(&item))
            part += QLatin1Char('=') + s->values.value(0);
        parts << part;
    }
    return parts.join(QLatin1Char(';'));
}

} // namespace

ConnectionSyncPage::ConnectionSyncPage(std::shared_ptr<ConnectionSyncViewModel> viewModel, Options options,
                                       QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)), m_options(std::move(options)) {
    setObjectName(QStringLiteral("connection_sync_page"));
}

ConnectionSyncPage::~ConnectionSyncPage() = default;

QWidget* ConnectionSyncPage::body() {
    m_listHost = new QWidget;
    auto* column = new QVBoxLayout(m_listHost);
    column->setContentsMargins(0, 0, 0, 0);

    newui::ModalTopBarOptions bar;
    bar.leadingIcon = newui::KitIcon::backIos();
    bar.leadingSemanticLabel = S::current().seed_alert_back();
    bar.onLeadingPressed = [this] { popPageOf(this); };
    auto* header = new newui::ModalHeader(QStringLiteral("assets/new-ui/settings_row_icons/connections.svg"),
                                          S::current().connections(), S::current().connections_desc());
    m_header = header;
    auto* wrapper = new newui::ModalPageWrapper(m_listHost, new newui::ModalTopBar(QString(), bar), header);
    m_autorun = reactive::autorun([this] { rebuild(); });
    return wrapper;
}

void ConnectionSyncPage::retranslate() {
    kit::BasePage::retranslate();
    if (!m_header)
        return;
    m_header->titleLabel()->setText(S::current().connections());
    m_header->descriptionLabel()->setText(S::current().connections_desc());
}

QStringList ConnectionSyncPage::rowKeys() const {
    return m_shown;
}

void ConnectionSyncPage::rebuild() {
    VM& vm = *m_viewModel;
    const QPointer<ConnectionSyncPage> self(this);
    QList<kit::ListItem> items;
    if (m_options.torAvailable)
        items << settingsToggle("enable_builtin_tor", S::current().enable_builtin_tor(),
                                vm.builtinTor.get(), [self](bool v) {
                                    if (self)
                                        self->m_viewModel->setBuiltinTor(v, self);
                                });
    items << settingsToggle("disable_automatic_exchange_status_updates",
                            S::current().disable_automatic_exchange_status_updates(),
                            vm.disableAutomaticExchangeStatusUpdates.get(),
                            [&vm](bool v) { vm.setDisableAutomaticExchangeStatusUpdates(v); });
    if (vm.canUseBlinkProtection())
        items << settingsToggle("can_use_blink_protection", S::current().use_blink_protection(),
                                vm.useBlinkProtection.get(), [&vm](bool v) { vm.setUseBlinkProtection(v); });
    if (vm.canUseEtherscan.get())
        items << settingsToggle("can_use_etherscan", S::current().etherscan_history(),
                                vm.useEtherscan.get(), [&vm](bool v) { vm.setUseEtherscan(v); });
    if (vm.canUsePolygonScan.get())
        items << settingsToggle("can_use_polygonscan", S::current().polygonscan_history(),
                                vm.usePolygonScan.get(), [&vm](bool v) { vm.setUsePolygonScan(v); });
    if (vm.canUseBaseScan.get())
        items << settingsToggle("can_use_basescan", S::current().basescan_history(), vm.useBaseScan.get(),
                                [&vm](bool v) { vm.setUseBaseScan(v); });
    if (vm.canUseRobinhoodScan.get())
        items << settingsToggle("can_use_robinhoodscan", S::current().robinhoodscan_history(),
                                vm.useRobinhoodScan.get(), [&vm](bool v) { vm.setUseRobinhoodScan(v); });
    if (vm.canUseArbiScan.get())
        items << settingsToggle("can_use_arbiscan", S::current().arbiscan_history(), vm.useArbiScan.get(),
                                [&vm](bool v) { vm.setUseArbiScan(v); });
    if (vm.canUseBscScan.get()) {
        const bool russian = m_options.languageCode.section(QLatin1Char('_'), 0, 0) == QStringLiteral("ru");
        items << settingsToggle(
            "can_use_bscscan",
            russian ? QStringLiteral("\u0418\u0441\u0442\u043e\u0440\u0438\u044f BSC (Corvane / Ankr)")
                    : QStringLiteral("BSC history (Corvane / Ankr)"),
            vm.useBscScan.get(), [&vm](bool v) { vm.setUseBscScan(v); });
    }
    if (vm.canUseTronGrid.get())
        items << settingsToggle("can_use_trongrid", S::current().trongrid_history(), vm.useTronGrid.get(),
                                [&vm](bool v) { vm.setUseTronGrid(v); });
    if (vm.canUseMempoolFeeAPI.get())
        items << settingsToggle("enable_mempool_api",
                                S::current().enable_mempool_api(),
                                vm.useMempoolFeeAPI.get(), [self](bool v) {
                                    if (!self)
                                        return;
                                    if (v)
                                        self->m_viewModel->setUseMempoolFeeAPI(true);
                                    else
                                        self->confirmMempoolOff();
                                });
    if (vm.hasPowNodes.get())
        items << settingsNavigation("manage_pow_nodes", S::current().manage_pow_nodes(),
                                    [self] { self&& pushFrom(self, QStringLiteral("/manage_pow_nodes")); });
    items << settingsSelector("fiat_api", S::current().fiat_api(), modeText(*vm.fiatApiMode.get()),
                              [self] { self && (self->openModePicker(true), true); });
    items << settingsSelector("swap", S::current().swap(), modeText(*vm.exchangeStatus.get()),
                              [self] { self && (self->openModePicker(false), true); });
    items << settingsNavigation("domain_lookups", S::current().domain_looks_up(),
                                [self] { self&& pushFrom(self, QStringLiteral("/domain_lookups_page")); });
    if (vm.hasRescan())
        items << settingsNavigation("rescan", S::current().rescan(),
                                    [self] { self&& pushFrom(self, QStringLiteral("/rescan")); });

    const QString signature = signatureOf(items);
    if (m_list && signature == m_list->property("signature").toString())
        return;

    // The row that has the keyboard focus gets it back in the new list.
    QString focusedKey;
    for (QWidget* w = QApplication::focusWidget(); w && m_list; w = w->parentWidget()) {
        if (w->parentWidget() && m_shown.contains(w->objectName()) && m_list->isAncestorOf(w)) {
            focusedKey = w->objectName();
            break;
        }
    }
    m_shown.clear();
    for (const kit::ListItem& item : items)
        m_shown << kit::listItemKey(item);
    m_keyActions.clear();
    if (m_list) {
        // The old list may be inside the handler of one of its own switches.
        m_list->hide();
        m_list->deleteLater();
    }
    auto* list = new kit::NewListSections({{QString(), items}}, {}, {}, false, m_listHost);
    list->setProperty("signature", signature);
    m_listHost->layout()->addWidget(list);
    // At once, not on the layout's next turn: no frame shows the page without its rows.
    list->show();
    m_list = list;
    // Rows that open something take the keyboard too: Tab stops on them, Return or Space opens.
    for (const kit::ListItem& item : items) {
        std::function<void()> tap;
        if (const auto* r = std::get_if<kit::ListItemRegularRow>(&item))
            tap = r->onTap;
        if (const auto* s = std::get_if<kit::ListItemSelector>(&item))
            tap = s->onTap;
        kit::ListItemStyleWrapper* row = list->row(kit::listItemKey(item));
        if (!tap || !row)
            continue;
        row->setFocusPolicy(Qt::StrongFocus);
        row->installEventFilter(this);
        m_keyActions.insert(row, tap);
    }
    if (!focusedKey.isEmpty()) {
        if (kit::ListItemStyleWrapper* row = list->row(focusedKey)) {
            QWidget* target = row->focusPolicy() != Qt::NoFocus ? static_cast<QWidget*>(row)
                                                                 : row->findChild<QAbstractButton*>();
            if (target)
                target->setFocus(Qt::OtherFocusReason);
        }
    }
}

void ConnectionSyncPage::rebuildForced() {
    if (m_list)
        m_list->setProperty("signature", QString());
    rebuild();
}

bool ConnectionSyncPage::eventFilter(QObject* watched, QEvent* event) {
    auto* row = qobject_cast<kit::ListItemStyleWrapper*>(watched);
    if (row && m_keyActions.contains(watched)) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                const std::function<void()> tap = m_keyActions.value(watched);
                tap();
                return true;
            }
        } else if (event->type() == QEvent::FocusIn) {
            row->setBackgroundColor(kit::ThemeDefinition::interactionColor(
                kit::ThemeX::color(kit::ColorRole::surfaceContainer), kit::ThemeX::color(kit::ColorRole::onSurface),
                kit::Interaction::pressed));
        } else if (event->type() == QEvent::FocusOut) {
            row->setBackgroundColor(std::nullopt);
        }
    }
    return kit::BasePage::eventFilter(watched, event);
}

void ConnectionSyncPage::openModePicker(bool fiat) {
    // The three modes in their fixed order, each by its shown name.
    const QList<const FiatApiMode*> fiatModes = FiatApiMode::all();
    const QList<const ExchangeApiMode*> swapModes = ExchangeApiMode::all();
    int selected = -1;
    QStringList texts;
    for (int i = 0; i < 3; ++i) {
        texts << (fiat ? modeText(*fiatModes[i]) : modeText(*swapModes[i]));
        if (fiat ? fiatModes[i] == m_viewModel->fiatApiMode.get() : swapModes[i] == m_viewModel->exchangeStatus.get())
            selected = i;
    }
    const std::shared_ptr<ConnectionSyncViewModel> vm = m_viewModel;
    kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            kit::PickerView::Source source;
            source.count = static_cast<int>(texts.size());
            source.text = [texts](int index, double) { return texts[index]; };
            source.onSelected = [vm, fiat, fiatModes, swapModes](int index) {
                if (fiat)
                    vm->setFiatMode(fiatModes[index]);
                else
                    vm->setExchangeApiMode(swapModes[index]);
            };
            kit::PickerOptions options;
            options.selectedAtIndex = selected;
            options.isSeparated = false;
            options.title = fiat ? S::current().fiat_api() : S::current().swap();
            auto* picker = new kit::PickerView(std::move(source), options);
            picker->setObjectName(fiat ? QStringLiteral("fiat_api_picker") : QStringLiteral("swap_picker"));
            auto* wrapper = new kit::PickerWrapperWidget(window, {picker}, true);
            wrapper->setObjectName(QStringLiteral("api_mode_picker"));
            return wrapper;
        },
        this);
}

void ConnectionSyncPage::confirmMempoolOff() {
    const std::shared_ptr<ConnectionSyncViewModel> vm = m_viewModel;
    QDialog* alert = kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            kit::TwoActionsOptions options;
            options.alertLeftActionButtonKey = QStringLiteral("mempool_cancel_button");
            options.alertRightActionButtonKey = QStringLiteral("mempool_confirm_button");
            auto* dialog = new kit::AlertWithTwoActions(
                window,
                [] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.warning(), s.disable_fee_api_warning(), s.cancel(), s.confirm()};
                },
                {}, {}, options);
            dialog->setObjectName(QStringLiteral("mempool_off_alert"));
            if (auto* left = dialog->findChild<QPushButton*>(options.alertLeftActionButtonKey))
                QObject::connect(left, &QPushButton::clicked, dialog, &QDialog::reject);
            if (auto* right = dialog->findChild<QPushButton*>(options.alertRightActionButtonKey))
                QObject::connect(right, &QPushButton::clicked, dialog, &QDialog::accept);
            return dialog;
        },
        this);
    if (!alert)
        return;
    const QPointer<ConnectionSyncPage> self(this);
    connect(alert, &QDialog::finished, this, [vm, self](int result) {
        if (result == QDialog::Accepted)
            vm->setUseMempoolFeeAPI(false);
        // A "no" leaves the setting on; the switch, which moved under the finger, goes back.
        else if (self)
            self->rebuildForced();
    });
}

} // namespace qv
