#include "ui/new/home/assets_history/history_modal.h"

#include "app_core/exception_handler.h"
#include "dashboard/csv_export_service.h"
#include "l10n/texts.h"
#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/kit/file_dialogs.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/home/assets_history/history_rules.h"
#include "ui/new/home/assets_history/history_section.h"
#include "ui/new/home/assets_history/home_actions.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/kit/new_primary_button.h"
#include "ui/new/kit/select_deselect_all_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

using kit::ColorRole;

void paintSurface(QWidget* widget) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, themeColor(ColorRole::surface));
    widget->setPalette(palette);
}

// The surface colour fading in from the top towards the bottom, over the list and under the button.
class BottomFade : public QWidget {
public:
    explicit BottomFade(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, height(), 0, 0);
        const QColor surface = themeColor(ColorRole::surface);
        const int alphas[] = {200, 175, 150, 100, 50, 25, 5};
        for (int i = 0; i < 7; ++i)
            gradient.setColorAt(i / 6.0, withAlpha(surface, alphas[i]));
        painter.fillRect(rect(), gradient);
    }
};

class FiltersButton : public QAbstractButton {
public:
    explicit FiltersButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("history_filters_button_key"));
        setAccessibleName(S::current().filters());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFixedHeight(56);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor primary = themeColor(ColorRole::primary);
        painter.setPen(QPen(primary, hasKeyboardFocus(this) ? 2 : 1));
        painter.setBrush(isDown() ? themeColor(ColorRole::surfaceContainerHigh)
                                  : themeColor(ColorRole::surfaceContainer));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
        const QFont font = kitFont(16, QFont::Medium);
        const QString text = S::current().filters();
        const qreal textWidth = QFontMetrics(font).horizontalAdvance(text);
        const qreal total = 20 + 10 + textWidth;
        const qreal left = (width() - total) / 2;
        paintTintedSvg(painter, QStringLiteral("assets/new-ui/filter_options.svg"),
                       QRectF(left, height() / 2.0 - 10, 20, 20), primary);
        painter.setFont(font);
        painter.setPen(primary);
        painter.drawText(QRectF(left + 30, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         text);
    }
};

QWidget* filterPageFrame(const QString& title, const QString& key, QWidget* parent, QVBoxLayout*& content,
                         QScrollArea*& scroll) {
    auto* page = new QWidget(parent);
    page->setObjectName(key);
    paintSurface(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ModalTopBarOptions bar;
    bar.leadingIcon = KitIcon::backIos();
    bar.leadingSemanticLabel = S::current().seed_alert_back();
    bar.onLeadingPressed = [page] {
        if (Navigator* navigator = navigatorOf(page))
            navigator->maybePop();
    };
    column->addWidget(new ModalTopBar(title, bar, page));
    scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // It holds the filters' controls: Tab goes to them, and a stop of its own would show nothing.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    content = new QVBoxLayout(body);
    content->setContentsMargins(18, 0, 18, 18);
    content->setSpacing(12);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    return page;
}

} // namespace

bool switchAllProviders(DashboardViewModel& dashboard, bool on) {
    const auto& trades = dashboard.services().tradeFilterStore;
    if (!trades)
        return false;
    const int enabled = trades->enabledProvidersCount.get();
    if (on && enabled == 0) {
        trades->toggleDisplayExchange(ExchangeProviderDescription::all());
        return true;
    }
    if (!on && enabled > 0) {
        reactive::runInAction([&] {
            for (const FilterItem& provider : dashboard.filterItems().swapProviderFilterItems) {
                if (provider.value())
                    provider.onChanged();
            }
        });
        return true;
    }
    return false;
}

// ---- the sheet ----

