#include "ui/classic/new_wallet/select_button.h"

#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/theme_provider.h"

#include <QHBoxLayout>
#include <QLabel>

namespace qv {

using kit::ColorRole;

SelectButton::SelectButton(std::function<void()> onTap, const QString& text, SelectButtonOptions options,
                           QWidget* parent)
    : QPushButton(parent), m_options(std::move(options)), m_text(new QLabel(text, this)) {
    setObjectName(m_options.key.isEmpty() ? QStringLiteral("select_button") : m_options.key);
    setFixedHeight(m_options.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(0);
    if (m_options.image) {
        auto* image = new kit::AssetImage(*m_options.image, std::nullopt, this);
        image->setObjectName(QStringLiteral("select_button_image"));
        image->setFixedSize(24, 24);
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(image);
        row->addSpacing(14);
    }
    m_text->setObjectName(QStringLiteral("select_button_text"));
    // A long label takes a second line rather than running under the arrow.
    m_text->setWordWrap(true);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_text, 1);
    connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    restyle();
}

QString SelectButton::shownText() const {
    return m_text->text();
}

void SelectButton::setShownText(const QString& text) {
    m_text->setText(text);
    setAccessibleName(text);
}

void SelectButton::setSelected(bool selected) {
    m_options.isSelected = selected;
    restyle();
}

void SelectButton::restyle() {
    const ColorRole background = m_options.isSelected ? ColorRole::primary : ColorRole::surfaceContainer;
    const ColorRole foreground = m_options.isSelected ? ColorRole::onPrimary : ColorRole::onSurface;
    const QColor ink = kit::ThemeX::color(foreground);
    setStyleSheet(QStringLiteral("QPushButton#%1 { background: %2; border: none; border-radius: %3px; }")
                      .arg(objectName(), kit::cssColor(kit::ThemeX::color(background)))
                      .arg(m_options.borderRadius));
    m_text->setStyleSheet(
        QStringLiteral("font-size: 18px; font-weight: 500; color: %1; background: transparent;")
            .arg(kit::cssColor(ink)));
    // The arrow takes the text's colour: made again when the colour role changes.
    delete m_arrow;
    m_arrow = nullptr;
    if (m_options.showTrailingIcon) {
        m_arrow = new kit::AssetImage(QStringLiteral("assets/new-ui/arrow_forward.svg"), foreground, this);
        m_arrow->setObjectName(QStringLiteral("select_button_arrow"));
        m_arrow->setFixedSize(16, 16);
        m_arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout()->addWidget(m_arrow);
    }
}

} // namespace qv
