#include "ui/classic/dev/dev_monero_pages.h"

#include "app_core/exception_handler.h"
#include "proxies/monero/monero.h"
#include "ui/classic/kit/ui_utils.h"

#include <QGridLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {

using dev::devButton;
using dev::devLabel;
using dev::namedColour;

QColor tierColour(FrameTier tier) {
    switch (tier) {
    case FrameTier::green:
        return namedColour(QStringLiteral("green"));
    case FrameTier::blue:
        return namedColour(QStringLiteral("blue"));
    case FrameTier::blueGrey:
        return namedColour(QStringLiteral("blue-grey"));
    case FrameTier::yellow:
        return namedColour(QStringLiteral("yellow"));
    case FrameTier::orange:
        return namedColour(QStringLiteral("orange"));
    case FrameTier::red:
        return namedColour(QStringLiteral("red"));
    }
    return {};
}

QColor purple() {
    return namedColour(QStringLiteral("purple"));
}

} // namespace

// ---- call profiler ----

DevMoneroCallProfilerPage::DevMoneroCallProfilerPage(WalletType walletType, Monero* monero, QWidget* parent)
    : dev::DevPage(QStringLiteral("[dev] xmr call profiler"), QStringLiteral("dev_monero_call_profiler_page"),
                   std::nullopt, parent),
      m_monero(monero) {
    (void)profilableWalletOf(walletType);
}

void DevMoneroCallProfilerPage::purge() {
    m_monero->clearCallTimings();
    m_revision.set(m_revision.get() + 1);
}

QWidget* DevMoneroCallProfilerPage::body() {
    return new dev::ObservedBody([this] {
        (void)m_revision.get();
        return reactive::untracked([this] { return buildReport(); });
    });
}

