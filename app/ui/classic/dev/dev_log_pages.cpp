#include "ui/classic/dev/dev_log_pages.h"

#include "app_core/exception_handler.h"
#include "core/qova_exception.h"
#include "core/wallet_type.h"
#include "exchange/exchange_provider_logger.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/ui_utils.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

using dev::centredMessage;
using dev::devButton;
using dev::devLabel;
using dev::namedColour;
using dev::TapRow;

QWidget* progress() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setObjectName(QStringLiteral("dev_loading"));
    layout->addStretch();
    layout->addWidget(bar);
    layout->addStretch();
    return box;
}

// A scrolling column of the rows given.
QScrollArea* scrollingColumn(const QList<QWidget*>& rows, const QString& key) {
    auto* inner = new QWidget;
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(6);
    for (QWidget* row : rows)
        layout->addWidget(row);
    layout->addStretch();
    auto* area = new QScrollArea;
    area->setObjectName(key);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    dev::confine(area);
    area->setWidget(inner);
    return area;
}

QFrame* card(const QColor& tint = {}) {
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    if (tint.isValid()) {
        frame->setAutoFillBackground(true);
        QPalette palette = frame->palette();
        palette.setColor(QPalette::Window, tint);
        frame->setPalette(palette);
    }
    return frame;
}

QString plainMap(const QVariantMap& map) {
    QStringList parts;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const QVariant& v = it.value();
        const QString text =
            (v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantList)
                ? QString::fromUtf8(QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact))
                : v.toString();
        parts.append(it.key() + QStringLiteral(": ") + text);
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QWidget* copyBox(QWidget* context, const QString& label, const QString& text, const QColor& tint,
                 const QString& key) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(devLabel(label, {}, true));
    auto* frame = new TapRow(
        [context, text] { dev::copyWithNotice(context, text, QStringLiteral("Copied to clipboard")); });
    frame->setObjectName(key);
    frame->setAccessibleName(label);
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, tint);
    frame->setPalette(palette);
    auto* inner = new QVBoxLayout(frame);
    // Dark text on the light tint, in either theme.
    inner->addWidget(devLabel(text, QColor(0x21, 0x21, 0x21), false, true));
    layout->addWidget(frame);
    return box;
}

void confirm(QWidget* context, const QString& key, const QString& title, const QString& text,
             std::function<void()> onClear) {
    kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            kit::TwoActionsOptions options;
            options.alertLeftActionButtonKey = key + QStringLiteral("_cancel");
            options.alertRightActionButtonKey = key + QStringLiteral("_clear");
            options.rightAlertButtonStyle = kit::AlertButtonStyle::error();
            auto* alert = new kit::AlertWithTwoActions(window, title, text, QStringLiteral("Cancel"),
                                                       QStringLiteral("Clear"), {}, {}, options);
            alert->setObjectName(key);
            kit::closeOnPress(alert, options.alertLeftActionButtonKey);
            kit::closeOnPress(alert, options.alertRightActionButtonKey, onClear);
            return alert;
        },
        context);
}

QString filterName(LogFilter filter) {
    switch (filter) {
    case LogFilter::all:
        return QStringLiteral("All");
    case LogFilter::success:
        return QStringLiteral("Success");
    case LogFilter::error:
        return QStringLiteral("Errors");
    }
    return {};
}

} // namespace

// ---- network requests ----

DevNetworkRequests::DevNetworkRequests(std::shared_ptr<NetworkRequestsViewModel> viewModel, QWidget* parent)
    : dev::DevPage(QStringLiteral("[dev] network requests"), QStringLiteral("dev_network_requests_page"),
                   Action{QStringLiteral("dev_network_requests_refresh"), QStringLiteral("Refresh"),
                          QStringLiteral("Refresh"),
                          [vm = viewModel] { ExceptionHandler::runGuarded(vm->loadLogs()); }},
                   parent),
      m_viewModel(std::move(viewModel)) {
    ExceptionHandler::runGuarded(m_viewModel->loadLogs());
}

