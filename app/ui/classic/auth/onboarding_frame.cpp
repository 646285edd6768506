#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/kit/typography.h"

#include "l10n/texts.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/kit/bottom_sheet.h"
#include "ui/classic/kit/desktop_conventions.h"
#include "ui/classic/kit/theme_definitions.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScrollArea>
#include <QStyle>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qv {

bool corvaneUsesRussian() {
    // The text table is the one the language setting resolved to; it, not QLocale, follows the setting.
    return S::current().localeCode() == u"ru";
}

QString onboardingText(const QString& english, const QString& russian) {
    return corvaneText(english, russian);
}

void paintOnboardingGlyph(QPainter& p, const QString& name, const QRectF& box, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    const qreal s = box.width();
    p.setPen(QPen(color, std::max<qreal>(1.6, s / 11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const auto at = [s](qreal x, qreal y) { return QPointF(x * s, y * s); };
    if (name == QLatin1String("key")) {
        p.drawEllipse(QRectF(at(0.12, 0.32), at(0.48, 0.68)));
        p.drawLine(at(0.48, 0.5), at(0.9, 0.5));
        p.drawLine(at(0.74, 0.5), at(0.74, 0.66));
        p.drawLine(at(0.86, 0.5), at(0.86, 0.62));
    } else if (name == QLatin1String("apps") || name == QLatin1String("dialpad")) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        const bool pad = name == QLatin1String("dialpad");
        for (int row = 0; row < (pad ? 4 : 3); ++row) {
            for (int col = 0; col < 3; ++col) {
                if (pad && row == 3 && col != 1)
                    continue;
                const qreal step = pad ? 0.25 : 0.3;
                p.drawEllipse(at(0.2 + 0.3 * col, (pad ? 0.14 : 0.2) + step * row), s * 0.08, s * 0.08);
            }
        }
    } else if (name == QLatin1String("add")) {
        p.drawLine(at(0.5, 0.18), at(0.5, 0.82));
        p.drawLine(at(0.18, 0.5), at(0.82, 0.5));
    } else if (name == QLatin1String("restore")) {
        p.drawArc(QRectF(at(0.18, 0.18), at(0.82, 0.82)), 200 * 16, -300 * 16);
        p.drawPolyline(QPolygonF({at(0.12, 0.3), at(0.2, 0.5), at(0.4, 0.42)}));
    } else if (name == QLatin1String("arrow_forward")) {
        p.drawLine(at(0.18, 0.5), at(0.82, 0.5));
        p.drawPolyline(QPolygonF({at(0.56, 0.24), at(0.82, 0.5), at(0.56, 0.76)}));
    } else if (name == QLatin1String("help")) {
        p.drawEllipse(QRectF(at(0.1, 0.1), at(0.9, 0.9)));
        p.drawArc(QRectF(at(0.36, 0.26), at(0.64, 0.52)), 180 * 16, -270 * 16);
        p.drawLine(at(0.5, 0.52), at(0.5, 0.6));
        p.drawPoint(at(0.5, 0.72));
    } else if (name == QLatin1String("check")) {
        p.drawPolyline(QPolygonF({at(0.18, 0.52), at(0.4, 0.74), at(0.84, 0.28)}));
    } else if (name == QLatin1String("shield")) {
        QPainterPath shield;
        shield.moveTo(at(0.5, 0.1));
        shield.lineTo(at(0.84, 0.24));
        shield.quadTo(at(0.84, 0.72), at(0.5, 0.9));
        shield.quadTo(at(0.16, 0.72), at(0.16, 0.24));
        shield.closeSubpath();
        p.drawPath(shield);
    }
    p.restore();
}

// The small line glyphs of these screens, drawn in one colour.
class OnboardingGlyph : public QWidget {
public:
    OnboardingGlyph(QString name, int size, QColor color, QWidget* parent = nullptr)
        : QWidget(parent), m_name(std::move(name)), m_color(std::move(color)) {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintOnboardingGlyph(p, m_name, QRectF(rect()), m_color);
    }

private:
    QString m_name;
    QColor m_color;
};

namespace {

QLabel* sheetText(const QString& text, const CorvaneColors& colors) {
    CorvaneTextStyle style{13, 400, 0, colors.ink()};
    return corvaneLabel(text, style, Qt::AlignLeft | Qt::AlignVCenter);
}

class HelpSheet : public kit::BaseBottomSheet {
public:
    HelpSheet()
        : kit::BaseBottomSheet([] {
              kit::BottomSheetOptions o;
              o.titleText = onboardingText(QStringLiteral("Your wallet, your choice"),
                                           QStringLiteral("Кошелёк под вашим контролем"));
              o.footerType = kit::FooterType::singleActionButton;
              o.singleActionButtonText = onboardingText(QStringLiteral("Got it"), QStringLiteral("Понятно"));
              o.singleActionButtonKey = QStringLiteral("corvane_onboarding_help_got_it");
              return o;
          }()) {
        setObjectName(OnboardingFrame::helpSheetKey());
        const CorvaneColors colors = CorvaneColors::current();
        // The sheet is a dialog of the product's screens: its surface, its ink and its filled button.
        setStyleSheet(
            QStringLiteral("qv--kit--BaseBottomSheet { background-color: %1; } QLabel { color: %2; } "
                           "QPushButton#corvane_onboarding_help_got_it { background-color: %3; "
                           "color: %4; border-radius: 14px; }")
                .arg(kit::cssColor(colors.surface()), kit::cssColor(colors.ink()),
                     kit::cssColor(colors.accent()), kit::cssColor(colors.accentInk())));
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(24, 18, 24, 24);
        column->setSpacing(16);
        column->addWidget(
            sheetText(onboardingText(
                          QStringLiteral("Create a wallet to get a new address and recovery phrase. Keep the "
                                         "phrase somewhere safe: you will need it to restore access."),
                          QStringLiteral("Создайте кошелёк, чтобы получить новый адрес и фразу "
                                         "восстановления. Сохраните фразу в надёжном месте: она понадобится "
                                         "для восстановления доступа.")),
                      colors));
        column->addWidget(
            sheetText(onboardingText(
                          QStringLiteral("Restore to use an existing wallet. Never share its recovery phrase "
                                         "or private key with anyone."),
                          QStringLiteral("Выберите восстановление, чтобы использовать существующий кошелёк. "
                                         "Никому не передавайте его фразу восстановления или приватный "
                                         "ключ.")),
                      colors));
        setContent(content);
    }
};

// The layer a pointer or a press puts on a button without a fill of its own.
QColor layerOf(const QColor& ink, kit::Interaction interaction) {
    switch (interaction) {
    case kit::Interaction::hovered:
        return CorvaneColors::at(ink, 0.08);
    case kit::Interaction::pressed:
        return CorvaneColors::at(ink, 0.16);
    case kit::Interaction::normal:
        break;
    }
    return Qt::transparent;
}

} // namespace

QWidget* onboardingGlyph(const QString& name, int size, const QColor& color) {
    return new OnboardingGlyph(name, size, color);
}

QWidget* corvaneGlyph(const QString& name, int size, const QColor& color) {
    return new CorvaneGlyph(name, color, size);
}

int onboardingSize(int bodyHeight, double fraction, int low, int high) {
    return std::clamp(static_cast<int>(std::lround(fraction * bodyHeight)), low, high);
}

CorvaneTextStyle corvaneHeadline(const CorvaneColors& colors, int size, qreal letterSpacing) {
    CorvaneTextStyle style = corvaneHeading(colors, size);
    style.letterSpacing = letterSpacing;
    return style;
}

CorvaneTextStyle corvaneBodyLarge(const CorvaneColors& colors) {
    return {15, 400, 0, colors.muted(), 1.65, corvaneFontFamilies(CorvaneFont::body)};
}

CorvaneTextStyle corvaneBodySmall(const CorvaneColors& colors) {
    return corvaneTheme(colors.brightness()).bodySmall;
}

QLabel* corvaneLabel(const QString& text, const CorvaneTextStyle& style, Qt::Alignment alignment) {
    auto* label = new QLabel(text);
    label->setAlignment(alignment);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; font-weight: %3; }")
                             .arg(kit::cssColor(style.color))
                             .arg(style.size)
                             .arg(style.weight));
    // Style sheets know no letter spacing; the font carries it and the sheet's size and weight keep it.
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    if (!style.families.isEmpty())
        font.setFamilies(style.families);
    // Inter, standing in for the product's typefaces, draws the x of "0x1…" as a multiplication sign (a
    // contextual alternate): addresses and hashes in these labels are drawn glyph for character. The
    // product's texts are English or Russian, which need no shaping.
    label->setFont(kit::addressFont(font));
    return label;
}

