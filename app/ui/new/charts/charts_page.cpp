#include "ui/new/charts/charts_page.h"

#include "l10n/texts.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/new/charts/chart_views.h"
#include "ui/new/charts/charts_asset_grid.h"
#include "ui/new/kit/kit_style.h"

#include <QKeySequence>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace qv::newui {

using kit::ColorRole;

namespace {

class ChartsIcon : public QWidget {
public:
    explicit ChartsIcon(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("charts_page_icon_key"));
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintTintedSvg(painter, QStringLiteral("assets/new-ui/navbar/charts.svg"), QRectF(rect()),
                       themeColor(ColorRole::onSurface));
    }
};

} // namespace

ChartsPage::ChartsPage(std::shared_ptr<ChartsBloc> bloc, HomeServices services, QWidget* parent)
    : QWidget(parent), m_bloc(std::move(bloc)), m_services(std::move(services)),
      m_faces(new QStackedLayout(this)) {
    setObjectName(key());

    m_initial = new QWidget(this);
    m_initial->setObjectName(QStringLiteral("charts_page_initial_key"));
    {
        auto* column = new QVBoxLayout(m_initial);
        column->addStretch(1);
        column->addWidget(new ChartsIcon(m_initial), 0, Qt::AlignHCenter);
        column->addSpacing(24);
        auto* spinner = new kit::BusySpinner(24, ColorRole::primary, m_initial);
        spinner->setFixedSize(24, 24);
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    m_faces->addWidget(m_initial);

    m_disabled = new QWidget(this);
    m_disabled->setObjectName(QStringLiteral("charts_page_disabled_key"));
    {
        auto* column = new QVBoxLayout(m_disabled);
        column->setContentsMargins(24, 0, 24, 0);
        column->setSpacing(12);
        column->addStretch(1);
        column->addWidget(new ChartsIcon(m_disabled), 0, Qt::AlignHCenter);
        auto* title = new ChartText(QString(), kitFont(24, QFont::DemiBold), ColorRole::onSurface, m_disabled);
        m_unavailable = title;
        title->setObjectName(QStringLiteral("charts_unavailable_key"));
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto* text =
            new ChartText(QString(), kitFont(14, QFont::Normal), ColorRole::onSurfaceVariant, m_disabled);
        m_unavailableText = text;
        text->setObjectName(QStringLiteral("charts_unavailable_desc_key"));
        text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        text->setWrap(true);
        column->addWidget(text);
        column->addStretch(1);
    }
    m_faces->addWidget(m_disabled);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("charts_page_scroll_key"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("charts_page_content_key"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 16, 0, 96);
    column->setSpacing(0);
    ChartHeaderOptions options;
    options.chartHeight = 100;
    options.verticalPadding = 22;
    options.centred = false;
    options.compact = true;
    m_header = new ChartHeader(nullptr, options, m_bloc, content);
    column->addWidget(m_header);
    column->addSpacing(24);
    auto* lower = new QVBoxLayout;
    lower->setContentsMargins(18, 0, 18, 0);
    lower->setSpacing(0);
    m_gridHeader = new ChartsAssetGridHeader(m_bloc, content);
    lower->addWidget(m_gridHeader);
    lower->addSpacing(24);
    m_grid = new ChartsAssetGrid(m_bloc, m_services, content);
    lower->addWidget(m_grid);
    column->addLayout(lower);
    column->addStretch(1);
    m_scroll->setWidget(content);
    m_scroll->viewport()->installEventFilter(this);
    m_faces->addWidget(m_scroll);
    retranslate();

    // The desktop's way to ask for fresh data, beside the pull.
    auto* reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, this, [this] { refresh(); });

    QPointer<ChartsPage> self(this);
    m_subscription = m_bloc->subscribe([self](const ChartsState& state) {
        if (self)
            self->follow(state);
    });
    follow(m_bloc->state());
}

ChartsPage::~ChartsPage() {
    m_bloc->unsubscribe(m_subscription);
    // The children unsubscribe as they go; nothing the store still runs reaches them.
    m_bloc->close();
}

QString ChartsPage::face() const {
    if (m_faces->currentWidget() == m_initial)
        return QStringLiteral("initial");
    if (m_faces->currentWidget() == m_disabled)
        return QStringLiteral("disabled");
    return QStringLiteral("data");
}

void ChartsPage::onPageOpen() {
    if (!m_bloc->isClosed())
        m_bloc->add(ChartsBloc::Init{});
}

void ChartsPage::refresh() {
    if (!m_bloc->isClosed())
        m_bloc->add(ChartsBloc::PageRefreshed{});
}

void ChartsPage::follow(const ChartsState& state) {
    switch (state.kind) {
    case ChartsStateKind::initial:
        m_faces->setCurrentWidget(m_initial);
        break;
    case ChartsStateKind::disabled:
        m_faces->setCurrentWidget(m_disabled);
        break;
    case ChartsStateKind::loading:
    case ChartsStateKind::loaded:
        m_faces->setCurrentWidget(m_scroll);
        break;
    }
    update();
}

void ChartsPage::retranslate() {
    m_unavailable->setText(S::current().charts_unavailable());
    m_unavailableText->setText(S::current().charts_unavailable_desc());
}

void ChartsPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void ChartsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window coming back from the task bar is no new opening.
    if (!event->spontaneous())
        onPageOpen();
}

void ChartsPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_faces->currentWidget() != m_scroll) {
        painter.fillRect(rect(), themeColor(ColorRole::surface));
        return;
    }
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, themeColor(ColorRole::surface));
    gradient.setColorAt(1, roleOrSurface(ColorRole::surfaceDim));
    painter.fillRect(rect(), gradient);
}

bool ChartsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_scroll->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_scroll->verticalScrollBar()->value() == 0)
            m_pull = {true, int(mouse->position().y()), false};
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_pull.pressed && !m_pull.fired && mouse->position().y() - m_pull.startY > kRefreshPull) {
            m_pull.fired = true;
            refresh();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_pull = {};
        break;
    default:
        break;
    }
    return false;
}

} // namespace qv::newui