QWidget* DevNetworkRequests::body() {
    NetworkRequestsViewModel* vm = m_viewModel.get();
    return new dev::ObservedBody([vm]() -> QWidget* {
        const QList<MemoryProxyLoggerEntry>* logs = vm->logs.get();
        if (!logs || logs->isEmpty())
            return centredMessage(QStringLiteral("No logs loaded"),
                                  QStringLiteral("dev_network_requests_empty"),
                                  [vm] { ExceptionHandler::runGuarded(vm->loadLogs()); });
        QList<QWidget*> rows;
        for (qsizetype i = 0; i < logs->size(); ++i)
            rows.append(devLabel(QStringLiteral("Request %1").arg(i + 1)));
        return scrollingColumn(rows, QStringLiteral("dev_network_requests_list"));
    });
}

// ---- exchange-provider logs ----

DevExchangeProviderLogsPage::DevExchangeProviderLogsPage(
    std::shared_ptr<ExchangeProviderLogsViewModel> viewModel, QWidget* parent)
    : dev::DevPage(QStringLiteral("[dev] exchange provider logs"),
                   QStringLiteral("dev_exchange_provider_logs_page"),
                   Action{QStringLiteral("dev_exchange_provider_logs_refresh"), QStringLiteral("Refresh"),
                          QStringLiteral("Refresh"), [vm = viewModel] { vm->refreshLogs(); }},
                   parent),
      m_viewModel(std::move(viewModel)) {}

QWidget* DevExchangeProviderLogsPage::body() {
    return new dev::ObservedBody([this] { return buildContent(); });
}

