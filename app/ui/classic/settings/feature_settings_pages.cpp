#include "ui/classic/settings/feature_settings_pages.h"

#include "app_core/app_store.h"
#include "app_core/exception_handler.h"
#include "core/app_directory.h"
#include "core_services/service_registry.h"
#include "core/state_error.h"
#include "core/wallet_base.h"
#include "l10n/texts.h"
#include "settings/mweb_settings_view_model.h"
#include "settings/settings_store.h"
#include "settings/silent_payments_settings_view_model.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/file_dialogs.h"
#include "ui/classic/kit/typography.h"
#include "ui/classic/settings/settings_cells.h"
#include "ui/classic/settings/settings_page_parts.h"

#include <atomic_file/atomic_file.h>

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {

ContextAction pushing(const char* route) {
    const QString name = QString::fromLatin1(route);
    return [name](QWidget* context) {
        changeNavigatorLater(context, [name](Navigator& navigator) { navigator.pushNamed(name); });
    };
}

SettingsCellWithArrow* arrowCell(const QString& title, const char* route, const char* key) {
    auto* cell = new SettingsCellWithArrow(title, pushing(route));
    cell->setObjectName(QString::fromLatin1(key));
    return cell;
}

QVBoxLayout* rowsColumn(QWidget* column) {
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 10, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QScrollArea* scrolling(QWidget* column, const char* name) {
    auto* area = new QScrollArea;
    area->setObjectName(QString::fromLatin1(name));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);
    area->setWidget(column);
    return area;
}

} // namespace

// ---- MWEB settings ----

MwebSettingsPage::MwebSettingsPage(std::shared_ptr<MwebSettingsViewModel> viewModel, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("mweb_settings_page"));
}

QWidget* MwebSettingsPage::body() {
    auto* column = new QWidget;
    QVBoxLayout* layout = rowsColumn(column);
    MwebSettingsViewModel* vm = m_viewModel.get();
    m_enable = new SettingsSwitcherCell(S::current().litecoin_mweb_enable(), vm->mwebEnabled.get(),
                                        [vm](QWidget*, bool value) { vm->setMwebEnabled(value); });
    m_enable->setObjectName(QStringLiteral("mweb_enable"));
    layout->addWidget(m_enable);
    m_scanning = arrowCell(S::current().litecoin_mweb_scanning(), "/rescan", "mweb_scanning");
    layout->addWidget(m_scanning);
    m_logs = arrowCell(S::current().litecoin_mweb_logs(), "/mweb_logs", "mweb_logs");
    layout->addWidget(m_logs);
    m_node = arrowCell(S::current().litecoin_mweb_node(), "/mweb_node", "mweb_node");
    layout->addWidget(m_node);
    layout->addStretch(1);
    // The switch follows its setting, also when it changes elsewhere.
    m_autorun = reactive::autorun([this] { m_enable->setValue(m_viewModel->mwebEnabled.get()); });
    return scrolling(column, "mweb_settings_scroll");
}

void MwebSettingsPage::retranslate() {
    kit::BasePage::retranslate();
    if (!m_enable)
        return;
    m_enable->setTitle(S::current().litecoin_mweb_enable());
    m_scanning->setTitle(S::current().litecoin_mweb_scanning());
    m_logs->setTitle(S::current().litecoin_mweb_logs());
    m_node->setTitle(S::current().litecoin_mweb_node());
}

// ---- silent-payment settings ----

SilentPaymentsSettingsPage::SilentPaymentsSettingsPage(std::shared_ptr<SilentPaymentsSettingsViewModel> viewModel,
                                                       QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("silent_payments_settings_page"));
    auto* column = new QWidget;
    QVBoxLayout* layout = rowsColumn(column);
    SilentPaymentsSettingsViewModel* vm = m_viewModel.get();
    m_alwaysScan = new SettingsSwitcherCell(S::current().silent_payments_always_scan(),
                                            vm->silentPaymentsAlwaysScan.get(),
                                            [vm](QWidget*, bool value) { vm->setSilentPaymentsAlwaysScan(value); });
    m_alwaysScan->setObjectName(QStringLiteral("silent_payments_always_scan"));
    layout->addWidget(m_alwaysScan);
    SettingsCellWithArrow* scanning =
        arrowCell(S::current().silent_payments_scanning(), "/rescan", "silent_payments_scanning");
    layout->addWidget(scanning);
    SettingsCellWithArrow* logs =
        arrowCell(S::current().silent_payments_logs(), "/silent_payments_logs", "silent_payments_logs");
    layout->addWidget(logs);
    layout->addStretch(1);
    m_autorun = reactive::autorun([this] { m_alwaysScan->setValue(m_viewModel->silentPaymentsAlwaysScan.get()); });
    frameSettingsPage(this, column, [] { return S::current().silent_payments_settings(); });
    followTexts(this, [this, scanning, logs] {
        m_alwaysScan->setTitle(S::current().silent_payments_always_scan());
        scanning->setTitle(S::current().silent_payments_scanning());
        logs->setTitle(S::current().silent_payments_logs());
    });
}

