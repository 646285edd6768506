#include "ui/classic/kit/standard_tiles.h"

#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/image_util.h"
#include "ui/classic/kit/standard_list.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qv::kit {

namespace {

// Rounded background of a tile, by object name so that its labels keep their own backgrounds.
void styleTile(QFrame* tile, const QString& name, const QColor& color, int radius = 10) {
    tile->setObjectName(name);
    tile->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: %3px; }")
                            .arg(name, cssColor(color))
                            .arg(radius));
}

QWidget* tileImage(const QString& path, QWidget* parent) {
    ImageUtil::Options options;
    options.width = 40;
    options.height = 40;
    options.borderRadius = 12;
    return ImageUtil::getImageFromPath(path, options, parent);
}

RoundedIconButton* copyButton(std::function<void()> action, QWidget* parent) {
    auto* button =
        new RoundedIconButton(copyIcon(ThemeX::color(ColorRole::onSurface)), std::move(action), parent);
    button->setObjectName(QStringLiteral("copy_button"));
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 5px; padding: 0; }"));
    return button;
}

// Value over optional sub-value, end-aligned.
QVBoxLayout* valueColumn(const QString& value, const TextStyle& valueStyle,
                         const std::optional<QString>& subValue, const TextStyle& subValueStyle,
                         QWidget* parent) {
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    QLabel* v = styledLabel(value, valueStyle, QStringLiteral("tile_value"), parent);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(v, 0, Qt::AlignRight);
    if (subValue) {
        QLabel* s = styledLabel(*subValue, subValueStyle, QStringLiteral("tile_sub_value"), parent);
        s->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        column->addWidget(s, 0, Qt::AlignRight);
    }
    return column;
}

} // namespace

QIcon copyIcon(const QColor& color) {
    QPixmap pm(28, 28);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(9, 3, 16, 16), 3, 3);
    p.drawRoundedRect(QRectF(3, 9, 16, 16), 3, 3);
    p.end();
    return QIcon(pm);
}

StandardValueTile::StandardValueTile(Options o, QWidget* parent) : QFrame(parent) {
    QColor background = ThemeX::color(ColorRole::surfaceContainerLowest);
    background.setAlpha(80);
    styleTile(this, QStringLiteral("standard_value_tile"), background);
    setAccessibleName(o.title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    if (o.imagePath)
        row->addWidget(tileImage(*o.imagePath, this));
    QLabel* title = styledLabel(o.title, o.titleStyle, QStringLiteral("tile_title"), this);
    title->setWordWrap(true);
    title->setMaximumHeight(2 * QFontMetrics(o.titleStyle.font()).lineSpacing());
    row->addWidget(title, 1);
    if (o.showCopyButton)
        row->addWidget(copyButton(
            [onCopy = o.onCopy] {
                if (onCopy)
                    onCopy();
            },
            this));
    row->addLayout(valueColumn(o.value, o.valueStyle, o.subValue, o.subValueStyle, this));
}

StandardTile::StandardTile(const QString& title, const QString& value, const QString& subValue,
                           const TextStyle& textStyle, const TextStyle& subValueStyle,
                           const QColor& tileColor, QWidget* parent)
    : QFrame(parent) {
    styleTile(this, QStringLiteral("standard_tile"), tileColor);
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->addWidget(styledLabel(title, textStyle, QStringLiteral("tile_title"), this), 1);
    row->addLayout(valueColumn(value, textStyle, subValue, subValueStyle, this));
}

StandardInfoTile::StandardInfoTile(const QString& text, const TextStyle& textStyle, const QColor& tileColor,
                                   QWidget* parent)
    : QFrame(parent) {
    styleTile(this, QStringLiteral("standard_info_tile"), tileColor);
    setAccessibleName(text);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    QLabel* label = styledLabel(text, textStyle, QStringLiteral("tile_text"), this);
    label->setWordWrap(true);
    row->addWidget(label, 1);
}

AddressTile::AddressTile(Options o, QWidget* parent) : QFrame(parent) {
    styleTile(this, QStringLiteral("address_tile"), o.tileColor);
    setAccessibleName(o.title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    if (o.imagePath)
        header->addWidget(tileImage(*o.imagePath, this));
    QLabel* title = styledLabel(o.title, o.titleStyle, QStringLiteral("tile_title"), this);
    title->setMinimumWidth(0);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(title, 1);
    if (o.subtitle) {
        QLabel* subtitle = styledLabel(*o.subtitle, o.subtitleStyle.value_or(o.titleStyle),
                                       QStringLiteral("tile_subtitle"), this);
        header->addWidget(subtitle);
    }
    column->addLayout(header);

    if (!o.address.isEmpty()) {
        if (o.isSegmented) {
            QLabel* address = buildSegmentedAddress(o.address, o.walletType, this);
            address->setObjectName(QStringLiteral("tile_address"));
            column->addWidget(address);
        } else {
            auto* line = new QHBoxLayout;
            const TextStyle addressStyle = o.showCopyButton ? o.titleStyle.withSize(12) : o.titleStyle;
            QLabel* address = styledLabel(o.address, addressStyle, QStringLiteral("tile_address"), this);
            address->setWordWrap(true);
            line->addWidget(address, 1);
            if (o.showCopyButton)
                line->addWidget(copyButton(
                    [this, text = o.address] { ClipboardUtil::copyToClipboard(this, text); }, this));
            column->addLayout(line);
        }
    }
    if (o.amount) {
        QLabel* amount = styledLabel(*o.amount, o.amountStyle, QStringLiteral("tile_amount"), this);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        column->addWidget(amount);
    }
}

ExpansionAddressTile::ExpansionAddressTile(Options o, QWidget* parent) : QFrame(parent) {
    styleTile(this, QStringLiteral("expansion_address_tile"), o.tileColor);
    setAccessibleName(o.label);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, o.isCompact ? 0 : 8, 12, o.isCompact ? 0 : 8);
    column->setSpacing(0);

    auto* header = new QPushButton(this);
    header->setObjectName(QStringLiteral("expansion_address_tile_header"));
    header->setFlat(true);
    header->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 8, 0, 8);
    const TextStyle rightStyle = ThemeX::current()
                                     .textStyle(TextSlot::bodyMedium)
                                     .withWeight(600)
                                     .withColor(ThemeX::color(ColorRole::onSurface));
    m_left =
        styledLabel(o.isCompact ? o.label : o.name, o.textStyle, QStringLiteral("tile_header_left"), header);
    m_right = styledLabel(o.isCompact ? o.amount : o.label, rightStyle, QStringLiteral("tile_header_right"),
                          header);
    m_left->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_right->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_left, 1);
    row->addWidget(m_right);
    column->addWidget(header);

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, o.isCompact ? 8 : 0);
    QLabel* address = buildSegmentedAddress(o.address, o.walletType, m_body);
    address->setObjectName(QStringLiteral("tile_address"));
    body->addWidget(address);
    column->addWidget(m_body);
    m_body->setVisible(false);
    connect(header, &QPushButton::clicked, this, [this] { setExpanded(!isExpanded()); });
}

