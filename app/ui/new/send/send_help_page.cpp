#include "ui/new/send/send_help_page.h"

#include "ui/classic/routing/navigator.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/new_primary_button.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

constexpr int kImageSize = 140;

QLabel* centred(QLabel* label) {
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

SendHelpPage::SendHelpPage(SendPageHelpContent content, std::function<void()> pop, QWidget* parent)
    : QWidget(parent), m_pop(std::move(pop)) {
    setObjectName(QStringLiteral("send_help_page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    ModalTopBarOptions bar;
    bar.leadingIcon = KitIcon::backIos();
    bar.leadingSemanticLabel = tr("Go back");
    bar.onLeadingPressed = [this] { leave(); };
    auto* top = new ModalTopBar(content.title, bar, this);
    top->setObjectName(QStringLiteral("send_help_page_top_bar"));
    column->addWidget(top);

    auto* middle = new QVBoxLayout;
    middle->setContentsMargins(24, 0, 24, 0);
    middle->setSpacing(16);
    middle->addStretch();
    QWidget* image = assetIcon(content.imagePath, kImageSize, QColor(), this);
    image->setObjectName(QStringLiteral("send_help_page_image"));
    middle->addWidget(image, 0, Qt::AlignHCenter);
    middle->addWidget(
        centred(kitLabel(content.description, 16, QFont::Normal, themeColor(kit::ColorRole::onSurface),
                         QStringLiteral("send_help_page_description"), this)));
    middle->addSpacing(8);
    middle->addWidget(
        centred(kitLabel(content.disclaimer, 14, QFont::Normal, themeColor(kit::ColorRole::onSurfaceVariant),
                         QStringLiteral("send_help_page_disclaimer"), this)));
    middle->addStretch();
    column->addLayout(middle, 1);

    auto* understood = new NewPrimaryButton(
        tr("I understand"), themeColor(kit::ColorRole::primary), themeColor(kit::ColorRole::onPrimary),
        [this] { leave(); }, this);
    understood->setObjectName(QStringLiteral("send_help_page_understood"));
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(16, 0, 16, 0);
    bottom->addWidget(understood);
    column->addLayout(bottom);
}

void SendHelpPage::leave() {
    if (m_pop) {
        m_pop();
        return;
    }
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w)) {
            navigator->maybePop();
            return;
        }
    }
}

} // namespace qv::newui