CorvaneParagraph::CorvaneParagraph(const QString& text, const CorvaneTextStyle& style, Qt::Alignment alignment,
                                   QWidget* parent)
    : QLabel(text, parent), m_style(style) {
    setAlignment(alignment);
    setWordWrap(true);
    // The font set here, not by a style sheet, so that measuring and drawing use the same one; see
    // corvaneLabel for the address font.
    setFont(kit::addressFont(corvaneFont(style)));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, style.color);
    setPalette(palette);
}

qreal CorvaneParagraph::lineStep() const {
    return m_style.size * (m_style.lineHeight > 0 ? m_style.lineHeight : 1.2);
}

int CorvaneParagraph::layOut(qreal width, QPainter* painter) const {
    const QRect box = contentsRect();
    const qreal step = lineStep();
    // Start and end follow the text's own direction, as a plain label's do: an English text keeps its
    // reading order and its side in a right-to-left window.
    const Qt::LayoutDirection direction = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    QTextOption option(QStyle::visualAlignment(direction, alignment()) & Qt::AlignHorizontal_Mask);
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int lines = 0;
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // The slot's spare height shared above and below the line, as the kit's line heights are.
            line.setPosition(QPointF(0, lines * step + (step - line.height()) / 2));
            ++lines;
        }
        layout.endLayout();
        if (painter)
            layout.draw(painter, box.topLeft());
    }
    return lines;
}

