#include "ui/classic/details/deuro_savings_widgets.h"

#include "l10n/texts.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/desktop_conventions.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/theme_provider.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString kDeuroIcon = QStringLiteral("assets/images/deuro_icon.png");

QColor translucent(QColor colour, bool enabled) {
    if (!enabled)
        colour.setAlpha(SavingsButton::kDisabledAlpha);
    return colour;
}

QLabel* text(const QString& value, int size, int weight, kit::ColorRole role, QWidget* parent) {
    auto* label = new QLabel(value, parent);
    label->setProperty("textSize", size);
    label->setProperty("textWeight", weight);
    label->setProperty("foregroundRole", kit::colorRoleName(role));
    return label;
}

// One line that shrinks its type from `largest` down to `smallest` points to fit its width.
class ShrinkLabel : public QLabel {
public:
    ShrinkLabel(const QString& value, int largest, int smallest, int weight, kit::ColorRole role,
                QWidget* parent)
        : QLabel(value, parent), m_largest(largest), m_smallest(smallest) {
        setProperty("textWeight", weight);
        setProperty("foregroundRole", kit::colorRoleName(role));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        fit();
    }
    void setValue(const QString& value) {
        setText(value);
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    void fit() {
        QFont f = font();
        int size = m_largest;
        for (; size > m_smallest; --size) {
            f.setPixelSize(size);
            if (width() <= 0 || QFontMetrics(f).horizontalAdvance(text()) <= width())
                break;
        }
        if (property("textSize").toInt() != size) {
            setProperty("textSize", size);
            style()->unpolish(this);
            style()->polish(this);
        }
        f.setPixelSize(m_largest);
        setFixedHeight(QFontMetrics(f).height() + 2);
    }
    int m_largest;
    int m_smallest;
};

// The inner panel of the cards.
class Panel : public QFrame {
public:
    explicit Panel(QWidget* parent) : QFrame(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kit::ThemeX::color(kit::ColorRole::surfaceContainerHigh));
        painter.drawRoundedRect(QRectF(rect()), 16, 16);
    }
};

// The outer card of the savings card.
class Card : public QFrame {
public:
    explicit Card(QWidget* parent) : QFrame(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kit::ThemeX::color(kit::ColorRole::surfaceContainer));
        painter.drawRoundedRect(QRectF(rect()), 20, 20);
    }
};

// The small question mark in a circle after a caption.
class TooltipButton : public QAbstractButton {
public:
    explicit TooltipButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(22, 22);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("More information"));
        setToolTip(accessibleName());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = kit::ThemeX::color(kit::ColorRole::onSurfaceVariant);
        painter.setPen(QPen(ink, hasFocus() ? 2 : 1.2));
        painter.drawEllipse(QRectF(rect()).adjusted(3, 3, -3, -3));
        QFont f = font();
        f.setPixelSize(11);
        f.setBold(true);
        painter.setFont(f);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("?"));
    }
};

// Draws one of the vector glyphs of the savings buttons and chips in `colour` inside `box`.
void drawGlyph(QPainter& painter, SavingsButton::Glyph glyph, const QRectF& box, const QColor& colour) {
    painter.save();
    painter.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const qreal l = box.left(), t = box.top(), w = box.width(), h = box.height();
    QPainterPath path;
    switch (glyph) {
    case SavingsButton::Glyph::arrowDown:
        path.moveTo(l + w / 2, t + h * 0.15);
        path.lineTo(l + w / 2, t + h * 0.85);
        path.moveTo(l + w * 0.25, t + h * 0.6);
        path.lineTo(l + w / 2, t + h * 0.85);
        path.lineTo(l + w * 0.75, t + h * 0.6);
        break;
    case SavingsButton::Glyph::checkMark:
        path.moveTo(l + w * 0.18, t + h * 0.52);
        path.lineTo(l + w * 0.42, t + h * 0.76);
        path.lineTo(l + w * 0.84, t + h * 0.28);
        break;
    case SavingsButton::Glyph::bank:
        path.moveTo(l + w * 0.12, t + h * 0.38);
        path.lineTo(l + w / 2, t + h * 0.14);
        path.lineTo(l + w * 0.88, t + h * 0.38);
        path.closeSubpath();
        for (qreal x : {0.26, 0.5, 0.74}) {
            path.moveTo(l + w * x, t + h * 0.46);
            path.lineTo(l + w * x, t + h * 0.74);
        }
        path.moveTo(l + w * 0.12, t + h * 0.84);
        path.lineTo(l + w * 0.88, t + h * 0.84);
        break;
    case SavingsButton::Glyph::none:
        break;
    }
    painter.drawPath(path);
    painter.restore();
}

