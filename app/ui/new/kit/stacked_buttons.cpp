#include "ui/new/kit/stacked_buttons.h"

#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/new_primary_button.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace qv::newui {

StackedButtons::StackedButtons(StackedButtonsOptions o, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("stacked_buttons"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_primary = new NewPrimaryButton(o.primaryText, themeColor(kit::ColorRole::primary),
                                     themeColor(kit::ColorRole::onPrimary), o.onPrimaryPressed, this);
    if (!o.primaryKey.isEmpty())
        m_primary->setObjectName(o.primaryKey);
    column->addWidget(m_primary);
    if (o.secondaryAsTextButton) {
        column->addSpacing(9);
        auto* text = new QPushButton(o.secondaryText, this);
        text->setFlat(true);
        text->setMinimumSize(48, 48);
        text->setCursor(Qt::PointingHandCursor);
        QFont font = kitFont(14, 500, -0.07);
        text->setFont(font);
        text->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                           "padding: 0 12px; }")
                                .arg(kit::cssColor(themeColor(kit::ColorRole::primary))));
        connect(text, &QPushButton::clicked, this, [f = o.onSecondaryPressed] {
            if (f)
                f();
        });
        m_secondary = text;
        column->addWidget(text, 0, Qt::AlignHCenter);
    } else {
        column->addSpacing(12);
        m_secondary = new NewPrimaryButton(o.secondaryText, roleOrSurface(kit::ColorRole::surfaceContainer),
                                           themeColor(kit::ColorRole::primary), o.onSecondaryPressed, this);
        column->addWidget(m_secondary);
    }
    if (!o.secondaryKey.isEmpty())
        m_secondary->setObjectName(o.secondaryKey);
}

} // namespace qv::newui