int CorvaneParagraph::lineCountFor(int width) const {
    return text().isEmpty() ? 0 : layOut(std::max(1, width), nullptr);
}

int CorvaneParagraph::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int inner = std::max(1, width - margins.left() - margins.right());
    const int lines = text().isEmpty() ? 0 : layOut(inner, nullptr);
    return static_cast<int>(std::ceil(lines * lineStep())) + margins.top() + margins.bottom();
}

QSize CorvaneParagraph::sizeHint() const {
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    for (const QString& paragraph : text().split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    const QMargins margins = contentsMargins();
    const int width = static_cast<int>(std::ceil(widest)) + 1 + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize CorvaneParagraph::minimumSizeHint() const {
    // Wraps rather than widening its column.
    const int width = std::min(sizeHint().width(), 80);
    return {width, heightForWidth(width)};
}

void CorvaneParagraph::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(m_style.color);
    // A box taller than the lines places them by the vertical alignment.
    const int spare = contentsRect().height() - (heightForWidth(width()) - contentsMargins().top() -
                                                 contentsMargins().bottom());
    if (spare > 0 && (alignment() & Qt::AlignVCenter))
        p.translate(0, spare / 2);
    else if (spare > 0 && (alignment() & Qt::AlignBottom))
        p.translate(0, spare);
    layOut(contentsRect().width(), &p);
}

CorvaneButton::CorvaneButton(Kind kind, const QString& label, const QString& glyph, QWidget* parent)
    : QPushButton(label, parent), m_kind(kind), m_glyph(glyph), m_colors(CorvaneColors::current()) {
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kind == Kind::filled ? 50 : kind == Kind::outlined ? 48 : 44);
    // Label large: 13, bold; kept apart from the font style sheets give buttons, so that the size hint
    // and the drawing agree.
    m_font = font();
    m_font.setPixelSize(13);
    m_font.setWeight(QFont::Bold);
    kit::setFocusFrame(this, kind == Kind::filled ? m_colors.accentInk() : m_colors.accent(),
                       {kRadius, false});
}

QSize CorvaneButton::sizeHint() const {
    // A few pixels to spare: the drawn text measures in fractions, the hint in whole pixels.
    const int glyphRoom = m_glyph.isEmpty() ? 36 : 64;
    return {QFontMetrics(m_font).horizontalAdvance(text()) + glyphRoom, height()};
}

QColor CorvaneButton::fillColor() const {
    if (m_kind != Kind::filled)
        return layerOf(textColor(), kit::interactionOf(this));
    if (!isEnabled())
        return m_colors.raised();
    return kit::ThemeDefinition::interactionColor(m_colors.accent(), m_colors.accentInk(),
                                                  kit::interactionOf(this));
}

QColor CorvaneButton::textColor() const {
    if (!isEnabled())
        return m_colors.muted();
    return m_kind == Kind::filled ? m_colors.accentInk() : m_colors.accent();
}

QColor CorvaneButton::outlineColor() const {
    return m_kind == Kind::outlined ? m_colors.line() : QColor(Qt::transparent);
}

void CorvaneButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(m_kind == Kind::outlined ? QPen(outlineColor(), 1) : Qt::NoPen);
    p.setBrush(fillColor());
    p.drawRoundedRect(shape, kRadius, kRadius);
    if (text().isEmpty())
        return;
    // 30 before the label and 10 plus a 20-wide glyph after it: the label stays centred.
    const bool withGlyph = !m_glyph.isEmpty();
    const QRect labelBox = withGlyph ? rect().adjusted(30, 0, -30, 0) : rect().adjusted(16, 0, -16, 0);
    const QFontMetrics metrics(m_font);
    p.setPen(textColor());
    p.setFont(m_font);
    p.drawText(labelBox, Qt::AlignCenter | Qt::TextSingleLine,
               metrics.elidedText(text(), Qt::ElideRight, labelBox.width()));
    if (withGlyph) {
        const int textWidth = std::min(metrics.horizontalAdvance(text()), labelBox.width());
        const int x = std::min(width() - 16 - 20, labelBox.center().x() + textWidth / 2 + 10);
        paintOnboardingGlyph(p, m_glyph, QRectF(x, (height() - 20) / 2.0, 20, 20), textColor());
    }
}

OnboardingFrame::OnboardingFrame(QWidget* hero, QWidget* actions, std::function<void()> onBack, bool showHelp,
                                 std::function<void(int)> onHeight, QWidget* parent)
    : QWidget(parent), m_colors(CorvaneColors::current()), m_onHeight(std::move(onHeight)) {
    setObjectName(QStringLiteral("corvane_onboarding_frame"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // App bar: no automatic back key; the mark and the name at the start, the help key at the end.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("corvane_onboarding_app_bar"));
    bar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(onBack ? 8 : 24, 0, showHelp ? 12 : 24, 0);
    barRow->setSpacing(0);
    if (onBack) {
        auto* back = new kit::BackButton(bar);
        back->setObjectName(backKey());
        back->setToolTip(onboardingText(QStringLiteral("Back"), QStringLiteral("Назад")));
        connect(back, &QToolButton::clicked, this, [onBack] { onBack(); });
        barRow->addWidget(back);
    }
    auto* mark = new CorvaneAssetIcon(CorvaneAsset::corvane, 30, bar);
    mark->setObjectName(QStringLiteral("corvane_onboarding_mark"));
    barRow->addWidget(mark);
    barRow->addSpacing(10);
    auto* name = corvaneLabel(QStringLiteral("Corvane"), corvaneHeadline(m_colors, 22),
                              Qt::AlignLeft | Qt::AlignVCenter);
    name->setObjectName(QStringLiteral("corvane_onboarding_title"));
    name->setWordWrap(false);
    barRow->addWidget(name);
    barRow->addStretch(1);
    if (showHelp) {
        auto* help = new QToolButton(bar);
        help->setObjectName(helpKey());
        const QString helpName = onboardingText(QStringLiteral("Wallet help"), QStringLiteral("О кошельке"));
        help->setToolTip(helpName);
        help->setAccessibleName(helpName);
        help->setAutoRaise(true);
        help->setFixedSize(kit::BackButton::kHitSize, kit::BackButton::kHitSize);
        help->setCursor(Qt::PointingHandCursor);
        kit::setFocusFrame(help, m_colors.accent(), {kit::BackButton::kHitSize / 2.0, false});
        auto* glyph = new OnboardingGlyph(QStringLiteral("help"), 22, m_colors.accent(), help);
        glyph->move(9, 9);
        connect(help, &QToolButton::clicked, this, [this] { OnboardingFrame::showHelp(this); });
        barRow->addWidget(help);
    }
    outer->addWidget(bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("corvane_onboarding_scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The glow shows through the scroll area; the controls inside keep their own backgrounds.
    m_scroll->viewport()->setObjectName(QStringLiteral("corvane_onboarding_viewport"));
    m_scroll->viewport()->installEventFilter(this);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("corvane_onboarding_content"));
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea#corvane_onboarding_scroll, QWidget#corvane_onboarding_viewport, "
                       "QWidget#corvane_onboarding_content { background: transparent; }"));
    auto* padded = new QHBoxLayout(content);
    padded->setContentsMargins(24, 8, 24, 24);
    m_column = new QWidget(content);
    m_column->setObjectName(QStringLiteral("corvane_onboarding_column"));
    m_column->setMaximumWidth(480);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(hero);
    column->addStretch(1);
    column->addSpacing(32);
    column->addWidget(actions);
    padded->addWidget(m_column, 1);
    m_scroll->setWidget(content);
    outer->addWidget(m_scroll, 1);
}

bool OnboardingFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        const int height = m_scroll->viewport()->height();
        // On a tall window the actions stand at the foot; on a short one the whole column scrolls.
        m_column->setMinimumHeight(std::max(0, height - 32));
        if (m_onHeight)
            m_onHeight(height);
    }
    return QWidget::eventFilter(watched, event);
}

void OnboardingFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor background = m_colors.background();
    p.fillRect(rect(), background);
    // A glow high on the right, fading into the background, over the body below the app bar.
    const QRect body = rect().adjusted(0, 56, 0, 0);
    const QPointF centre(body.left() + 0.75 * body.width(), body.top() + 0.1 * body.height());
    QRadialGradient glow(centre, 1.2 * std::min(body.width(), body.height()));
    glow.setColorAt(0, CorvaneColors::composite(m_colors.glow(), background));
    glow.setColorAt(1, background);
    p.fillRect(body, glow);
}

void OnboardingFrame::showHelp(QWidget* context) {
    auto* sheet = new HelpSheet;
    for (QAbstractButton* button : sheet->findChildren<QAbstractButton*>()) {
        if (button->objectName() == QLatin1String("corvane_onboarding_help_got_it"))
            connect(button, &QAbstractButton::clicked, sheet, [sheet] { kit::closeBottomSheet(sheet); });
    }
    kit::showBottomSheet(sheet, context);
}

void paintCorvaneAsset(QPainter& p, CorvaneAsset asset, const QRectF& box) {
    CorvaneAssetIcon::paint(p, asset, box);
}

BrandOrbit::BrandOrbit(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("corvane_brand_orbit"));
    setFixedSize(170, 170);
    auto* key = corvaneGlyph(QStringLiteral("key"), 30, CorvaneColors::current().lavender());
    key->setParent(this);
    key->setObjectName(QStringLiteral("corvane_brand_orbit_key"));
}

int BrandOrbit::sideFor(int bodyHeight) {
    return onboardingSize(bodyHeight, 0.32, 170, 260);
}

void BrandOrbit::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = width();
    const QPointF c(s / 2, s / 2);
    const QColor accent = CorvaneColors::current().accent();
    QRadialGradient glow(c, s / 2);
    glow.setColorAt(0, CorvaneColors::at(accent, 0.14));
    glow.setColorAt(1, CorvaneColors::at(accent, 0.0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, s / 2, s / 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(CorvaneColors::at(accent, 0.14), 1.2));
    for (const qreal d : {0.70 * s, 0.94 * s})
        p.drawEllipse(c, d / 2, d / 2);

    // The mark on its tile, turned a little, over a soft shadow.
    const qreal tile = 0.48 * s;
    p.save();
    p.translate(c);
    p.rotate(-0.1 * 180 / M_PI);
    for (int i = 6; i >= 1; --i) {
        const qreal grow = 4 + 3 * i;
        p.setPen(Qt::NoPen);
        p.setBrush(CorvaneColors::at(accent, 0.12 / 6));
        p.drawRoundedRect(QRectF(-tile / 2 - grow, -tile / 2 - grow, tile + 2 * grow, tile + 2 * grow),
                          0.14 * s + grow, 0.14 * s + grow);
    }
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(-tile / 2, -tile / 2, tile, tile), 0.14 * s, 0.14 * s);
    p.setClipPath(rounded);
    paintCorvaneAsset(p, CorvaneAsset::corvane, QRectF(-tile / 2, -tile / 2, tile, tile));
    p.restore();

    paintCorvaneAsset(p, CorvaneAsset::usdt, QRectF(s - 0.1 * s - 36, 0.1 * s, 36, 36));
    paintCorvaneAsset(p, CorvaneAsset::bnb, QRectF(0.05 * s, s - 0.13 * s - 36, 36, 36));
}

void BrandOrbit::resizeEvent(QResizeEvent*) {
    // The key sits 0.14 of the side from the right and 0.06 from the bottom.
    const qreal s = width();
    if (auto* key = findChild<QWidget*>(QStringLiteral("corvane_brand_orbit_key")))
        key->move(static_cast<int>(std::lround(s - 0.14 * s - 30)),
                  static_cast<int>(std::lround(s - 0.06 * s - 30)));
}

QWidget* corvaneBadge(const QString& text, const QString& glyph, const QColor& color) {
    return new CorvaneBadge(text, glyph, color);
}

} // namespace qv