// The image at `path` tinted with `colour`.
QPixmap tinted(const QString& path, const QColor& colour, int size) {
    QImage image(QStringLiteral(":/") + path);
    if (image.isNull())
        return {};
    image = image.scaled(size * 2, size * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), colour);
    p.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(2);
    return pixmap;
}

} // namespace

// ---- button ----

SavingsButton::SavingsButton(kit::ColorRole background, kit::ColorRole textColor, const QString& label,
                             bool enabled, Glyph glyph, const QString& imagePath, QWidget* parent)
    : QAbstractButton(parent), m_background(background), m_text(textColor), m_glyph(glyph),
      m_imagePath(imagePath) {
    setText(label);
    setAccessibleName(label);
    setEnabled(enabled);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(48);
}

QColor SavingsButton::backgroundColor() const {
    return translucent(kit::ThemeX::color(m_background), isEnabled());
}

QColor SavingsButton::textColor() const {
    return translucent(kit::ThemeX::color(m_text), isEnabled());
}

QSize SavingsButton::sizeHint() const {
    QFont f = font();
    f.setWeight(QFont::Bold);
    const int glyphs = (m_glyph != Glyph::none ? 30 : 0) + (m_imagePath.isEmpty() ? 0 : 30);
    return {QFontMetrics(f).horizontalAdvance(text()) + glyphs + 32, 48};
}

void SavingsButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor background = backgroundColor();
    if (isDown())
        background = background.darker(110);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
    if (hasFocus()) {
        painter.setPen(QPen(kit::ThemeX::color(kit::ColorRole::onSurface), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 13, 13);
    }
    const QColor ink = textColor();
    QFont f = font();
    f.setWeight(QFont::Bold);
    painter.setFont(f);
    const int textWidth = QFontMetrics(f).horizontalAdvance(text());
    const QPixmap image = m_imagePath.isEmpty() ? QPixmap() : tinted(m_imagePath, ink, 24);
    const int width = textWidth + (image.isNull() ? 0 : 30) + (m_glyph != Glyph::none ? 30 : 0);
    qreal x = (this->width() - width) / 2.0;
    const qreal centre = height() / 2.0;
    if (!image.isNull()) {
        painter.drawPixmap(QPointF(x, centre - 12), image);
        x += 30;
    }
    if (m_glyph != Glyph::none) {
        drawGlyph(painter, m_glyph, QRectF(x, centre - 12, 24, 24), ink);
        x += 30;
    }
    painter.setPen(ink);
    painter.drawText(QRectF(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- card ----

SavingsButton* SavingsCard::getButton(QWidget* parent, kit::ColorRole background, kit::ColorRole textColor,
                                      const QString& label, std::function<void()> onPressed, bool enabled,
                                      SavingsButton::Glyph icon, const QString& imagePath) {
    auto* button = new SavingsButton(background, textColor, label, enabled, icon, imagePath, parent);
    if (enabled && onPressed)
        QObject::connect(button, &QAbstractButton::clicked, button, [onPressed] { onPressed(); });
    return button;
}

QWidget* SavingsCard::getAssetBalanceRow(QWidget* parent, const QString& amount, const QString& fiatAmount,
                                         const FiatCurrency* fiatCurrency, bool hideSymbol,
                                         const QString& caption, std::function<void()> onTooltipPressed) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("deuro_balance_row"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    auto* captionLine = new QHBoxLayout;
    captionLine->setSpacing(4);
    auto* captionLabel = text(caption, 13, 400, kit::ColorRole::onSurfaceVariant, row);
    captionLabel->setObjectName(QStringLiteral("deuro_balance_caption"));
    captionLine->addWidget(captionLabel);
    if (onTooltipPressed) {
        auto* tooltip = new TooltipButton(row);
        tooltip->setObjectName(QStringLiteral("deuro_balance_tooltip"));
        QObject::connect(tooltip, &QAbstractButton::clicked, tooltip,
                         [onTooltipPressed] { onTooltipPressed(); });
        captionLine->addWidget(tooltip);
    }
    captionLine->addStretch(1);
    left->addLayout(captionLine);
    auto* amountLabel = new ShrinkLabel(amount, 24, 12, 900, kit::ColorRole::onSurface, row);
    amountLabel->setObjectName(QStringLiteral("deuro_balance_amount"));
    left->addWidget(amountLabel);
    if (fiatCurrency) {
        auto* fiat = new ShrinkLabel(fiatCurrency->title() + QLatin1Char(' ') + fiatAmount, 16, 12, 500,
                                     kit::ColorRole::onSurfaceVariant, row);
        fiat->setObjectName(QStringLiteral("deuro_balance_fiat"));
        left->addWidget(fiat);
    }
    layout->addLayout(left, 1);
    if (!hideSymbol) {
        auto* right = new QVBoxLayout;
        right->setSpacing(2);
        kit::QovaImageOptions options;
        options.width = 40;
        options.height = 40;
        options.errorWidget = [] {
            auto* placeholder = new QLabel(QStringLiteral("DE"));
            placeholder->setAlignment(Qt::AlignCenter);
            placeholder->setFixedSize(40, 40);
            return placeholder;
        };
        auto* icon = new kit::QovaImageWidget(kDeuroIcon, std::move(options), row);
        icon->setObjectName(QStringLiteral("deuro_balance_icon"));
        icon->setFixedSize(40, 40);
        right->addWidget(icon, 0, Qt::AlignHCenter);
        auto* symbol = text(QStringLiteral("DEURO"), 16, 700, kit::ColorRole::onSurface, row);
        symbol->setObjectName(QStringLiteral("deuro_balance_symbol"));
        right->addWidget(symbol, 0, Qt::AlignHCenter);
        layout->addLayout(right);
    }
    return row;
}

SavingsCard::SavingsCard(Content content, Actions actions, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("deuro_savings_card"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 8, 16, 8);
    auto* card = new Card(this);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* aprLine = new QHBoxLayout;
    aprLine->addWidget(text(QStringLiteral("Current APR"), 14, 400, kit::ColorRole::onSurfaceVariant, card),
                       1);
    auto* apr = text(content.aprText, 14, 800, kit::ColorRole::onSurface, card);
    apr->setObjectName(QStringLiteral("deuro_savings_apr"));
    aprLine->addWidget(apr);
    column->addLayout(aprLine);

    auto* panel = new Panel(card);
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(16, 16, 16, 16);
    inner->setSpacing(12);
    inner->addWidget(getAssetBalanceRow(panel, content.balanceText, content.fiatBalanceText,
                                        content.fiatCurrency, false, QStringLiteral("Savings Balance"),
                                        actions.savingsTooltip));
    if (content.v1BalanceText) {
        QWidget* v1 = getAssetBalanceRow(panel, *content.v1BalanceText, content.v1FiatText,
                                         content.fiatCurrency, true, QStringLiteral("Savings Balance V1"));
        v1->setObjectName(QStringLiteral("deuro_balance_row_v1"));
        inner->addWidget(v1);
    }
    if (content.loading) {
        auto* spinner = new kit::BusySpinner(28, kit::ColorRole::primary, panel, 3);
        spinner->setObjectName(QStringLiteral("deuro_savings_loading"));
        inner->addWidget(spinner, 0, Qt::AlignHCenter);
    } else {
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        if (content.v1BalanceText) {
            auto* button = getButton(panel, kit::ColorRole::primary, kit::ColorRole::onPrimary,
                                     QStringLiteral("Withdraw V1"), actions.withdrawV1, true,
                                     SavingsButton::Glyph::arrowDown);
            button->setObjectName(QStringLiteral("deuro_savings_withdraw_v1_button"));
            buttons->addWidget(button);
        } else if (content.enabled) {
            auto* deposit =
                getButton(panel, kit::ColorRole::primary, kit::ColorRole::onPrimary,
                          S::current().deuro_savings_add(), actions.deposit, true, SavingsButton::Glyph::none,
                          QStringLiteral("assets/images/received.png"));
            deposit->setObjectName(QStringLiteral("deuro_savings_deposit_button"));
            auto* withdraw =
                getButton(panel, kit::ColorRole::surface, kit::ColorRole::onSecondaryContainer,
                          S::current().deuro_savings_remove(), actions.withdraw, true, SavingsButton::Glyph::none,
                          QStringLiteral("assets/images/upload.png"));
            withdraw->setObjectName(QStringLiteral("deuro_savings_withdraw_button"));
            buttons->addWidget(deposit, 1);
            buttons->addWidget(withdraw, 1);
        } else {
            auto* approve = getButton(panel, kit::ColorRole::primary, kit::ColorRole::onPrimary,
                                      QStringLiteral("Approve App"), actions.approve, true,
                                      SavingsButton::Glyph::checkMark);
            approve->setObjectName(QStringLiteral("deuro_savings_approve_button"));
            buttons->addWidget(approve);
        }
        inner->addLayout(buttons);
    }
    column->addWidget(panel);
}

InterestCardWidget::InterestCardWidget(const QString& caption, const QString& amount,
                                       const QString& fiatAmount, const FiatCurrency* fiatCurrency,
                                       bool enabled, std::function<void()> onCollect,
                                       std::function<void()> onReinvest, std::function<void()> onTooltip,
                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("deuro_interest_card"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 8, 16, 8);
    auto* panel = new Panel(this);
    outer->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(SavingsCard::getAssetBalanceRow(panel, amount, fiatAmount, fiatCurrency, false, caption,
                                                      std::move(onTooltip)));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* collect = SavingsCard::getButton(panel, kit::ColorRole::primary, kit::ColorRole::onPrimary,
                                           QStringLiteral("Collect"), std::move(onCollect), enabled,
                                           SavingsButton::Glyph::none,
                                           QStringLiteral("assets/images/collect_interest.png"));
    collect->setObjectName(QStringLiteral("deuro_interest_collect_button"));
    auto* reinvest = SavingsCard::getButton(panel, kit::ColorRole::surface,
                                            kit::ColorRole::onSecondaryContainer, QStringLiteral("Reinvest"),
                                            std::move(onReinvest), enabled, SavingsButton::Glyph::bank);
    reinvest->setObjectName(QStringLiteral("deuro_interest_reinvest_button"));
    buttons->addWidget(collect, 1);
    buttons->addWidget(reinvest, 1);
    column->addLayout(buttons);
}

// ---- balance row with ALL ----

AssetBalanceRow::AssetBalanceRow(const QString& caption, const QString& value, std::function<void()> onAll,
                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("deuro_edit_balance_row"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    QLabel* captionLabel = text(caption, 13, 400, kit::ColorRole::onSurfaceVariant, this);
    captionLabel->setObjectName(QStringLiteral("deuro_edit_balance_caption"));
    column->addWidget(captionLabel);
    auto* shown = new ShrinkLabel(value, 16, 12, 600, kit::ColorRole::onSurface, this);
    shown->setObjectName(QStringLiteral("deuro_edit_balance_value"));
    column->addWidget(shown);
    row->addLayout(column, 1);
    auto* all = new QPushButton(S::current().all(), this);
    all->setObjectName(QStringLiteral("deuro_edit_all_button"));
    all->setProperty("backgroundRole", kit::colorRoleName(kit::ColorRole::surfaceContainerHighest));
    all->setProperty("foregroundRole", kit::colorRoleName(kit::ColorRole::onSurface));
    all->setCursor(Qt::PointingHandCursor);
    all->setFixedHeight(32);
    all->setMinimumWidth(56);
    all->setStyleSheet(
        QStringLiteral("QPushButton { border-radius: 16px; padding: 0 14px; font-weight: 600; }"));
    kit::setFocusFrame(all, kit::ColorRole::surfaceContainerHighest);
    connect(all, &QPushButton::clicked, this, [onAll] {
        if (onAll)
            onAll();
    });
    row->addWidget(all);
}

// ---- chip ----

InfoChip::InfoChip(const QString& label, Icon icon, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(36);
    connect(this, &QAbstractButton::clicked, this, [onTap] {
        if (onTap)
            onTap();
    });
}

QSize InfoChip::sizeHint() const {
    return {QFontMetrics(font()).horizontalAdvance(text()) + 56, 36};
}

void InfoChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(hasFocus() ? QPen(kit::ThemeX::color(kit::ColorRole::primary), 2) : Qt::NoPen);
    painter.setBrush(kit::ThemeX::color(kit::ColorRole::surfaceContainer));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0 - 1, height() / 2.0 - 1);
    const QColor ink = kit::ThemeX::color(kit::ColorRole::onSurface);
    painter.setPen(QPen(ink, 1.5));
    painter.setBrush(Qt::NoBrush);
    const QRectF box(14, height() / 2.0 - 8, 16, 16);
    painter.drawEllipse(box);
    if (m_icon == Icon::information) {
        painter.drawLine(QPointF(box.center().x(), box.top() + 7),
                         QPointF(box.center().x(), box.bottom() - 3.5));
        painter.drawPoint(QPointF(box.center().x(), box.top() + 4.5));
    } else {
        painter.drawEllipse(box.adjusted(4.5, 0, -4.5, 0));
        painter.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
    }
    painter.setPen(ink);
    painter.drawText(rect().adjusted(38, 0, -14, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- number pad ----

NumberPad::NumberPad(std::function<void()> onDecimal, std::function<void()> onDelete,
                     std::function<void(int)> onDigit, QWidget* focusNode, QWidget* parent)
    : QWidget(parent), m_onDecimal(std::move(onDecimal)), m_onDelete(std::move(onDelete)),
      m_onDigit(std::move(onDigit)) {
    setObjectName(QStringLiteral("deuro_number_pad"));
    setFixedHeight(300);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    const QStringList labels{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                             QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                             QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                             QStringLiteral("."), QStringLiteral("0"), QString()};
    for (int i = 0; i < labels.size(); ++i) {
        auto* key = new QPushButton(labels[i], this);
        key->setFlat(true);
        key->setCursor(Qt::PointingHandCursor);
        key->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The keyboard reaches the pad through its focus node; the keys themselves take no Tab stop.
        key->setFocusPolicy(Qt::NoFocus);
        key->setProperty("textSize", 30);
        key->setProperty("textWeight", 600);
        key->setProperty("foregroundRole", kit::colorRoleName(kit::ColorRole::onSurface));
        if (i == 11) {
            key->setObjectName(QStringLiteral("deuro_number_pad_delete"));
            key->setAccessibleName(S::current().delete_());
            key->setIcon(QIcon(tinted(QStringLiteral("assets/images/delete_icon.png"),
                                      kit::ThemeX::color(kit::ColorRole::primary), 28)));
            key->setIconSize(QSize(28, 28));
            connect(key, &QPushButton::clicked, this, [this] { m_onDelete(); });
        } else if (i == 9) {
            key->setObjectName(QStringLiteral("deuro_number_pad_decimal"));
            connect(key, &QPushButton::clicked, this, [this] { m_onDecimal(); });
        } else {
            const int digit = labels[i].toInt();
            key->setObjectName(QStringLiteral("deuro_number_pad_") + labels[i]);
            connect(key, &QPushButton::clicked, this, [this, digit] { m_onDigit(digit); });
        }
        grid->addWidget(key, i / 3, i % 3);
    }
    if (focusNode)
        focusNode->installEventFilter(this);
}

bool NumberPad::handleKey(const QKeyEvent& event) {
    if (event.isAutoRepeat())
        return false;
    if (event.key() == Qt::Key_Backspace) {
        m_onDelete();
        return true;
    }
    const QString typed = event.text();
    if (typed == QStringLiteral(".") || typed == QStringLiteral(",")) {
        m_onDecimal();
        return true;
    }
    bool isNumber = false;
    const int digit = typed.toInt(&isNumber);
    if (isNumber && typed.size() == 1) {
        m_onDigit(digit);
        return true;
    }
    return false;
}

bool NumberPad::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && handleKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

// ---- amount sheet ----

QString SavingsEditBody::withDigit(const QString& text, int digit) {
    const QString d = QString::number(digit);
    return text == QStringLiteral("0") ? d : text + d;
}

QString SavingsEditBody::withDecimalPoint(const QString& text) {
    // Removing the old point would turn 12.5 into 125. and multiply the amount by ten.
    return text.contains(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}

QString SavingsEditBody::withoutLast(const QString& text) {
    return text.size() < 2 ? QStringLiteral("0") : text.left(text.size() - 1);
}

bool SavingsEditBody::validate(const QString& text, const Money& balance) {
    const std::optional<Money> amount = Money::tryParse(text, balance.currency());
    return amount && balance >= *amount && amount->sign() > 0;
}

SavingsEditBody::SavingsEditBody(Money balance, QString balanceTitle,
                                 std::function<void(const QString&)> onConfirm, QWidget* parent)
    : QWidget(parent), m_balance(std::move(balance)), m_onConfirm(std::move(onConfirm)) {
    setObjectName(QStringLiteral("deuro_savings_edit_body"));
    setFixedHeight(500);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_amount = new ShrinkLabel(m_amountText + QStringLiteral(" dEuro"), 32, 12, 600,
                               kit::ColorRole::onSurface, this);
    m_amount->setObjectName(QStringLiteral("deuro_edit_amount"));
    m_amount->setAlignment(Qt::AlignCenter);
    column->addStretch(1);
    column->addWidget(m_amount);
    column->addStretch(1);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("foregroundRole", kit::colorRoleName(kit::ColorRole::outlineVariant));
    column->addWidget(divider);
    column->addWidget(new AssetBalanceRow(
        balanceTitle, m_balance.toStringWithSymbol(6), [this] { onAll(); }, this));
    // The focus node of the pad: it takes the keys the user types without a click.
    m_focusNode = new QWidget(this);
    m_focusNode->setObjectName(QStringLiteral("deuro_number_pad_focus"));
    m_focusNode->setFocusPolicy(Qt::StrongFocus);
    m_focusNode->setAccessibleName(QStringLiteral("Amount"));
    m_focusNode->setFixedHeight(1);
    column->addWidget(m_focusNode);
    column->addWidget(new NumberPad([this] { onDecimal(); }, [this] { onDelete(); },
                                    [this](int d) { onDigit(d); }, m_focusNode, this));
    m_confirm = new kit::LoadingPrimaryButton(S::current().confirm(), kit::ColorRole::primary,
                                              kit::ColorRole::onPrimary, this);
    m_confirm->setObjectName(QStringLiteral("deuro_edit_confirm_button"));
    m_confirm->setDisabledState(true);
    m_confirm->setAction([this] {
        if (m_isValid && m_onConfirm)
            m_onConfirm(m_amountText);
    });
    auto* confirmRow = new QHBoxLayout;
    confirmRow->setContentsMargins(16, 8, 16, 8);
    confirmRow->addWidget(m_confirm);
    column->addLayout(confirmRow);
}

void SavingsEditBody::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_focusRequested)
        return;
    m_focusRequested = true;
    QTimer::singleShot(0, m_focusNode, [node = m_focusNode] { node->setFocus(Qt::OtherFocusReason); });
}

void SavingsEditBody::setAmount(QString text) {
    m_amountText = std::move(text);
    m_isValid = validate(m_amountText, m_balance);
    static_cast<ShrinkLabel*>(m_amount)->setValue(m_amountText + QStringLiteral(" dEuro"));
    m_confirm->setDisabledState(!m_isValid);
}

void SavingsEditBody::onDigit(int digit) {
    setAmount(withDigit(m_amountText, digit));
}

void SavingsEditBody::onDecimal() {
    setAmount(withDecimalPoint(m_amountText));
}

void SavingsEditBody::onDelete() {
    setAmount(withoutLast(m_amountText));
}

void SavingsEditBody::onAll() {
    setAmount(m_balance.toString());
}

SavingsEditSheet::SavingsEditSheet(kit::BottomSheetOptions frame, Money balance, QString balanceTitle,
                                   std::function<void(const QString&)> onConfirm, QWidget* parent)
    : kit::BaseBottomSheet(std::move(frame), parent) {
    setObjectName(QStringLiteral("deuro_savings_edit_sheet"));
    m_body = new SavingsEditBody(std::move(balance), std::move(balanceTitle), std::move(onConfirm), this);
    setContent(m_body);
}

} // namespace qv
