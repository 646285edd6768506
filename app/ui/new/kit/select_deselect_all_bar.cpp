#include "ui/new/kit/select_deselect_all_bar.h"

#include "l10n/texts.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/new/kit/kit_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace qv::newui {

namespace {

QPushButton* textAction(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(kitFont(14, 500));
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                         "padding: 4px 0; }")
                              .arg(kit::cssColor(themeColor(kit::ColorRole::primary))));
    return button;
}

} // namespace

SelectDeselectAllBar::SelectDeselectAllBar(const QString& title, std::function<void(bool)> onSelectAll,
                                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("select_deselect_all_bar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    row->addWidget(kitLabel(title, 14, 400, themeColor(kit::ColorRole::onSurfaceVariant),
                            QStringLiteral("select_deselect_all_title"), this),
                   1);
    QPushButton* all = textAction(tr("Select all"), QStringLiteral("select_all_button"), this);
    QPushButton* none = textAction(S::current().unselect_all(), QStringLiteral("unselect_all_button"), this);
    connect(all, &QPushButton::clicked, this, [onSelectAll] {
        if (onSelectAll)
            onSelectAll(true);
    });
    connect(none, &QPushButton::clicked, this, [onSelectAll] {
        if (onSelectAll)
            onSelectAll(false);
    });
    row->addWidget(all);
    row->addWidget(none);
}

} // namespace qv::newui