QWidget* DevExchangeProviderLogsPage::buildContent() {
    ExchangeProviderLogsViewModel* vm = m_viewModel.get();
    if (vm->isLoading.get())
        return progress();
    if (vm->error.get())
        return centredMessage(QStringLiteral("Error: ") + *vm->error.get(),
                              QStringLiteral("dev_exchange_logs_error"));
    if (vm->logs.get().isEmpty())
        return centredMessage(QStringLiteral("No exchange provider logs available"),
                              QStringLiteral("dev_exchange_logs_empty"), [vm] { vm->loadLogs(); });

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(12, 8, 12, 8);

    // Stats card, collapsed at first.
    QFrame* stats = card();
    auto* statsLayout = new QVBoxLayout(stats);
    const bool expanded = m_statsExpanded.get();
    auto* toggle =
        new QPushButton(QStringLiteral("Stats ") + (expanded ? QStringLiteral("▲") : QStringLiteral("▼")));
    toggle->setObjectName(QStringLiteral("dev_exchange_logs_stats"));
    toggle->setFlat(true);
    QObject::connect(toggle, &QPushButton::clicked, toggle,
                     [this] { m_statsExpanded.set(!m_statsExpanded.get()); });
    statsLayout->addWidget(toggle);
    if (expanded) {
        auto* figures = new QHBoxLayout;
        const QPair<int, QString> shown[] = {{vm->totalLogs.get(), QStringLiteral("Total")},
                                             {vm->successLogs.get(), QStringLiteral("Success")},
                                             {vm->errorLogs.get(), QStringLiteral("Errors")}};
        for (const auto& [count, label] : shown) {
            auto* column = new QVBoxLayout;
            QLabel* number = devLabel(QString::number(count), {}, true);
            QFont big = number->font();
            big.setPointSize(big.pointSize() + 8);
            number->setFont(big);
            number->setAlignment(Qt::AlignCenter);
            QLabel* name = devLabel(label);
            name->setAlignment(Qt::AlignCenter);
            column->addWidget(number);
            column->addWidget(name);
            figures->addLayout(column);
        }
        statsLayout->addLayout(figures);
        statsLayout->addWidget(devLabel(QStringLiteral("Logs by Provider:"), {}, true));
        for (const auto& [title, count] : vm->logsByProvider.get()) {
            auto* row = new QHBoxLayout;
            row->addWidget(devLabel(title));
            QLabel* n = devLabel(QString::number(count));
            n->setAlignment(Qt::AlignRight);
            row->addWidget(n);
            statsLayout->addLayout(row);
        }
    }
    layout->addWidget(stats);

    // List header with the filter menu.
    auto* header = new QHBoxLayout;
    header->addWidget(devLabel(QStringLiteral("Logs"), {}, true));
    header->addStretch();
    auto* filter = new QToolButton;
    filter->setObjectName(QStringLiteral("dev_exchange_logs_filter"));
    filter->setToolTip(QStringLiteral("Filter logs"));
    filter->setAccessibleName(QStringLiteral("Filter logs"));
    filter->setText(QStringLiteral("Filter: ") + filterName(vm->currentFilter.get()) + QStringLiteral(" ▾"));
    filter->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(filter);
    const QPair<LogFilter, QString> choices[] = {{LogFilter::all, QStringLiteral("All Logs")},
                                                 {LogFilter::success, QStringLiteral("✔ Success Only")},
                                                 {LogFilter::error, QStringLiteral("✖ Errors Only")}};
    for (const auto& [choice, label] : choices) {
        QAction* action = menu->addAction(label);
        action->setObjectName(QStringLiteral("dev_exchange_logs_filter_") + enumName(choice));
        QObject::connect(action, &QAction::triggered, filter, [vm, f = choice] { vm->setFilter(f); });
    }
    filter->setMenu(menu);
    header->addWidget(filter);
    layout->addLayout(header);

    // Entries, each a card that expands on a tap.
    QList<QWidget*> rows;
    int index = 0;
    for (const ExchangeProviderLogEntry& entry : vm->filteredLogs.get()) {
        auto* entryCard = new QWidget;
        auto* entryLayout = new QVBoxLayout(entryCard);
        entryLayout->setContentsMargins(0, 0, 0, 0);
        const QString providerTitle =
            entry.provider ? entry.provider->title() : QStringLiteral("Unknown/Empty");
        auto* details = new QWidget;
        auto* detailsLayout = new QVBoxLayout(details);
        const QString key = QStringLiteral("dev_exchange_log_%1").arg(index);
        if (entry.error)
            detailsLayout->addWidget(copyBox(this, QStringLiteral("Error:"), *entry.error,
                                             QColor(255, 235, 238), key + QStringLiteral("_error")));
        if (entry.stackTrace)
            detailsLayout->addWidget(copyBox(this, QStringLiteral("Stack Trace:"), *entry.stackTrace,
                                             QColor(238, 238, 238), key + QStringLiteral("_stack")));
        detailsLayout->addWidget(copyBox(this, QStringLiteral("Request Data:"), plainMap(entry.requestData),
                                         QColor(232, 245, 233), key + QStringLiteral("_request")));
        if (entry.responseData)
            detailsLayout->addWidget(copyBox(this, QStringLiteral("Response Data:"),
                                             plainMap(*entry.responseData), QColor(255, 243, 224),
                                             key + QStringLiteral("_response")));
        details->hide();
        auto* head = new TapRow([details] { details->setVisible(!details->isVisible()); });
        head->setObjectName(key);
        head->setFrameShape(QFrame::StyledPanel);
        auto* headLayout = new QHBoxLayout(head);
        headLayout->addWidget(
            devLabel(entry.isSuccess ? QStringLiteral("✔") : QStringLiteral("✖"),
                     namedColour(entry.isSuccess ? QStringLiteral("green") : QStringLiteral("red"))));
        auto* lines = new QVBoxLayout;
        lines->addWidget(devLabel(providerTitle + QStringLiteral(" - ") + entry.function, {}, true));
        lines->addWidget(devLabel(entry.timestamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                  namedColour(QStringLiteral("grey"))));
        headLayout->addLayout(lines, 1);
        head->setAccessibleName(providerTitle + QStringLiteral(" - ") + entry.function);
        entryLayout->addWidget(head);
        entryLayout->addWidget(details);
        rows.append(entryCard);
        ++index;
    }
    layout->addWidget(scrollingColumn(rows, QStringLiteral("dev_exchange_logs_list")), 1);

    auto* actions = new QHBoxLayout;
    actions->addWidget(
        devButton(QStringLiteral("Copy Text"), QStringLiteral("dev_exchange_logs_copy_text"), [this] {
            dev::copyWithNotice(this, ExchangeProviderLogger::getLogsAsText(),
                                QStringLiteral("Logs copied to clipboard"));
        }));
    actions->addWidget(
        devButton(QStringLiteral("Copy JSON"), QStringLiteral("dev_exchange_logs_copy_json"), [this] {
            dev::copyWithNotice(this, QString::fromUtf8(ExchangeProviderLogger::getLogsAsJson()),
                                QStringLiteral("Logs JSON copied to clipboard"));
        }));
    actions->addWidget(devButton(
        QStringLiteral("Clear"), QStringLiteral("dev_exchange_logs_clear"), [this] { confirmClear(); },
        namedColour(QStringLiteral("red"))));
    layout->addLayout(actions);
    return content;
}

