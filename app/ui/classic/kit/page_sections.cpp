#include "ui/classic/kit/page_sections.h"

#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/theme_provider.h"

#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/responsive_layout.h"
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::kit {

namespace {

QWidget* inset(QWidget* child, QMargins margins) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    // A child of bounded width (a main button) stands in the middle of a wider box.
    if (child->maximumWidth() < QWIDGETSIZE_MAX)
        layout->addWidget(ResponsiveLayoutUtil::centredRow(child, child->maximumWidth()));
    else
        layout->addWidget(child);
    return box;
}

QMargins withTop(QMargins m, int top) {
    m.setTop(top);
    return m;
}

} // namespace

ScrollableWithBottomSection::ScrollableWithBottomSection(QWidget* content, QWidget* bottomSection,
                                                         QWidget* topSection, QMargins contentPadding,
                                                         QMargins bottomSectionPadding,
                                                         std::optional<QMargins> topSectionPadding,
                                                         QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (topSection) {
        QWidget* top =
            inset(topSection, topSectionPadding ? withTop(*topSectionPadding, 10) : QMargins(20, 10, 20, 20));
        top->setObjectName(QStringLiteral("top_section"));
        column->addWidget(top);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollable_content"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(inset(content, contentPadding));
    column->addWidget(scroll, 1);
    QWidget* bottom = inset(bottomSection, withTop(bottomSectionPadding, 10));
    bottom->setObjectName(QStringLiteral("bottom_section"));
    column->addWidget(bottom);
}

RoundedOverlayCards::RoundedOverlayCards(QWidget* upper, QWidget* lower, int screenHeight, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("rounded_overlay_cards"));
    setProperty("backgroundRole", colorRoleName(ColorRole::surfaceContainer));
    setStyleSheet(QStringLiteral("QFrame#rounded_overlay_cards, QFrame#overlay_upper_card { "
                                 "border-bottom-left-radius: 24px; border-bottom-right-radius: 24px; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("overlay_upper_card"));
    card->setProperty("backgroundRole", colorRoleName(ColorRole::surfaceContainerLow));
    card->setMaximumHeight(static_cast<int>(screenHeight * 0.38));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->addWidget(upper);
    column->addWidget(card);
    column->addWidget(lower);
}

InfoPage::InfoPage(Content content, QWidget* parent) : BasePage(parent), m_content(std::move(content)) {}

QWidget* InfoPage::body() {
    auto* page = new QWidget;
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* box = new QWidget(page);
    box->setMaximumWidth(400);
    outer->addWidget(box, 0, Qt::AlignHCenter);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    const QString path =
        ThemeX::currentTheme().isLight() ? m_content.lightImagePath : m_content.darkImagePath;
    auto* image = new AssetImage(path, std::nullopt, box);
    image->setObjectName(QStringLiteral("info_page_image"));
    image->setProperty("assetPath", path);
    image->setMinimumSize(90, 100);
    column->addWidget(image, 1, Qt::AlignHCenter);
    auto* description = new QLabel(m_content.pageDescription, box);
    description->setObjectName(QStringLiteral("info_page_description"));
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignCenter);
    description->setProperty("textStyle", textSlotName(TextSlot::bodyMedium));
    description->setContentsMargins(10, 10, 10, 10);
    column->addWidget(description, 1);
    auto* button = new PrimaryButton(m_content.buttonText, ColorRole::primary, ColorRole::onPrimary, box);
    button->setObjectName(m_content.buttonKey);
    button->setAction(m_content.onButtonPressed);
    column->addWidget(button);
    return page;
}

} // namespace qv::kit
