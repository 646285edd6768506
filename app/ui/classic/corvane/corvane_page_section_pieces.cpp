#include "ui/classic/corvane/corvane_page_section_pieces.h"

#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/kit/image_util.h"
#include "ui/classic/routing/navigator.h"

#include <QBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace qv::programme {

namespace {

// A title whose glyph moves above the text when the width is below 200.
class TitleRow : public QWidget {
public:
    TitleRow(QWidget* glyph, QLabel* label) : m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(12);
        m_layout->addWidget(glyph, 0, Qt::AlignLeft | Qt::AlignVCenter);
        m_layout->addWidget(label, 1);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        const auto direction = event->size().width() < 200 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
        if (m_layout->direction() != direction)
            m_layout->setDirection(direction);
        QWidget::resizeEvent(event);
    }

private:
    QBoxLayout* m_layout;
};

class ChipFlow : public QWidget {
public:
    ChipFlow(const std::vector<QWidget*>& chips, int gap) : m_chips(chips), m_gap(gap) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        for (QWidget* chip : m_chips)
            chip->setParent(this);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override {
        int width = 0;
        for (const QWidget* chip : m_chips)
            width += chip->sizeHint().width() + (width > 0 ? m_gap : 0);
        return {width, place(width, false)};
    }
    // As narrow as the widest chip; the height of one line, since heightForWidth gives the wrapped one (a
    // wrapped height here would hold a wide layout that never wraps at it).
    QSize minimumSizeHint() const override {
        int width = 0;
        for (const QWidget* chip : m_chips)
            width = std::max(width, chip->sizeHint().width());
        return {width, sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        place(event->size().width(), true);
        QWidget::resizeEvent(event);
    }
    bool event(QEvent* event) override {
        // A chip whose size changed (its style arriving, say) asks here; the page's layouts ask again.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place(width(), true);
        }
        return QWidget::event(event);
    }

private:
    // The height the chips take at `width`; placed there when `apply`.
    int place(int width, bool apply) const {
        int x = 0;
        int y = 0;
        int line = 0;
        for (QWidget* chip : m_chips) {
            const QSize hint = chip->sizeHint();
            if (x > 0 && x + hint.width() > width) {
                x = 0;
                y += line + m_gap;
                line = 0;
            }
            if (apply)
                chip->setGeometry(x, y, std::min(hint.width(), width), hint.height());
            x += hint.width() + m_gap;
            line = std::max(line, hint.height());
        }
        return y + line;
    }

    std::vector<QWidget*> m_chips;
    int m_gap;
};

} // namespace

QWidget* pieceChips(const std::vector<QWidget*>& chips, int gap) {
    return new ChipFlow(chips, gap);
}

