#include "ui/new/kit/modal_top_bar.h"

#include "ui/classic/kit/theme_provider.h"
#include "ui/new/kit/heading_label.h"
#include "ui/new/kit/modern_button.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QStyle>
#include <QVBoxLayout>

#include <stdexcept>

namespace qv::newui {

namespace {

int headlineWeight() {
    return kit::ThemeX::current().textStyle(kit::TextSlot::headlineMedium).weight;
}

void colorLabel(QLabel* label, const QColor& color) {
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kit::cssColor(color)));
}

} // namespace

ModalTopBar::ModalTopBar(const QString& title, ModalTopBarOptions options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_fullTitle(title) {
    if (!m_options.leadingIcon.isNull() && m_options.leadingWidget)
        throw std::invalid_argument("Cannot have both leadingIcon and leadingWidget");
    if (!m_options.trailingIcon.isNull() && m_options.trailingWidget)
        throw std::invalid_argument("Cannot have both trailingIcon and trailingWidget");
    setObjectName(QStringLiteral("modal_top_bar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    const bool hasBottom = !m_options.bottomText.isEmpty();
    m_leading = buildSlot(m_options.leadingIcon, m_options.leadingWidget, m_options.leadingSemanticLabel,
                          m_options.onLeadingPressed, true);
    m_trailing = buildSlot(m_options.trailingIcon, m_options.trailingWidget, m_options.trailingSemanticLabel,
                           m_options.onTrailingPressed, false);

    // The title line: [image] title [subtitle], with the small line under the title.
    m_titleLine = new QWidget(this);
    m_titleLine->setObjectName(QStringLiteral("modal_top_bar_title_line"));
    auto* line = new QHBoxLayout(m_titleLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto* block = new QWidget(m_titleLine);
    auto* blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(0, 0, 0, 0);
    blockColumn->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(12);
    if (m_options.titleLeadingWidget) {
        m_options.titleLeadingWidget->setParent(block);
        m_options.titleLeadingWidget->setAccessibleName(QString());
        m_options.titleLeadingWidget->setAttribute(Qt::WA_TransparentForMouseEvents);
        titleRow->addWidget(m_options.titleLeadingWidget, 0, Qt::AlignVCenter);
    }
    m_title = new HeadingLabel(title, block);
    m_title->setObjectName(QStringLiteral("modal_top_bar_title"));
    m_title->setFont(kitFont(hasBottom ? 16 : 18, headlineWeight()));
    colorLabel(m_title, themeColor(kit::ColorRole::onSurface));
    m_title->setAlignment(Qt::AlignCenter);
    titleRow->addWidget(m_title, 1);
    blockColumn->addLayout(titleRow);
    if (hasBottom) {
        m_bottom = new QLabel(m_options.bottomText, block);
        m_bottom->setObjectName(QStringLiteral("modal_top_bar_bottom_text"));
        m_bottom->setFont(kitFont(12, 400));
        colorLabel(m_bottom, themeColor(kit::ColorRole::onSurfaceVariant));
        m_bottom->setAlignment(Qt::AlignCenter);
        blockColumn->addWidget(m_bottom);
    }
    line->addWidget(block, 1);
    if (!m_options.subtitle.isEmpty()) {
        m_subtitle = new QLabel(m_options.subtitle, m_titleLine);
        m_subtitle->setObjectName(QStringLiteral("modal_top_bar_subtitle"));
        m_subtitle->setFont(kitFont(hasBottom ? 16 : 18, headlineWeight()));
        colorLabel(m_subtitle, themeColor(kit::ColorRole::onSurfaceVariant));
        line->addWidget(m_subtitle, 0, Qt::AlignTop);
    }
    // The controls are painted above the title line.
    m_leading->raise();
    m_trailing->raise();
    place();
}

QWidget* ModalTopBar::buildSlot(const KitIcon& icon, QWidget* widget, const QString& semanticLabel,
                                const std::function<void()>& onPressed, bool leading) {
    QWidget* slot = widget;
    if (!slot && !icon.isNull()) {
        ModernButtonOptions o;
        o.icon = icon;
        // A button given no action does nothing when pressed, but can still be pressed.
        o.onPressed = onPressed ? onPressed : [] {};
        if (leading)
            o.iconColor = themeColor(kit::ColorRole::onSurfaceVariant);
        o.semanticLabel = semanticLabel;
        slot = new ModernButton(kSlot, std::move(o));
    }
    if (!slot) {
        slot = new QWidget;
        slot->setObjectName(leading ? QStringLiteral("modal_top_bar_leading_space")
                                    : QStringLiteral("modal_top_bar_trailing_space"));
        slot->setFixedSize(kSlot, kSlot);
    }
    slot->setParent(this);
    slot->show();
    return slot;
}

QString ModalTopBar::title() const {
    return m_fullTitle;
}

void ModalTopBar::setTitle(const QString& title) {
    if (title == m_fullTitle)
        return;
    m_fullTitle = title;
    m_title->setText(title);
    fadeIn(m_titleLine);
    place();
}

void ModalTopBar::setTrailingWidget(QWidget* widget) {
    if (!widget)
        return;
    delete m_trailing;
    m_trailing = widget;
    m_trailing->setParent(this);
    m_trailing->show();
    m_trailing->raise();
    fadeIn(m_trailing);
    place();
}

void ModalTopBar::fadeIn(QWidget* widget) {
    const int ms = animationMs(kTitleFadeMs);
    if (ms <= 0) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(ms);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QPropertyAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
    fade->start();
}

QSize ModalTopBar::sizeHint() const {
    const QMargins& pad = m_options.padding;
    const int row = std::max({kSlot, m_leading->sizeHint().height(), m_trailing->sizeHint().height()});
    return {pad.left() + pad.right() + 2 * kSlot + m_titleLine->sizeHint().width(),
            pad.top() + row + pad.bottom()};
}

QSize ModalTopBar::minimumSizeHint() const {
    return {m_options.padding.left() + m_options.padding.right() + 2 * kSlot, sizeHint().height()};
}

void ModalTopBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void ModalTopBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        place();
}

namespace {

void invalidateAll(QLayout* layout) {
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* inner = layout->itemAt(i)->layout())
            invalidateAll(inner);
    layout->invalidate();
}

} // namespace

void ModalTopBar::place() {
    const QRect inner = rect().marginsRemoved(m_options.padding);
    const QSize lead =
        m_leading->sizeHint().expandedTo(m_leading->minimumSize()).boundedTo(m_leading->maximumSize());
    const QSize trail =
        m_trailing->sizeHint().expandedTo(m_trailing->minimumSize()).boundedTo(m_trailing->maximumSize());
    // Right to left the leading slot (close, back) stands at the right, as the reading starts there.
    const auto visual = [this](const QRect& r) { return QStyle::visualRect(layoutDirection(), rect(), r); };
    m_leading->setGeometry(visual(QRect(inner.topLeft(), lead)));
    m_trailing->setGeometry(visual(QRect(QPoint(inner.right() + 1 - trail.width(), inner.top()), trail)));
    const int top = inner.top() + (m_bottom ? 4 : 6);
    if (m_options.titleLeadingWidget)
        m_title->setText(m_fullTitle);
    // The cut text of an earlier, narrower place, or an earlier title (a language change), stays in the
    // layouts' cached sizes: measure afresh.
    invalidateAll(m_title->parentWidget()->layout());
    m_title->parentWidget()->updateGeometry();
    invalidateAll(m_titleLine->layout());
    const QSize want = m_titleLine->sizeHint();
    // With an image before the title the line is held 44 from both sides and the title is cut.
    const int side = m_options.titleLeadingWidget ? 44 : 0;
    const int free = std::max(0, inner.width() - 2 * side);
    const int w =
        m_options.titleLeadingWidget ? std::min(want.width(), free) : std::min(want.width(), inner.width());
    if (m_options.titleLeadingWidget) {
        const QFontMetrics metrics(m_title->font());
        const int others = want.width() - m_title->sizeHint().width();
        m_title->setText(metrics.elidedText(m_fullTitle, Qt::ElideRight, std::max(0, w - others)));
    }
    m_titleLine->setGeometry(visual(QRect(inner.left() + (inner.width() - w) / 2, top, w, want.height())));
}

} // namespace qv::newui
