#include "ui/new/settings/seed_page_parts.h"

#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/new/kit/heading_label.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/stacked_buttons.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

constexpr int kRowRadius = 18;
constexpr int kIcon = 24;
constexpr int kGap = 12;
constexpr int kPadX = 12;
constexpr int kPadY = 16;

QFont styleFont(kit::TextSlot slot, qreal letterSpacing) {
    const kit::TextStyle style = kit::ThemeX::current().textStyle(slot);
    return kitFont(style.size, style.weight, letterSpacing);
}

} // namespace

QColor seedWarningColor() {
    return kit::ThemeX::currentTheme().isLight() ? QColor::fromRgba(0xFF312938)
                                                 : QColor::fromRgba(0xFFFFB84E);
}

QLabel* seedBodyText(const QString& text, const QColor& color, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(styleFont(kit::TextSlot::bodyMedium, -0.07));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // The application style sheet would otherwise give the label the theme's text colour.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kit::cssColor(color)));
    return label;
}

SeedPageScaffold::SeedPageScaffold(QWidget* body, StackedButtons* buttons, bool alignTop, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("seed_page_scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The gradient shows through the scrolling part.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("seed_page_content"));
    content->setAttribute(Qt::WA_TranslucentBackground);
    content->setStyleSheet(QStringLiteral("#seed_page_content { background: transparent; }"));
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(18, alignTop ? 0 : 16, 18, 16);
    if (!alignTop)
        contentColumn->addStretch();
    contentColumn->addWidget(body);
    contentColumn->addStretch();
    m_scroll->setWidget(content);
    column->addWidget(m_scroll, 1);
    m_foot = new QWidget(this);
    auto* footColumn = new QVBoxLayout(m_foot);
    footColumn->setContentsMargins(16, 0, 16, 16);
    column->addWidget(m_foot);
    setButtons(buttons);
}

void SeedPageScaffold::setButtons(StackedButtons* buttons) {
    if (m_buttons)
        m_buttons->deleteLater();
    m_buttons = buttons;
    m_foot->setVisible(buttons != nullptr);
    if (buttons) {
        m_foot->layout()->addWidget(buttons);
        buttons->show();
    }
}

void SeedPageScaffold::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, themeColor(kit::ColorRole::surface));
    gradient.setColorAt(1, roleOrSurface(kit::ColorRole::surfaceDim));
    painter.fillRect(rect(), gradient);
}

QWidget* seedPageHeader(QWidget* image, const QString& title, QWidget* body, int imageGap, int titleGap,
                        QWidget* parent) {
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("seed_page_header"));
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(24);
    column->addWidget(image, 0, Qt::AlignHCenter);
    column->addSpacing(imageGap);
    auto* heading = new HeadingLabel(title, header);
    heading->setObjectName(QStringLiteral("seed_page_title"));
    heading->setWordWrap(true);
    heading->setAlignment(Qt::AlignHCenter);
    heading->setFont(styleFont(kit::TextSlot::headlineMedium, -0.09));
    column->addWidget(heading);
    column->addSpacing(titleGap);
    column->addWidget(body);
    return header;
}

QWidget* seedHeroImage(bool isWarning, QWidget* parent) {
    kit::QovaImageOptions options;
    options.width = 200;
    options.height = 175;
    QString path = QStringLiteral("assets/images/corvane_seed_shield.png");
    if (isWarning) {
        path =
            QStringLiteral("assets/new-ui/hero/seed_warning_%1.svg")
                .arg(kit::ThemeX::currentTheme().isDark() ? QStringLiteral("dark") : QStringLiteral("light"));
    } else {
        options.fit = kit::BoxFit::contain;
    }
    auto* image = new kit::QovaImageWidget(path, options, parent);
    image->setObjectName(QStringLiteral("seed_hero_image"));
    image->setFixedSize(200, 175);
    return image;
}

SeedCheckboxRow::SeedCheckboxRow(const QString& iconPath, const QString& text, bool value,
                                 std::function<void(bool)> onChanged, QWidget* parent)
    : QAbstractButton(parent), m_onChanged(std::move(onChanged)) {
    setCheckable(true);
    setChecked(value);
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    trackKeyboardFocus(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    kit::QovaImageOptions iconOptions;
    iconOptions.width = kIcon;
    iconOptions.height = kIcon;
    iconOptions.color = themeColor(kit::ColorRole::primary);
    m_icon = new kit::QovaImageWidget(iconPath, iconOptions, this);
    m_icon->setFixedSize(kIcon, kIcon);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_text = new QLabel(text, this);
    m_text->setWordWrap(true);
    m_text->setFont(styleFont(kit::TextSlot::bodySmall, -0.06));
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, themeColor(kit::ColorRole::primary));
    m_text->setPalette(palette);
    m_text->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                              .arg(kit::cssColor(themeColor(kit::ColorRole::primary))));
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The row is the one control: the box only shows its state.
    m_box = new kit::NewSimpleCheckbox(value, {}, this);
    m_box->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_box->setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::toggled, m_box, &kit::NewSimpleCheckbox::setValue);
}

void SeedCheckboxRow::nextCheckState() {
    // The owner decides: it gets the flipped value and sets the row from it.
    const bool next = !isChecked();
    if (m_onChanged)
        m_onChanged(next);
    else
        setChecked(next);
}

int SeedCheckboxRow::heightForWidth(int width) const {
    const int textWidth = std::max(1, width - 2 * kPadX - 2 * kGap - kIcon - m_box->size().width());
    const int textHeight = m_text->heightForWidth(textWidth);
    return 2 * kPadY + std::max({kIcon, m_box->size().height(), textHeight});
}

QSize SeedCheckboxRow::sizeHint() const {
    return {360, heightForWidth(360)};
}

void SeedCheckboxRow::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    place();
}

void SeedCheckboxRow::place() {
    const QSize box = m_box->size();
    const int textX = kPadX + kIcon + kGap;
    const int textWidth = std::max(1, width() - textX - kGap - box.width() - kPadX);
    const int textHeight = m_text->heightForWidth(textWidth);
    m_icon->move(kPadX, (height() - kIcon) / 2);
    m_text->setGeometry(textX, (height() - textHeight) / 2, textWidth, textHeight);
    m_box->setGeometry(width() - kPadX - box.width(), (height() - box.height()) / 2, box.width(),
                       box.height());
}

void SeedCheckboxRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kRowRadius, kRowRadius);
    painter.fillPath(path, roleOrSurface(kit::ColorRole::surfaceContainer));
    if (hasKeyboardFocus(this)) {
        painter.setPen(QPen(themeColor(kit::ColorRole::primary), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRowRadius - 1, kRowRadius - 1);
    }
}

} // namespace qv::newui