void DevExchangeProviderLogsPage::confirmClear() {
    std::shared_ptr<ExchangeProviderLogsViewModel> vm = m_viewModel;
    confirm(this, QStringLiteral("dev_exchange_logs_clear_alert"),
            QStringLiteral("Clear Exchange Provider Logs"),
            QStringLiteral(
                "Are you sure you want to clear all exchange provider logs? This action cannot be undone."),
            [vm] { vm->clearLogs(); });
}

// ---- background-sync logs ----

DevBackgroundSyncLogsPage::DevBackgroundSyncLogsPage(std::shared_ptr<BackgroundSyncLogsViewModel> viewModel,
                                                     QWidget* parent)
    : dev::DevPage(QStringLiteral("[dev] background sync logs"),
                   QStringLiteral("dev_background_sync_logs_page"),
                   Action{QStringLiteral("dev_background_sync_logs_refresh"), QStringLiteral("Refresh"),
                          QStringLiteral("Refresh"),
                          [vm = viewModel] { ExceptionHandler::runGuarded(vm->loadLogs()); }},
                   parent),
      m_viewModel(std::move(viewModel)) {}

QWidget* DevBackgroundSyncLogsPage::body() {
    return new dev::ObservedBody([this] { return buildContent(); });
}

QWidget* DevBackgroundSyncLogsPage::buildContent() {
    BackgroundSyncLogsViewModel* vm = m_viewModel.get();
    std::shared_ptr<BackgroundSyncLogsViewModel> held = m_viewModel;
    const auto load = [held] { ExceptionHandler::runGuarded(held->loadLogs()); };
    if (vm->isLoading.get())
        return progress();
    if (vm->error.get()) {
        // The failure's text, and a retry: this desktop has no native side for the channel.
        QWidget* box = centredMessage(QStringLiteral("Error: ") + *vm->error.get(),
                                      QStringLiteral("dev_background_sync_logs_error"), load);
        return box;
    }
    if (!vm->logData.get())
        return centredMessage(QStringLiteral("No logs loaded"),
                              QStringLiteral("dev_background_sync_logs_empty"), load);

    const QList<LogEntry> logs = vm->logs.get();
    const QList<LogSession> sessions = vm->sessions.get();
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("dev_background_sync_logs_tabs"));

    QWidget* logsTab = nullptr;
    if (logs.isEmpty()) {
        logsTab = centredMessage(QStringLiteral("No logs available"),
                                 QStringLiteral("dev_background_sync_no_lines"));
    } else {
        QList<QWidget*> rows;
        for (qsizetype i = 0; i < logs.size(); ++i) {
            const LogEntry entry = logs.at(i);
            const QColor colour = namedColour(logLevelColourName(entry.level));
            auto* row = new TapRow(
                [this, entry] {
                    dev::copyWithNotice(this, entry.message,
                                        QStringLiteral("Log message copied to clipboard"));
                },
                [this, entry] {
                    dev::copyWithNotice(this,
                                        logTimeText(entry.timestamp) + QStringLiteral(" [") + entry.level +
                                            QStringLiteral("] ") + entry.message,
                                        QStringLiteral("Full log entry copied to clipboard"));
                });
            row->setObjectName(QStringLiteral("dev_background_sync_line_%1").arg(i));
            row->setAccessibleName(entry.message);
            if (i % 2 == 1) {
                row->setAutoFillBackground(true);
                QPalette palette = row->palette();
                palette.setColor(QPalette::Window, QColor(0, 0, 0, 12));
                row->setPalette(palette);
            }
            auto* rowLayout = new QVBoxLayout(row);
            rowLayout->addWidget(devLabel(entry.message, {}, false, true));
            QString meta = logTimeText(entry.timestamp) + QStringLiteral(" | ") + entry.level;
            if (entry.sessionId)
                meta += QStringLiteral(" | Session: ") + QString::number(*entry.sessionId);
            rowLayout->addWidget(devLabel(meta, colour));
            rows.append(row);
        }
        logsTab = scrollingColumn(rows, QStringLiteral("dev_background_sync_lines"));
    }
    tabs->addTab(logsTab, QStringLiteral("Logs (%1)").arg(logs.size()));

    QWidget* sessionsTab = nullptr;
    if (sessions.isEmpty()) {
        sessionsTab = centredMessage(QStringLiteral("No sessions available"),
                                     QStringLiteral("dev_background_sync_no_sessions"));
    } else {
        QList<QWidget*> rows;
        for (const LogSession& session : sessions) {
            auto* box = new QWidget;
            auto* boxLayout = new QVBoxLayout(box);
            boxLayout->setContentsMargins(0, 0, 0, 0);
            auto* details = new QWidget;
            auto* detailsLayout = new QVBoxLayout(details);
            const QString full = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
            detailsLayout->addWidget(
                devLabel(QStringLiteral("Start: ") + session.startTime.toLocalTime().toString(full)));
            if (session.endTime)
                detailsLayout->addWidget(
                    devLabel(QStringLiteral("End: ") + session.endTime->toLocalTime().toString(full)));
            if (session.durationMs)
                detailsLayout->addWidget(
                    devLabel(QStringLiteral("Duration: ") + formatDuration(*session.durationMs)));
            const QList<LogEntry> own = sessionLines(logs, session.id);
            if (own.isEmpty()) {
                detailsLayout->addWidget(devLabel(QStringLiteral("No logs for this session")));
            } else {
                detailsLayout->addWidget(
                    devLabel(QStringLiteral("Session Logs (%1):").arg(own.size()), {}, true));
                QList<QWidget*> lines;
                for (const LogEntry& line : own)
                    lines.append(
                        devLabel(QStringLiteral("[") + line.level + QStringLiteral("] ") + line.message,
                                 namedColour(logLevelColourName(line.level)), false, true));
                QScrollArea* area = scrollingColumn(
                    lines, QStringLiteral("dev_background_sync_session_lines_%1").arg(session.id));
                area->setFixedHeight(160);
                detailsLayout->addWidget(area);
            }
            details->hide();
            auto* head = new TapRow([details] { details->setVisible(!details->isVisible()); });
            head->setObjectName(QStringLiteral("dev_background_sync_session_%1").arg(session.id));
            head->setAccessibleName(session.name);
            head->setFrameShape(QFrame::StyledPanel);
            auto* headLayout = new QVBoxLayout(head);
            headLayout->addWidget(devLabel(
                session.name, session.endTime ? QColor() : namedColour(QStringLiteral("green")), true));
            headLayout->addWidget(devLabel(
                QStringLiteral("ID: %1 | Started: %2")
                    .arg(session.id)
                    .arg(session.startTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))));
            boxLayout->addWidget(head);
            boxLayout->addWidget(details);
            rows.append(box);
        }
        sessionsTab = scrollingColumn(rows, QStringLiteral("dev_background_sync_sessions"));
    }
    tabs->addTab(sessionsTab, QStringLiteral("Sessions (%1)").arg(sessions.size()));
    layout->addWidget(tabs, 1);

    auto* actions = new QHBoxLayout;
    actions->addWidget(
        devButton(QStringLiteral("Refresh"), QStringLiteral("dev_background_sync_logs_reload"), load));
    actions->addWidget(
        devButton(QStringLiteral("Copy All"), QStringLiteral("dev_background_sync_logs_copy"), [this] {
            if (const std::optional<QString> text = m_viewModel->copyAllText())
                dev::copyWithNotice(this, *text, QStringLiteral("All logs copied to clipboard"));
        }));
    actions->addWidget(devButton(
        QStringLiteral("Clear"), QStringLiteral("dev_background_sync_logs_clear"), [this] { confirmClear(); },
        namedColour(QStringLiteral("red"))));
    layout->addLayout(actions);
    return content;
}