HistoryModal::HistoryModal(std::shared_ptr<DashboardViewModel> dashboard,
                           std::shared_ptr<HomeActions> actions, std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_dashboard(std::move(dashboard)), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("history_modal_key"));
    paintSurface(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ModalTopBarOptions bar;
    bar.leadingIcon = KitIcon::close();
    bar.leadingSemanticLabel = S::current().close();
    bar.onLeadingPressed = [this, close] {
        if (Navigator* navigator = navigatorOf(this); navigator && navigator->canPop())
            navigator->maybePop();
        else if (close)
            close();
    };
    ModernButtonOptions exportOptions;
    exportOptions.iconPath = QStringLiteral("assets/new-ui/tx_export.svg");
    exportOptions.iconColor = themeColor(ColorRole::primary);
    exportOptions.semanticLabel = S::current().export_csv();
    exportOptions.onPressed = [this] { exportCsv(); };
    auto* exportButton = new ModernButton(ModalTopBar::kSlot, exportOptions);
    exportButton->setObjectName(QStringLiteral("history_export_csv_key"));
    bar.trailingWidget = exportButton;
    column->addWidget(new ModalTopBar(S::current().history(), bar, this));

    m_body = new QWidget(this);
    column->addWidget(m_body, 1);
    HistorySectionOptions options;
    options.shortList = false;
    options.roundFirstRow = true;
    options.openDetailsAsPage = true;
    m_section = new HistorySection(m_dashboard, m_actions, options, m_body);
    m_fade = new BottomFade(m_body);
    auto* filters = new FiltersButton(m_body);
    m_filters = filters;
    connect(filters, &QAbstractButton::clicked, this, [this] {
        if (Navigator* navigator = navigatorOf(this))
            navigator->pushNamed(QString::fromLatin1(kHistoryFiltersRoute));
    });
}

void HistoryModal::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRect body = m_body->rect();
    m_section->setGeometry(body);
    m_fade->setGeometry(0, body.height() - 168, body.width(), 168);
    m_filters->setGeometry(12, body.height() - 24 - 56, body.width() - 24, 56);
    m_fade->raise();
    m_filters->raise();
}

void HistoryModal::exportCsv() {
    if (!m_actions)
        return;
    const std::shared_ptr<CsvExportService> service = m_actions->csvExportService();
    if (!service)
        return;
    QPointer<HistoryModal> self(this);
    auto* busy = new QLabel(this);
    busy->setObjectName(QStringLiteral("history_export_busy"));
    busy->setAlignment(Qt::AlignCenter);
    busy->hide();
    CsvExportPage page;
    page.showBar = [self](const QString& text) {
        if (self)
            kit::showBar(self, text);
    };
    page.showBusy = [self, busy = QPointer<QLabel>(busy)](const QString& text) {
        if (!self || !busy)
            return;
        busy->setText(text);
        busy->setGeometry(self->rect());
        busy->raise();
        busy->show();
    };
    page.hideBusy = [busy = QPointer<QLabel>(busy)] {
        if (busy)
            busy->deleteLater();
    };
    page.isShown = [self] { return self && self->isVisible(); };
    page.saveFile = [self](const QString& title, const QString& suggestedName) {
        return kit::fileDialogs().saveFile(self, title, suggestedName);
    };
    // Every entry the filters let through, headers included: what the list shows.
    ExceptionHandler::runGuarded(service->exportToCsv(m_dashboard->items.get(), std::move(page)));
}

// ---- a check box row ----

FilterCheckRow::FilterCheckRow(const QString& caption, std::function<void(bool)> onChanged,
                               std::function<void()> onOpen, QString iconPath, QWidget* parent)
    : QWidget(parent), m_onChanged(std::move(onChanged)), m_onOpen(std::move(onOpen)) {
    setObjectName(caption);
    setMinimumHeight(56);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, themeColor(ColorRole::surfaceContainer));
    setPalette(palette);
    if (m_onOpen)
        setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    auto* box = new kit::NewSimpleCheckbox(false, [this](bool value) {
        if (m_onChanged)
            m_onChanged(value);
    });
    box->setObjectName(caption + QStringLiteral("_checkbox"));
    box->setAccessibleName(caption);
    m_box = box;
    row->addWidget(box);
    // A provider whose logo is not shipped keeps no empty space before its title.
    const QPixmap logo =
        iconPath.isEmpty() ? QPixmap() : QIcon(QStringLiteral(":/") + iconPath).pixmap(26, 26);
    if (!logo.isNull()) {
        auto* icon = new QLabel(this);
        icon->setFixedSize(26, 26);
        icon->setPixmap(logo);
        row->addWidget(icon);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(kitLabel(caption, 16, QFont::Normal, themeColor(ColorRole::onSurface),
                              caption + QStringLiteral("_title"), this));
    if (m_onOpen) {
        m_line = kitLabel(QString(), 13, QFont::Normal, themeColor(ColorRole::onSurfaceVariant),
                          caption + QStringLiteral("_line"), this);
        texts->addWidget(m_line);
    }
    row->addLayout(texts, 1);
    if (m_onOpen) {
        ModernButtonOptions chevron;
        chevron.icon = KitIcon::arrowForward();
        chevron.iconColor = themeColor(ColorRole::onSurfaceVariant);
        chevron.backgroundColor = Qt::transparent;
        chevron.semanticLabel = caption;
        chevron.onPressed = [this] { m_onOpen(); };
        auto* open = new ModernButton(24, chevron, this);
        open->setObjectName(caption + QStringLiteral("_open"));
        row->addWidget(open);
    }
}

