#include "ui/classic/kit/base_page.h"

#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/desktop_conventions.h"
#include "ui/classic/kit/theme_definitions.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/routing/navigator.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTimer>
#include <QToolButton>
#include <QGridLayout>
#include <QVBoxLayout>

namespace qv::kit {

QString appBarStyleToString(AppBarStyle style) {
    switch (style) {
    case AppBarStyle::regular:
        return QStringLiteral("AppBarStyle.regular");
    case AppBarStyle::withShadow:
        return QStringLiteral("AppBarStyle.withShadow");
    case AppBarStyle::transparent:
        return QStringLiteral("AppBarStyle.transparent");
    case AppBarStyle::completelyTransparent:
        break;
    }
    return QStringLiteral("AppBarStyle.completelyTransparent");
}

NavBar::NavBar(bool withShadow, QWidget* leading, QWidget* middle, QWidget* trailing, bool transparent,
               QWidget* parent)
    : QWidget(parent), m_height(withShadow ? 80 : 60) {
    setObjectName(QStringLiteral("nav_bar"));
    if (!leading && !middle && !trailing) {
        m_height = 0;
        setFixedHeight(0);
        return;
    }
    setFixedHeight(m_height);
    setAttribute(Qt::WA_StyledBackground);
    setProperty("pageFrame", transparent ? QStringLiteral("transparent") : QStringLiteral("true"));
    const int pad = (m_height - kBarHeight) / 2;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, pad, 8, pad);
    // Side slots of equal width keep the middle centred.
    const auto side = [this](QWidget* child, bool alignRight) {
        auto* box = new QWidget(this);
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        if (alignRight)
            l->addStretch();
        if (child)
            l->addWidget(child);
        if (!alignRight)
            l->addStretch();
        box->setFixedWidth(80);
        return box;
    };
    auto* left = side(leading, false);
    auto* right = side(trailing, true);
    row->addWidget(left);
    row->addStretch();
    if (middle)
        row->addWidget(middle);
    row->addStretch();
    row->addWidget(right);
    if (withShadow) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(ThemeDefinition::navBarShadowColor());
        shadow->setOffset(0, 2);
        shadow->setBlurRadius(8);
        setGraphicsEffect(shadow);
    }
}

GradientBackground::GradientBackground(QWidget* child, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("gradient_background"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

void GradientBackground::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, ThemeX::color(ColorRole::surface));
    gradient.setColorAt(1, ThemeX::color(ColorRole::backgroundGradientColor));
    p.fillRect(rect(), gradient);
}

BackButton::BackButton(QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("back_button"));
    setArrowType(Qt::LeftArrow);
    setAutoRaise(true);
    setFixedSize(kHitSize, kHitSize);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(tr("Go back"));
    setProperty("foregroundRole", colorRoleName(ColorRole::onSurfaceVariant));
    setFocusFrame(this, ColorRole::surface, {kHitSize / 2.0, false});
}

void BackButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        setAccessibleName(tr("Go back"));
    QToolButton::changeEvent(event);
}

namespace {

Navigator* navigatorOf(const QWidget* page) {
    for (QWidget* w = page->parentWidget(); w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w))
            return navigator;
    }
    return nullptr;
}

} // namespace

void BackButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The style's hover and press states, without its small arrow.
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.arrowType = Qt::NoArrow;
    option.features &= ~QStyleOptionToolButton::Arrow;
    option.text.clear();
    option.icon = QIcon();
    style()->drawComplexControl(QStyle::CC_ToolButton, &option, &p, this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(
        QPen(ThemeX::color(ColorRole::onSurfaceVariant), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = QRectF(rect()).center();
    const qreal half = kGlyphHeight / 2.0;
    // Back points the way the page came from: to the right when the layout runs right to left.
    const qreal toward = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    p.drawPolyline(QPolygonF({QPointF(c.x() + toward * half / 2, c.y() - half),
                              QPointF(c.x() - toward * half / 2, c.y()),
                              QPointF(c.x() + toward * half / 2, c.y() + half)}));
}

BasePage::BasePage(QWidget* parent) : QWidget(parent) {}

QAbstractButton* BasePage::defaultButton() const {
    if (m_defaultButton)
        return m_defaultButton;
    QAbstractButton* only = nullptr;
    for (PrimaryButton* button : findChildren<PrimaryButton*>()) {
        if (!button->isVisibleTo(this))
            continue;
        if (only)
            return nullptr;
        only = button;
    }
    return only;
}

QAbstractButton* BasePage::backButton() const {
    for (BackButton* button : findChildren<BackButton*>()) {
        if (button->isVisibleTo(this))
            return button;
    }
    return nullptr;
}

bool BasePage::focusNextPrevChild(bool next) {
    const QList<QWidget*> order = visualFocusOrder(this);
    if (order.isEmpty())
        return QWidget::focusNextPrevChild(next);
    QWidget* focused = QApplication::focusWidget();
    qsizetype at = -1;
    for (QWidget* w = focused; w && at < 0 && w != this; w = w->parentWidget())
        at = order.indexOf(w);
    const qsizetype n = order.size();
    const qsizetype target = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    // Qt also asks for the next control when the focused one is hidden or disabled: that is no Tab.
    const bool byKey = focused && focused->isVisible() && focused->isEnabled();
    order[target]->setFocus(!byKey ? Qt::OtherFocusReason
                            : next ? Qt::TabFocusReason
                                   : Qt::BacktabFocusReason);
    return true;
}

void BasePage::setRoute(bool hasRoute, bool isFirstRoute) {
    m_routeSet = true;
    m_hasRoute = hasRoute;
    m_isFirstRoute = isFirstRoute;
}

void BasePage::setBackgroundImage(const QString& path) {
    m_backgroundImagePath = path;
    m_backgroundImage = path.isEmpty() ? QPixmap() : QPixmap(path);
    update();
}

void BasePage::onClose() {
    if (m_onClose) {
        m_onClose();
        return;
    }
    // Later: the back button that asks is a child of this page, which the pop deletes.
    QTimer::singleShot(0, this, [this] {
        if (Navigator* navigator = navigatorOf(this); navigator && navigator->currentPage() == this)
            navigator->maybePop();
    });
}

QWidget* BasePage::leading() {
    bool pushed = m_hasRoute && !m_isFirstRoute;
    if (!m_routeSet) {
        const Navigator* navigator = navigatorOf(this);
        pushed = navigator && !navigator->isOnFirstRoute(this);
    }
    if (!pushed)
        return nullptr;
    auto* back = new BackButton;
    connect(back, &QToolButton::clicked, this, [this] { onClose(); });
    return back;
}

QWidget* BasePage::middle() {
    const QString text = title();
    if (text.isEmpty())
        return nullptr;
    auto* label = new QLabel(text);
    m_titleLabel = label;
    label->setObjectName(QStringLiteral("page_title"));
    label->setProperty("textStyle", textSlotName(TextSlot::titleLarge));
    label->setProperty("textSize", QStringLiteral("18"));
    label->setProperty("textWeight", QStringLiteral("600"));
    return label;
}

void BasePage::ensureBuilt() {
    if (m_built)
        return;
    m_built = true;
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("page_frame"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setProperty("pageFrame",
                       transparentBackground() ? QStringLiteral("transparent") : QStringLiteral("true"));
    NavBar* bar = nullptr;
    if (!hidesAppBar()) {
        const AppBarStyle style = appBarStyle();
        const bool clear = transparentBackground() || style == AppBarStyle::transparent ||
                           style == AppBarStyle::completelyTransparent;
        bar = new NavBar(style == AppBarStyle::withShadow, leading(), middle(), trailing(), clear);
    }
    QWidget* content = body();
    if (bar && extendsBodyBehindAppBar()) {
        // One cell for both: the body fills the frame, the bar is drawn over its top.
        auto* cell = new QGridLayout(frame);
        cell->setContentsMargins(0, 0, 0, 0);
        cell->setSpacing(0);
        cell->addWidget(content, 0, 0);
        cell->addWidget(bar, 0, 0, Qt::AlignTop);
        bar->raise();
    } else {
        auto* column = new QVBoxLayout(frame);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        if (bar)
            column->addWidget(bar);
        column->addWidget(content, 1);
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(rootWrapper(frame));
    retranslate();
}

void BasePage::retranslate() {
    if (m_titleLabel)
        m_titleLabel->setText(title());
}

bool BasePage::event(QEvent* event) {
    if (event->type() == QEvent::Polish)
        ensureBuilt();
    else if (event->type() == QEvent::LanguageChange && m_built)
        retranslate();
    return QWidget::event(event);
}

void BasePage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ThemeX::color(ColorRole::surface));
    if (!m_backgroundImage.isNull()) {
        const QPixmap cover =
            m_backgroundImage.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.drawPixmap((width() - cover.width()) / 2, (height() - cover.height()) / 2, cover);
    }
}

} // namespace qv::kit