void DevBackgroundSyncLogsPage::confirmClear() {
    std::shared_ptr<BackgroundSyncLogsViewModel> vm = m_viewModel;
    confirm(this, QStringLiteral("dev_background_sync_logs_clear_alert"), QStringLiteral("Clear Logs"),
            QStringLiteral("Are you sure you want to clear the logs display?"),
            [vm] { ExceptionHandler::runGuarded(vm->clearLogs()); });
}

// ---- socket-health logs ----

DevSocketHealthLogsPage::DevSocketHealthLogsPage(std::shared_ptr<SocketHealthLogsViewModel> viewModel,
                                                 CurrentWallet currentWallet, QWidget* parent)
    : dev::DevPage(QStringLiteral("[dev] socket health logs"), QStringLiteral("dev_socket_health_logs_page"),
                   std::nullopt, parent),
      m_viewModel(std::move(viewModel)), m_currentWallet(std::move(currentWallet)) {}

QWidget* DevSocketHealthLogsPage::body() {
    return new dev::ObservedBody([this] { return buildContent(); });
}

QWidget* DevSocketHealthLogsPage::buildContent() {
    SocketHealthLogsViewModel* vm = m_viewModel.get();
    const SocketHealthLogsViewModel::Entries& logs = vm->logs.get();
    if (logs.isEmpty())
        return centredMessage(QStringLiteral("No logs available"), QStringLiteral("dev_socket_health_empty"),
                              [vm] { vm->loadLogs(); });
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(12, 8, 12, 8);

    QFrame* stats = card();
    auto* figures = new QHBoxLayout(stats);
    const struct {
        int count;
        const char* label;
        const char* colour;
    } shown[] = {{vm->totalLogs.get(), "Total", "blue"},
                 {vm->healthyLogs.get(), "Healthy", "green"},
                 {vm->unhealthyLogs.get(), "Unhealthy", "red"}};
    for (const auto& s : shown) {
        auto* column = new QVBoxLayout;
        QLabel* number = devLabel(QString::number(s.count), namedColour(QString::fromLatin1(s.colour)), true);
        QFont big = number->font();
        big.setPointSize(big.pointSize() + 8);
        number->setFont(big);
        number->setAlignment(Qt::AlignCenter);
        QLabel* name = devLabel(QString::fromLatin1(s.label), namedColour(QStringLiteral("grey")));
        name->setAlignment(Qt::AlignCenter);
        column->addWidget(number);
        column->addWidget(name);
        figures->addLayout(column);
    }
    layout->addWidget(stats);

    QList<QWidget*> rows;
    for (const SocketHealthLogEntry& entry : logs) {
        const QString health = !entry.isHealthy   ? QStringLiteral("grey")
                               : *entry.isHealthy ? QStringLiteral("green")
                                                  : QStringLiteral("red");
        const QColor tint = !entry.isHealthy   ? QColor(245, 245, 245)
                            : *entry.isHealthy ? QColor(232, 245, 233)
                                               : QColor(255, 235, 238);
        QFrame* row = card(tint);
        auto* rowLayout = new QHBoxLayout(row);
        const QString mark = !entry.isHealthy   ? QStringLiteral("?")
                             : *entry.isHealthy ? QStringLiteral("✔")
                                                : QStringLiteral("✖");
        rowLayout->addWidget(devLabel(mark, namedColour(health), true), 0, Qt::AlignTop);
        auto* lines = new QVBoxLayout;
        lines->addWidget(devLabel(entry.toLogString(), namedColour(health), false, true));
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(entry.timestamp / 1000);
        lines->addWidget(devLabel(time.toString(QStringLiteral("MM-dd HH:mm:ss.zzz")) +
                                      QStringLiteral(" | ") + entry.trigger,
                                  namedColour(QStringLiteral("grey"))));
        if (entry.error)
            lines->addWidget(
                devLabel(QStringLiteral("Error: ") + *entry.error, namedColour(QStringLiteral("red"))));
        rowLayout->addLayout(lines, 1);
        rows.append(row);
    }
    layout->addWidget(scrollingColumn(rows, QStringLiteral("dev_socket_health_list")), 1);

    auto* first = new QHBoxLayout;
    first->addWidget(devButton(
        QStringLiteral("Clear Logs"), QStringLiteral("dev_socket_health_clear"), [vm] { vm->clearLogs(); },
        namedColour(QStringLiteral("red"))));
    first->addWidget(
        devButton(QStringLiteral("Copy to Clipboard"), QStringLiteral("dev_socket_health_copy"), [this] {
            dev::copyWithNotice(this, m_viewModel->getLogsAsText(),
                                QStringLiteral("Logs copied to clipboard"));
        }));
    layout->addLayout(first);
    layout->addWidget(devButton(
        QStringLiteral("Enhanced Health Check"), QStringLiteral("dev_socket_health_check"),
        [this] { runEnhancedCheck(); }, namedColour(QStringLiteral("purple"))));
    layout->addWidget(devButton(
        QStringLiteral("Refresh"), QStringLiteral("dev_socket_health_refresh"),
        [this] {
            m_viewModel->loadLogs();
            if (isVisible())
                kit::showBar(this, QStringLiteral("Logs refreshed"));
        },
        namedColour(QStringLiteral("green"))));
    return content;
}