bool FilterCheckRow::isChecked() const {
    return static_cast<kit::NewSimpleCheckbox*>(m_box)->value();
}

void FilterCheckRow::setChecked(bool checked) {
    static_cast<kit::NewSimpleCheckbox*>(m_box)->setValue(checked);
}

void FilterCheckRow::setLine(const QString& text, const QColor& color) {
    if (!m_line)
        return;
    m_line->setText(text);
    QPalette palette = m_line->palette();
    palette.setColor(QPalette::WindowText, color);
    m_line->setPalette(palette);
}

QString FilterCheckRow::line() const {
    return m_line ? m_line->text() : QString();
}

QColor FilterCheckRow::lineColor() const {
    return m_line ? m_line->palette().color(QPalette::WindowText) : QColor();
}

void FilterCheckRow::toggle() {
    m_box->click();
}

void FilterCheckRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        if (m_onOpen)
            m_onOpen();
        else
            toggle();
    }
    QWidget::mouseReleaseEvent(event);
}

// ---- the filter page ----

HistoryFiltersPage::HistoryFiltersPage(std::shared_ptr<DashboardViewModel> dashboard, QWidget* parent)
    : QWidget(parent), m_dashboard(std::move(dashboard)) {
    setObjectName(QStringLiteral("history_filters_page"));
    paintSurface(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* content = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* frame = filterPageFrame(S::current().filters(), QStringLiteral("history_filters_frame"), this,
                                     content, scroll);
    outer->addWidget(frame, 1);
    const std::shared_ptr<DashboardViewModel> vm = m_dashboard;
    content->addWidget(new SelectDeselectAllBar(
        S::current().type(), [vm](bool on) { vm->changeAllFilterItems(on); }, this));
    auto* list = new QVBoxLayout;
    list->setSpacing(1);
    for (const FilterItem& item : m_dashboard->filterItems().filterItems) {
        FilterCheckRow* row = nullptr;
        if (item.providersCount) {
            row = new FilterCheckRow(
                item.caption, [this](bool on) { swapBoxChanged(on); },
                [this] {
                    if (Navigator* navigator = navigatorOf(this))
                        navigator->pushNamed(QString::fromLatin1(kHistorySwapProvidersRoute));
                },
                QString(), this);
        } else {
            const auto toggle = item.onChanged;
            row = new FilterCheckRow(
                item.caption, [toggle](bool) { toggle(); }, {}, QString(), this);
        }
        list->addWidget(row);
    }
    content->addLayout(list);
    content->addStretch(1);
    auto* reset = new NewPrimaryButton(
        S::current().reset_filters(), themeColor(ColorRole::surfaceContainer), themeColor(ColorRole::primary),
        [vm] { vm->changeAllFilterItems(true); }, this);
    reset->setObjectName(QStringLiteral("history_reset_filters_key"));
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(18, 18, 18, 18);
    bottom->addWidget(reset);
    outer->addLayout(bottom);

    m_reaction = reactive::autorun([this] {
        const auto& trades = m_dashboard->services().tradeFilterStore;
        for (const FilterItem& item : m_dashboard->filterItems().filterItems) {
            FilterCheckRow* r = row(item.caption);
            if (!r)
                continue;
            r->setChecked(item.value());
            if (item.providersCount && trades) {
                const SwapLine line =
                    swapProvidersLine(trades->displayAllTrades.get(), item.providersCount());
                const QColor color = line.tone == SwapLineTone::variant
                                         ? themeColor(ColorRole::onSurfaceVariant)
                                     : line.tone == SwapLineTone::primary ? themeColor(ColorRole::primary)
                                                                          : QColor(255, 184, 78);
                r->setLine(line.text, color);
            }
        }
    });
}

FilterCheckRow* HistoryFiltersPage::row(const QString& caption) const {
    return findChild<FilterCheckRow*>(caption);
}

void HistoryFiltersPage::swapBoxChanged(bool on) {
    if (!switchAllProviders(*m_dashboard, on)) {
        // Nothing changed: the box shows the providers' state again.
        if (FilterCheckRow* r = row(S::current().swap()))
            r->setChecked(m_dashboard->services().tradeFilterStore->enabledProvidersCount.get() > 0);
    }
}

// ---- the providers page ----

HistorySwapProvidersPage::HistorySwapProvidersPage(std::shared_ptr<DashboardViewModel> dashboard,
                                                   QWidget* parent)
    : QWidget(parent), m_dashboard(std::move(dashboard)) {
    setObjectName(QStringLiteral("history_swap_providers_page"));
    paintSurface(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* content = nullptr;
    QScrollArea* scroll = nullptr;
    outer->addWidget(filterPageFrame(S::current().filter_swap_providers(),
                                     QStringLiteral("history_swap_providers_frame"), this, content, scroll),
                     1);
    content->addWidget(new SelectDeselectAllBar(
        S::current().swap_providers(), [this](bool on) { selectAll(on); }, this));
    auto* list = new QVBoxLayout;
    list->setSpacing(1);
    const auto trades = m_dashboard->services().tradeFilterStore;
    for (const FilterItem& item : m_dashboard->filterItems().swapProviderFilterItems) {
        const ExchangeProviderDescription* provider = item.provider;
        list->addWidget(new FilterCheckRow(
            item.label(),
            [trades, provider](bool) {
                if (trades && provider)
                    trades->toggleDisplayExchange(*provider);
            },
            {}, provider ? provider->image() : QString(), this));
    }
    content->addLayout(list);
    content->addStretch(1);
    m_reaction = reactive::autorun([this] {
        for (const FilterItem& item : m_dashboard->filterItems().swapProviderFilterItems) {
            if (FilterCheckRow* r = row(item.label()))
                r->setChecked(item.value());
        }
    });
}

FilterCheckRow* HistorySwapProvidersPage::row(const QString& title) const {
    return findChild<FilterCheckRow*>(title);
}

void HistorySwapProvidersPage::selectAll(bool on) {
    switchAllProviders(*m_dashboard, on);
}

// ---- opening ----

ModalSheet* openHistorySheet(QWidget* context, std::shared_ptr<DashboardViewModel> dashboard,
                             std::shared_ptr<HomeActions> actions) {
    return showModalSheet(context, [&](ModalSheet& sheet) -> QWidget* {
        QPointer<ModalSheet> guard(&sheet);
        const auto close = [guard] {
            if (guard)
                guard->close();
        };
        RouteGenerator routes = [dashboard, actions](const RouteSettings& settings) {
            PageRoute route;
            route.kind = PageRouteKind::sliding;
            route.name = settings.name;
            route.arguments = settings.arguments;
            if (settings.name == QString::fromLatin1(kHistoryFiltersRoute)) {
                route.builder = [dashboard](QWidget* parent) {
                    return new HistoryFiltersPage(dashboard, parent);
                };
                return route;
            }
            if (settings.name == QString::fromLatin1(kHistorySwapProvidersRoute)) {
                route.builder = [dashboard](QWidget* parent) {
                    return new HistorySwapProvidersPage(dashboard, parent);
                };
                return route;
            }
            return actions->route(settings);
        };
        auto* navigator = new ModalNavigator(
            [dashboard, actions, close](QWidget* parent) {
                return new HistoryModal(dashboard, actions, close, parent);
            },
            std::move(routes), ModalHeightModes::fullScreen, close);
        return navigator;
    });
}

} // namespace qv::newui