QLabel* pieceLabel(const QString& text, const CorvaneTextStyle& style, const QString& key) {
    auto* label = corvaneLabel(text, style, Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(true);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

QPixmap pieceIcon(const QString& name, int side, const QColor& color, qreal ratio) {
    const int pixels = std::max(1, static_cast<int>(std::lround(side * ratio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/packages/corvane_native/assets/icons/") + name + QStringLiteral(".svg"));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, pixels, pixels));
    p.end();
    QPixmap pixmap = QPixmap::fromImage(kit::ImageUtil::tinted(image, color));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// The base draws the square and, for a name it does not know, no line glyph: the icon goes on top.
PieceGlyph::PieceGlyph(const QString& icon, const QColor& color, int size, QWidget* parent)
    : CorvaneGlyph(icon, color, size, parent), m_name(icon) {}

void PieceGlyph::paintEvent(QPaintEvent* event) {
    CorvaneGlyph::paintEvent(event);
    QPainter p(this);
    const int inner = glyphSide();
    p.drawPixmap((width() - inner) / 2, (height() - inner) / 2, pieceIcon(m_name, inner, color(), devicePixelRatioF()));
}

QPushButton* pieceButton(const QString& text, const char* kind, const QString& key) {
    auto* button = new QPushButton(text);
    button->setObjectName(key);
    button->setProperty("corvaneKind", QString::fromLatin1(kind));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget* pieceTitle(const CorvaneThemeData& theme, const QString& text, const QString& icon,
                    std::optional<CorvaneAsset> asset) {
    QWidget* glyph = asset ? static_cast<QWidget*>(new CorvaneAssetIcon(*asset, 36))
                           : static_cast<QWidget*>(new CorvaneGlyph(icon, theme.colors.accent(), 36));
    return new TitleRow(glyph, pieceLabel(text, theme.titleLarge));
}

QWidget* pieceValue(const CorvaneThemeData& theme, const QString& label, QLabel** value, const QString& key) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(pieceLabel(label, theme.bodySmall), 1);
    CorvaneTextStyle bold = theme.bodyMedium;
    bold.weight = 700;
    auto* shown = corvaneLabel(QStringLiteral("—"), bold, Qt::AlignRight | Qt::AlignVCenter);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!key.isEmpty())
        shown->setObjectName(key);
    layout->addWidget(shown);
    if (value)
        *value = shown;
    return row;
}

CorvanePanel* pieceCard() {
    return new CorvanePanel(false);
}

QWidget* pieceNote(const CorvaneThemeData& theme, const QString& text) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(onboardingGlyph(QStringLiteral("help"), 14, theme.colors.muted()), 0, Qt::AlignTop);
    layout->addWidget(pieceLabel(text, theme.bodySmall), 1);
    return row;
}

QWidget* pieceAssetRow(const CorvaneThemeData& theme, const QString& name, CorvaneAsset asset, QLabel** value,
                       const QString& key) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    layout->addWidget(new CorvaneAssetIcon(asset, 40));
    layout->addWidget(pieceLabel(name, theme.titleMedium), 1);
    auto* amount = corvaneLabel(QStringLiteral("—"), theme.titleMedium, Qt::AlignRight | Qt::AlignVCenter);
    amount->setObjectName(key);
    layout->addWidget(amount);
    if (value)
        *value = amount;
    return row;
}

BigInt pieceNumber(const QVariantMap& map, const char* key) {
    try {
        return integerOf(map.value(QString::fromLatin1(key)));
    } catch (const std::exception&) {
        return 0;
    }
}

void pieceClear(QLayout* slot) {
    while (QLayoutItem* item = slot->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

PieceListFrame pieceListFrame(QWidget* page, const CorvaneThemeData& theme, const QString& title,
                              const QString& backTip, const QString& key) {
    PieceListFrame frame;
    frame.root = new QWidget;
    auto* rootColumn = new QVBoxLayout(frame.root);
    rootColumn->setContentsMargins(0, 0, 0, 0);
    rootColumn->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    auto* back = new kit::BackButton;
    back->setObjectName(key + QStringLiteral("_back"));
    back->setToolTip(backTip);
    QPointer<QWidget> self = page;
    QObject::connect(back, &QToolButton::clicked, page, [self] {
        if (Navigator* navigator = self ? navigatorOf(self) : nullptr)
            navigator->maybePop();
    });
    bar->addWidget(back);
    bar->addWidget(pieceLabel(title, theme.appBarTitle, key + QStringLiteral("_title")), 1);
    rootColumn->addLayout(bar);
    frame.progress = new QProgressBar;
    frame.progress->setRange(0, 0);
    frame.progress->setTextVisible(false);
    frame.progress->setFixedHeight(3);
    rootColumn->addWidget(frame.progress);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list scrolls under the wheel and with its controls' focus; Tab goes to those controls.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* list = new QWidget;
    frame.column = new QVBoxLayout(list);
    frame.column->setContentsMargins(20, 8, 20, 20);
    frame.column->setSpacing(8);
    scroll->setWidget(list);
    rootColumn->addWidget(scroll, 1);
    return frame;
}

PieceFailure pieceFailure(const CorvaneThemeData& theme, const QString& text, const QString& retryText,
                          const QString& key) {
    PieceFailure failure;
    failure.box = new QWidget;
    auto* column = new QVBoxLayout(failure.box);
    column->setContentsMargins(0, 0, 0, 0);
    CorvaneTextStyle errorStyle = theme.bodyMedium;
    errorStyle.color = theme.colors.peach();
    failure.text = pieceLabel(text, errorStyle, key + QStringLiteral("_error"));
    column->addWidget(failure.text);
    failure.retry = pieceButton(retryText, "outlined", key + QStringLiteral("_retry"));
    column->addWidget(failure.retry);
    return failure;
}

PiecePager piecePager(QVBoxLayout* column, const CorvaneThemeData& theme, const QString& emptyText,
                      const QString& previousName, const QString& nextName, const QString& key) {
    PiecePager pager;
    pager.empty = pieceLabel(emptyText, theme.bodyMedium, key + QStringLiteral("_empty"));
    column->addWidget(pager.empty);
    pager.cards = new QVBoxLayout;
    pager.cards->setContentsMargins(0, 0, 0, 0);
    column->addLayout(pager.cards);
    auto* row = new QHBoxLayout;
    pager.previous = pieceButton(QStringLiteral("‹"), "outlined", key + QStringLiteral("_previous"));
    pager.previous->setAccessibleName(previousName);
    pager.number = corvaneLabel(QString(), theme.bodyMedium, Qt::AlignCenter);
    pager.number->setObjectName(key + QStringLiteral("_page_number"));
    pager.next = pieceButton(QStringLiteral("›"), "outlined", key + QStringLiteral("_next"));
    pager.next->setAccessibleName(nextName);
    row->addWidget(pager.previous);
    row->addWidget(pager.number, 1);
    row->addWidget(pager.next);
    column->addLayout(row);
    return pager;
}

} // namespace qv::programme