void DevSocketHealthLogsPage::runEnhancedCheck() {
    std::shared_ptr<WalletBase> wallet = m_currentWallet ? m_currentWallet() : nullptr;
    if (!wallet || !isElectrumWalletType(wallet->type())) {
        kit::showBar(this, QStringLiteral("No Electrum wallet found"));
        return;
    }
    ExceptionHandler::runGuarded([](std::shared_ptr<SocketHealthLogsViewModel> vm,
                                    std::shared_ptr<WalletBase> w,
                                    QPointer<DevSocketHealthLogsPage> page) -> QCoro::Task<> {
        QString notice;
        try {
            QCoro::Task<std::optional<bool>> checking = vm->enhancedHealthCheck(w);
            const std::optional<bool> healthy = co_await std::move(checking);
            notice = QStringLiteral("Enhanced health check completed: ") +
                     (healthy.value_or(false) ? QStringLiteral("Healthy") : QStringLiteral("Unhealthy"));
        } catch (...) {
            notice =
                QStringLiteral("Enhanced health check failed: ") + describeError(std::current_exception());
        }
        if (page && page->isVisible())
            kit::showBar(page, notice);
    }(m_viewModel, std::move(wallet), QPointer<DevSocketHealthLogsPage>(this)));
}

} // namespace qv
