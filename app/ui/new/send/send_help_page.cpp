#include "ui/new/send/send_help_page.h"

#include "l10n/texts.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/new_primary_button.h"

#include <QEvent>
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
    : QWidget(parent), m_pop(std::move(pop)), m_imagePath(content.imagePath) {
    setObjectName(QStringLiteral("send_help_page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    ModalTopBarOptions bar;
    bar.leadingIcon = KitIcon::backIos();
    bar.leadingSemanticLabel = S::current().seed_alert_back();
    bar.onLeadingPressed = [this] { leave(); };
    auto* top = m_top = new ModalTopBar(content.title, bar, this);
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
        S::current().understand(), themeColor(kit::ColorRole::primary), themeColor(kit::ColorRole::onPrimary),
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

void SendHelpPage::retranslate() {
    // A mode's help follows the language; another content stays as given.
    for (SendPageModes mode :
         {SendPageModes::mwebDeposit, SendPageModes::lightningDeposit, SendPageModes::lightningWithdrawal}) {
        const std::optional<SendPageHelpContent> help = sendPageMode(mode).helpContent;
        if (!help || help->imagePath != m_imagePath)
            continue;
        m_top->setTitle(help->title);
        if (auto* description = findChild<QLabel*>(QStringLiteral("send_help_page_description")))
            description->setText(help->description);
        if (auto* disclaimer = findChild<QLabel*>(QStringLiteral("send_help_page_disclaimer")))
            disclaimer->setText(help->disclaimer);
    }
    if (auto* understood = findChild<NewPrimaryButton*>(QStringLiteral("send_help_page_understood")))
        understood->setText(S::current().understand());
}

void SendHelpPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
