#include "ui/classic/corvane/corvane_page_section_pieces.h"

#include "ui/classic/auth/onboarding_frame.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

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

} // namespace

QLabel* pieceLabel(const QString& text, const CorvaneTextStyle& style, const QString& key) {
    auto* label = corvaneLabel(text, style, Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(true);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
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

} // namespace qv::programme