QWidget* DevMoneroCallProfilerPage::buildReport() {
    const CallTimings timings = m_monero->callTimings();
    auto* inner = new QWidget;
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(12, 8, 12, 8);
    QLabel* info = devLabel(performanceInfoText(timings), {}, false, false, true);
    info->setObjectName(QStringLiteral("dev_profiler_info"));
    layout->addWidget(info);
    for (const TierLegendLine& line : tierLegend())
        layout->addWidget(devLabel(line.text, tierColour(line.tier), false, true));
    int index = 0;
    for (const ProfilerCard& card : profilerCards(timings)) {
        auto* frame = new QFrame;
        frame->setObjectName(QStringLiteral("dev_profiler_card_") + card.function);
        frame->setFrameShape(QFrame::StyledPanel);
        auto* cardLayout = new QVBoxLayout(frame);
        cardLayout->addWidget(devLabel(card.function, tierColour(card.titleTier), true));
        auto* countRow = new QHBoxLayout;
        countRow->addWidget(devLabel(card.count.text, {}, false, false, true));
        QLabel* total = devLabel(card.total.text, tierColour(card.total.tier), false, false, true);
        total->setAlignment(Qt::AlignRight);
        countRow->addWidget(total);
        cardLayout->addLayout(countRow);
        for (const ProfilerLine& line : card.lines)
            cardLayout->addWidget(devLabel(line.text, tierColour(line.tier), false, false, true));
        layout->addWidget(frame);
        ++index;
    }
    if (!timings.isEmpty())
        layout->addWidget(devButton(
            QStringLiteral("Purge statistics"), QStringLiteral("dev_profiler_purge"), [this] { purge(); },
            namedColour(QStringLiteral("red"))));
    layout->addStretch();
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("dev_profiler_report"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    dev::confine(area);
    area->setWidget(inner);
    return area;
}

// ---- wallet cache ----

QVariantMap moneroWalletCache(WalletBase& wallet, Monero& monero) {
    if (wallet.type() != WalletType::monero)
        throw QovaException(QStringLiteral("Unknown wallet type"));
    return monero.getWalletCacheDebug(wallet);
}

// ---- background sync ----

DevMoneroBackgroundSyncPage::DevMoneroBackgroundSyncPage(std::shared_ptr<DevMoneroBackgroundSync> viewModel,
                                                         QWidget* parent)
    : dev::DevPage(QStringLiteral("[dev] xmr background sync"),
                   QStringLiteral("dev_monero_background_sync_page"), std::nullopt, parent),
      m_viewModel(std::move(viewModel)) {}

DevMoneroBackgroundSyncPage::~DevMoneroBackgroundSyncPage() {
    // The refresh reads keys and seeds every second: it never outlives the page.
    m_viewModel->stopRefreshTimer();
}

void DevMoneroBackgroundSyncPage::popWidget() {
    m_viewModel->stopRefreshTimer();
}

QWidget* DevMoneroBackgroundSyncPage::body() {
    DevMoneroBackgroundSync* vm = m_viewModel.get();
    std::shared_ptr<DevMoneroBackgroundSync> held = m_viewModel;
    return new dev::ObservedBody([vm, held]() -> QWidget* {
        auto* inner = new QWidget;
        auto* grid = new QGridLayout(inner);
        grid->setContentsMargins(12, 8, 12, 8);
        const auto text = [](const std::optional<QString>& v) { return v.value_or(QString()); };
        const QPair<QString, QString> cells[] = {
            {QStringLiteral("Height (local)"), text(vm->localBlockHeight.get())},
            {QStringLiteral("Height (node)"), text(vm->nodeBlockHeight.get())},
            {QStringLiteral("Time"), QString::number(vm->tick.get())},
            {QStringLiteral("Background Sync"),
             vm->isBackgroundSyncing.get() ? QStringLiteral("Enabled") : QStringLiteral("Disabled")},
            {QStringLiteral("Public View Key"), text(vm->publicViewKey.get())},
            {QStringLiteral("Private View Key"), text(vm->privateViewKey.get())},
            {QStringLiteral("Public Spend Key"), text(vm->publicSpendKey.get())},
            {QStringLiteral("Private Spend Key"), text(vm->privateSpendKey.get())},
            {QStringLiteral("Primary Address"), text(vm->primaryAddress.get())},
            {QStringLiteral("Passphrase"), text(vm->passphrase.get())},
            {QStringLiteral("Seed"), text(vm->seed.get())},
            {QStringLiteral("Seed Legacy"), text(vm->seedLegacy.get())},
        };
        int i = 0;
        for (const auto& [label, value] : cells) {
            auto* cell = new QFrame;
            cell->setObjectName(QStringLiteral("dev_monero_cell_%1").arg(i));
            cell->setAccessibleName(label);
            auto* cellLayout = new QVBoxLayout(cell);
            cellLayout->addWidget(devLabel(label, {}, true));
            QLabel* shown = devLabel(value);
            shown->setWordWrap(false);
            shown->setMinimumWidth(0);
            shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            shown->setText(shown->fontMetrics().elidedText(value, Qt::ElideRight, 200));
            shown->setToolTip(QString());
            cellLayout->addWidget(shown);
            grid->addWidget(cell, i / 2, i % 2);
            ++i;
        }
        const int row = (i + 1) / 2;
        grid->addWidget(devButton(
                            QStringLiteral("Enable background sync"), QStringLiteral("dev_monero_bg_enable"),
                            [held] { held->startBackgroundSync(); }, purple()),
                        row, 0);
        grid->addWidget(devButton(
                            QStringLiteral("Disable background sync"),
                            QStringLiteral("dev_monero_bg_disable"),
                            [held] { ExceptionHandler::runGuarded(held->stopBackgroundSync()); }, purple()),
                        row, 1);
        const bool refreshing = vm->hasRefreshTimer.get();
        grid->addWidget(devButton(
                            refreshing ? QStringLiteral("Disable refresh") : QStringLiteral("Enable refresh"),
                            QStringLiteral("dev_monero_refresh"),
                            [held, refreshing] {
                                if (refreshing)
                                    held->stopRefreshTimer();
                                else
                                    held->startRefreshTimer();
                            },
                            purple()),
                        row + 1, 0);
        grid->addWidget(devButton(
                            QStringLiteral("Manual rescan"), QStringLiteral("dev_monero_rescan"),
                            [held] { ExceptionHandler::runGuarded(held->manualRescan()); }, purple()),
                        row + 1, 1);
        grid->setRowStretch(row + 2, 1);
        auto* area = new QScrollArea;
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        dev::confine(area);
        area->setWidget(inner);
        return area;
    });
}

// ---- QR tools ----

DevQRToolsPage::DevQRToolsPage(std::shared_ptr<QRToolsViewModel> viewModel, QWidget* parent)
    : dev::DevPage(QStringLiteral("[dev] *QR tools"), QStringLiteral("dev_qr_tools_page"), std::nullopt,
                   parent),
      m_viewModel(std::move(viewModel)) {}

QWidget* DevQRToolsPage::body() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    auto* field = new QPlainTextEdit(m_viewModel->input.get());
    field->setObjectName(QStringLiteral("dev_qr_tools_input"));
    field->setAccessibleName(QStringLiteral("UR parts"));
    field->setTabChangesFocus(true);
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 8 + 12);
    layout->addWidget(field);
    auto* explorer = new JsonExplorer(m_viewModel->data.get(), JsonCopyServices::platform());
    layout->addWidget(explorer, 1);
    QRToolsViewModel* vm = m_viewModel.get();
    QObject::connect(field, &QPlainTextEdit::textChanged, field,
                     [vm, field] { vm->input.set(field->toPlainText()); });
    m_follow = reactive::autorun([vm, explorer] {
        const QVariantMap data = vm->data.get();
        reactive::untracked([&] { explorer->setData(data); });
    });
    return box;
}

} // namespace qv