// ---- log pages ----

FeatureLogPage::FeatureLogPage(std::function<QString()> title, ReadLog read, QString logFile, QWidget* parent)
    : kit::BasePage(parent), m_title(std::move(title)), m_read(std::move(read)), m_logFile(std::move(logFile)) {}

QString FeatureLogPage::shownText() const {
    return m_text && m_scroll && !m_scroll->isHidden() ? m_text->text() : QString();
}

QWidget* FeatureLogPage::body() {
    auto* page = new QWidget;
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_spinner = new kit::BusyIndicator;
    m_spinner->setObjectName(QStringLiteral("log_loading"));
    m_empty = new QLabel(QStringLiteral("No logs found"));
    m_empty->setObjectName(QStringLiteral("log_empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->hide();

    m_text = new QLabel;
    m_text->setObjectName(QStringLiteral("log_text"));
    QFont mono(QStringLiteral("Monospace"));
    mono.setFamilies(QStringList{QStringLiteral("Monospace")} + kit::monospaceFontFamilies());
    mono.setStyleHint(QFont::Monospace);
    m_text->setFont(mono);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* textColumn = new QWidget;
    auto* textLayout = new QVBoxLayout(textColumn);
    textLayout->setContentsMargins(16, 16, 16, 16);
    textLayout->addWidget(m_text);
    textLayout->addStretch(1);
    m_scroll = scrolling(textColumn, "log_scroll");
    m_scroll->hide();

    stack->addWidget(m_spinner, 1, Qt::AlignCenter);
    stack->addWidget(m_empty, 1);
    stack->addWidget(m_scroll, 1);

    auto* exportButton = new kit::PrimaryButton(S::current().export_logs(), kit::ColorRole::primary,
                                                kit::ColorRole::onPrimary);
    m_exportButton = exportButton;
    exportButton->setObjectName(QStringLiteral("export_logs_button"));
    exportButton->setAction([this] { exportLogs(); });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(24, 0, 24, 24);
    buttonRow->addWidget(exportButton);
    stack->addLayout(buttonRow);

    m_content = page;
    [[maybe_unused]] QCoro::Task<> reading = load();
    return page;
}

void FeatureLogPage::retranslate() {
    kit::BasePage::retranslate();
    if (m_exportButton)
        m_exportButton->setText(S::current().export_logs());
}

QCoro::Task<> FeatureLogPage::load() {
    const QPointer<FeatureLogPage> self(this);
    ReadLog read = m_read;
    QString text;
    try {
        QCoro::Task<QString> task = read();
        text = co_await std::move(task);
    } catch (...) {
        text.clear(); // an unreadable log is shown like a missing one
    }
    if (self)
        self->show(text);
}

void FeatureLogPage::show(const QString& text) {
    m_loading = false;
    if (m_spinner)
        m_spinner->hide();
    if (!m_text || !m_scroll || !m_empty)
        return;
    m_text->setText(text);
    m_scroll->setVisible(!text.isEmpty());
    m_empty->setVisible(text.isEmpty());
}

void FeatureLogPage::exportLogs() {
    const std::optional<QString> target =
        kit::fileDialogs().saveFile(this, QStringLiteral("Save Your File to desired location"),
                                    QStringLiteral("debug.log"));
    if (!target)
        return;
    try {
        qvfile::copyFileAtomically(m_logFile, *target);
    } catch (const std::exception& e) {
        ErrorDetails details;
        details.exception = QString::fromUtf8(e.what());
        details.library = QStringLiteral("Export Logs");
        ExceptionHandler::runGuarded(ExceptionHandler::onError(std::move(details)));
    }
}

MwebLogsPage::MwebLogsPage(std::shared_ptr<MwebSettingsViewModel> viewModel, QString logFile, QWidget* parent)
    : FeatureLogPage(
          [] { return S::current().litecoin_mweb_logs(); }, [vm = viewModel.get()] { return vm->getAbbreviatedLogs(); },
          std::move(logFile), parent),
      m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("mweb_logs_page"));
}

