#include "ui/new/kit/line_tab_switcher.h"

#include "ui/new/kit/kit_style.h"

#include <QAbstractButton>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace qv::newui {

namespace {

// One caption; its colour follows the selection over 150 ms.
class TabButton : public QAbstractButton {
public:
    TabButton(const QString& caption, QWidget* parent) : QAbstractButton(parent) {
        setText(caption);
        setAccessibleName(caption);
        setCheckable(true);
        setAutoExclusive(true);
        setFont(kitFont(16, 500));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        trackKeyboardFocus(this);
        m_fade.setEasingCurve(QEasingCurve::Linear);
        QObject::connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_color = v.value<QColor>();
            update();
        });
    }

    int captionWidth() const { return fontMetrics().horizontalAdvance(text()); }
    void setSelected(bool selected) {
        setChecked(selected);
        const QColor target =
            themeColor(selected ? kit::ColorRole::onSurface : kit::ColorRole::onSurfaceVariant);
        const int ms = animationMs(LineTabSwitcher::kMoveMs);
        if (!m_color.isValid() || ms <= 0) {
            m_fade.stop();
            m_color = target;
            update();
            return;
        }
        m_fade.stop();
        m_fade.setDuration(ms);
        m_fade.setStartValue(m_color);
        m_fade.setEndValue(target);
        m_fade.start();
    }
    QColor color() const { return m_color; }
    QSize sizeHint() const override {
        return {captionWidth() + 2 * LineTabSwitcher::kPadding, LineTabSwitcher::kRowHeight};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(m_color);
        p.drawText(rect(), Qt::AlignCenter, text());
        if (hasKeyboardFocus(this)) {
            p.setPen(QPen(withAlpha(m_color, 160), 1, Qt::DotLine));
            p.drawRect(rect().adjusted(1, 1, -2, -2));
        }
    }
    // A tap selects; a second tap on the selected tab keeps it selected.
    void nextCheckState() override {}

private:
    QColor m_color;
    QVariantAnimation m_fade;
};

} // namespace

LineTabSwitcher::LineTabSwitcher(QStringList tabs, int selectedIndex, std::function<void(int)> onTabChange,
                                 QWidget* parent)
    : QWidget(parent), m_tabs(std::move(tabs)), m_selected(selectedIndex),
      m_onTabChange(std::move(onTabChange)), m_leftAnimation(new QVariantAnimation(this)),
      m_widthAnimation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("line_tab_switcher"));
    m_leftAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_leftAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_barLeft = v.toReal();
        update();
    });
    connect(m_widthAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_barWidth = v.toReal();
        update();
    });
    setFixedHeight(kRowHeight + 2);
    buildTabs();
}

void LineTabSwitcher::buildTabs() {
    qDeleteAll(m_buttons);
    m_buttons.clear();
    int x = 0;
    for (int i = 0; i < m_tabs.size(); ++i) {
        auto* tab = new TabButton(m_tabs[i], this);
        tab->setObjectName(QStringLiteral("line_tab_switcher_%1_key").arg(i));
        tab->setGeometry(x, 0, tab->sizeHint().width(), kRowHeight);
        tab->setSelected(i == m_selected);
        tab->show();
        x += tab->sizeHint().width();
        connect(tab, &QAbstractButton::clicked, this, [this, caption = m_tabs[i]] {
            const int index = int(m_tabs.indexOf(caption));
            if (index >= 0 && m_onTabChange)
                m_onTabChange(index);
        });
        m_buttons << tab;
    }
    m_tabSizes.clear();
    m_totalWidth = 0;
    m_measured = false;
    m_barLeft = 0;
    m_barWidth = 0;
    updateGeometry();
    update();
    // After the next frame the captions have their laid-out sizes.
    QTimer::singleShot(0, this, [this] { measure(); });
}

void LineTabSwitcher::measure() {
    if (m_measured)
        return;
    m_tabSizes.clear();
    m_totalWidth = 0;
    for (QWidget* w : m_buttons) {
        const int width = static_cast<TabButton*>(w)->captionWidth();
        m_tabSizes << width;
        m_totalWidth += width + 2 * kPadding;
    }
    m_totalWidth += kPadding;
    m_measured = true;
    moveBar(false);
}

QRectF LineTabSwitcher::underlineTarget() const {
    if (!m_measured || m_selected < 0 || m_selected >= m_tabSizes.size())
        return {0, qreal(kRowHeight), 0, 2};
    qreal left = kPadding;
    for (int i = 0; i < m_selected; ++i)
        left += m_tabSizes[i] + 2 * kPadding;
    return {left, qreal(kRowHeight), qreal(m_tabSizes[m_selected]), 2};
}

void LineTabSwitcher::moveBar(bool animate) {
    const QRectF target = underlineTarget();
    const int ms = animate ? animationMs(kMoveMs) : 0;
    m_leftAnimation->stop();
    m_widthAnimation->stop();
    if (ms <= 0) {
        m_barLeft = target.left();
        m_barWidth = target.width();
        update();
        return;
    }
    m_leftAnimation->setDuration(ms);
    m_leftAnimation->setStartValue(m_barLeft);
    m_leftAnimation->setEndValue(target.left());
    m_widthAnimation->setDuration(ms);
    m_widthAnimation->setStartValue(m_barWidth);
    m_widthAnimation->setEndValue(target.width());
    m_leftAnimation->start();
    m_widthAnimation->start();
}

void LineTabSwitcher::setTabs(const QStringList& tabs) {
    if (tabs == m_tabs)
        return;
    m_tabs = tabs;
    buildTabs();
}

void LineTabSwitcher::setSelectedIndex(int index) {
    if (index == m_selected)
        return;
    m_selected = index;
    for (int i = 0; i < m_buttons.size(); ++i)
        static_cast<TabButton*>(m_buttons[i])->setSelected(i == m_selected);
    moveBar(true);
}

QSize LineTabSwitcher::sizeHint() const {
    int width = kPadding;
    for (QWidget* w : m_buttons)
        width += w->sizeHint().width();
    return {width, kRowHeight + 2};
}

void LineTabSwitcher::paintEvent(QPaintEvent*) {
    if (!hasUnderline())
        return;
    QPainter p(this);
    p.fillRect(underline(), themeColor(kit::ColorRole::onSurface));
}

} // namespace qv::newui