QString ExpansionAddressTile::headerLeft() const {
    return m_left->text();
}
QString ExpansionAddressTile::headerRight() const {
    return m_right->text();
}
bool ExpansionAddressTile::isExpanded() const {
    return !m_body->isHidden();
}
void ExpansionAddressTile::setExpanded(bool expanded) {
    m_body->setVisible(expanded);
}

void OptionTile::setTexts(const QString& title, const QString& description) {
    setAccessibleName(title);
    m_title->setText(title);
    m_description->setText(description);
}

OptionTile::OptionTile(QWidget* image, const QString& title, const QString& description,
                       std::function<void()> onPressed, QWidget* parent)
    : QPushButton(parent) {
    setObjectName(QStringLiteral("option_tile"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(20);
    if (image) {
        image->setParent(this);
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(image);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(5);
    QLabel* t = styledLabel(
        title,
        ThemeX::current().textStyle(TextSlot::titleMedium).withColor(ThemeX::color(ColorRole::onSurface)),
        QStringLiteral("option_tile_title"), this);
    t->setMaximumWidth(220);
    t->setWordWrap(true);
    QLabel* d = styledLabel(description,
                            ThemeX::current()
                                .textStyle(TextSlot::bodySmall)
                                .withColor(ThemeX::color(ColorRole::onSurfaceVariant)),
                            QStringLiteral("option_tile_description"), this);
    d->setWordWrap(true);
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    d->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(t);
    texts->addWidget(d);
    m_title = t;
    m_description = d;
    row->addLayout(texts, 1);
    setMinimumHeight(row->sizeHint().height());
    connect(this, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed)
            onPressed();
    });
}

void OptionTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const CustomThemeColors colors = ThemeX::customColors();
    QLinearGradient gradient(rect().topLeft(), rect().bottomLeft());
    gradient.setColorAt(0, colors.cardGradientColorPrimary);
    gradient.setColorAt(1, colors.cardGradientColorSecondary);
    p.setBrush(gradient);
    p.setPen(QPen(ThemeX::color(ColorRole::surfaceContainerHigh), 1.25));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.625, 0.625, -0.625, -0.625), 15, 15);
}

} // namespace qv::kit