SilentPaymentsLogPage::SilentPaymentsLogPage(std::shared_ptr<SilentPaymentsSettingsViewModel> viewModel,
                                             QString logFile, QWidget* parent)
    : FeatureLogPage(
          [] { return S::current().silent_payments_logs(); }, [vm = viewModel.get()] { return vm->getAbbreviatedLogs(); },
          std::move(logFile), parent),
      m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("silent_payments_log_page"));
}

// ---- routes ----

namespace {

std::shared_ptr<WalletBase> walletFor(ServiceRegistry& registry, const char* page) {
    std::shared_ptr<WalletBase> wallet = registry.get<AppStore>()->wallet.get();
    if (!wallet)
        throw StateError(QStringLiteral("The %1 page needs a current wallet").arg(QLatin1String(page)));
    return wallet;
}

std::shared_ptr<MwebSettingsViewModel> mwebViewModel(ServiceRegistry& registry, const QString& dir) {
    std::shared_ptr<SettingsStore> settings = registry.get<SettingsStore>();
    return std::shared_ptr<MwebSettingsViewModel>(
        keepingAlive(new MwebSettingsViewModel(*settings, walletFor(registry, "MWEB"), dir), settings));
}

std::shared_ptr<SilentPaymentsSettingsViewModel> silentPaymentsViewModel(ServiceRegistry& registry,
                                                                         const QString& dir) {
    std::shared_ptr<SettingsStore> settings = registry.get<SettingsStore>();
    return std::shared_ptr<SilentPaymentsSettingsViewModel>(keepingAlive(
        new SilentPaymentsSettingsViewModel(*settings, walletFor(registry, "silent payments"), dir), settings));
}

QString logFileIn(const QString& dir) {
    return dir + QStringLiteral("/logs/debug.log");
}

} // namespace

std::vector<RouteEntry> featureSettingsRoutes() {
    namespace F = route_flags;
    using K = PageRouteKind;
    // The MWEB daemon keeps its data, and so its log, in the application directory here, and the
    // silent-payment scanner writes its own log there too.
    const RouteMaker mweb = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        auto vm = mwebViewModel(registry, getAppDir().absolutePath());
        return handleRouteWithPlatformAwareness([vm](QWidget* parent) { return new MwebSettingsPage(vm, parent); });
    };
    const RouteMaker mwebLogs = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        const QString dir = getAppDir().absolutePath();
        auto vm = mwebViewModel(registry, dir);
        return handleRouteWithPlatformAwareness(
            [vm, dir](QWidget* parent) { return new MwebLogsPage(vm, logFileIn(dir), parent); });
    };
    const RouteMaker silent = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        auto vm = silentPaymentsViewModel(registry, getAppDir().absolutePath());
        return handleRouteWithPlatformAwareness(
            [vm](QWidget* parent) { return new SilentPaymentsSettingsPage(vm, parent); });
    };
    const RouteMaker silentLogs = [](const RouteSettings&, ServiceRegistry& registry, const RouteTable&) {
        const QString dir = getAppDir().absolutePath();
        auto vm = silentPaymentsViewModel(registry, dir);
        return handleRouteWithPlatformAwareness(
            [vm, dir](QWidget* parent) { return new SilentPaymentsLogPage(vm, logFileIn(dir), parent); });
    };
    return {
        {QStringLiteral("/mweb_settings"), K::standard, F::none, mweb},
        {QStringLiteral("/mweb_logs"), K::standard, F::none, mwebLogs},
        {QStringLiteral("/silent_payments_settings"), K::standard, F::none, silent},
        {QStringLiteral("/silent_payments_logs"), K::standard, F::none, silentLogs},
    };
}

} // namespace qv
