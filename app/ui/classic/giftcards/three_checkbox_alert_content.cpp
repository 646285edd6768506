#include "ui/classic/giftcards/three_checkbox_alert_content.h"

#include "l10n/texts.h"
#include "ui/classic/giftcards/web_link.h"
#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/kit/desktop_conventions.h"
#include "ui/classic/kit/theme_definitions.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// The link's own accent, the same in every theme.
const QColor kTermsLinkColor(0x44, 0x8A, 0xFF);
// Room inside each control for its focus frame (drawn 3 to 5 in from its edge): 8 at the sides, where
// the box and the caption's ends meet it, 4 above and below; the texts of the column share the left edge.
constexpr int kInset = 8;
constexpr int kRowPadding = 4;
constexpr int kLinkPadding = 4;

} // namespace

ThreeCheckboxAlertContent::ThreeCheckboxAlertContent(bool checkbox1, bool checkbox2, bool checkbox3,
                                                     std::function<void()> toggleCheckbox1,
                                                     std::function<void()> toggleCheckbox2,
                                                     std::function<void()> toggleCheckbox3,
                                                     const QUrl& termsUrl, UrlOpener openUrl, QWidget* parent)
    : QWidget(parent), m_values{checkbox1, checkbox2, checkbox3}, m_toggles{std::move(toggleCheckbox1),
                                                                            std::move(toggleCheckbox2),
                                                                            std::move(toggleCheckbox3)},
      m_termsUrl(termsUrl), m_openUrl(std::move(openUrl)) {
    setObjectName(QStringLiteral("three_checkbox_alert_content"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The wrapped captions' minimum heights would otherwise become the content's minimum, taller than
    // it is at the width it gets.
    column->setSizeConstraint(QLayout::SetNoConstraint);

    const QString captions[3] = {
        S::current().qovapay_confirm_no_vpn(),
        S::current().qovapay_confirm_voided_refund(),
        S::current().qovapay_confirm_terms_agreed(),
    };
    for (int i = 0; i < 3; ++i) {
        auto* box = new kit::StandardCheckbox(
            m_values[i], captions[i], [this, i](bool value) { onChanged(i, value); }, {}, this);
        box->setObjectName(QString::fromLatin1(kCheckboxNames[i]));
        box->setAccessibleName(captions[i]);
        // Reached by Tab with the kit's focus frame; Space ticks it.
        kit::setFocusFrame(box, kit::ColorRole::surface, {8, false});
        box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The rows' paddings together make the 8 between them.
        box->layout()->setContentsMargins(kInset, kRowPadding, kInset, kRowPadding);
        // With the row's layout aligned to the top, the caption keeps the height of its one-line hint and
        // its wrapped lines are cut off; filling the row (as high as the wrapped caption) it shows them all.
        if (auto* caption = box->findChild<QLabel*>(QStringLiteral("checkbox_caption"))) {
            box->layout()->setAlignment(caption, Qt::Alignment());
            box->layout()->setAlignment(Qt::Alignment());
            caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        }
        column->addWidget(box);
        m_boxes[i] = box;
    }

    column->addSpacing(8 - kRowPadding - kLinkPadding);
    auto* link = new QPushButton(S::current().settings_terms_and_conditions(), this);
    link->setObjectName(QString::fromLatin1(kTermsLinkName));
    link->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodyMedium));
    link->setStyleSheet(
        QStringLiteral("QPushButton#%1 { border: none; background: transparent; padding: %3px %4px; "
                       "margin: 0; text-align: left; font-size: 16px; font-weight: 400; "
                       "color: %2; }")
            .arg(QString::fromLatin1(kTermsLinkName), kit::cssColor(kTermsLinkColor))
            .arg(kLinkPadding)
            .arg(kInset));
    link->setCursor(Qt::PointingHandCursor);
    // Line height 1: one line of its font, with the room its focus frame needs around it.
    QFont linkFont = link->font();
    linkFont.setPixelSize(16);
    link->setFixedHeight(QFontMetrics(linkFont).height() + 2 * kLinkPadding);
    link->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    kit::setFocusFrame(link, kit::ColorRole::surface, {4, false});
    connect(link, &QPushButton::clicked, this, [this] { openWebLink(m_openUrl, m_termsUrl); });
    column->addWidget(link, 0, Qt::AlignLeft);

    column->addSpacing(8 - kLinkPadding);
    m_warning = new QLabel(tr("Please confirm all checkboxes"), this);
    m_warning->setObjectName(QString::fromLatin1(kWarningName));
    m_warning->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodyMedium));
    m_warning->setProperty("textSize", QStringLiteral("14"));
    m_warning->setProperty("foregroundRole", kit::colorRoleName(kit::ColorRole::error));
    m_warning->setWordWrap(true);
    m_warning->setContentsMargins(kInset, 0, kInset, 0);
    // Its line stays reserved while it is hidden, so the buttons below do not jump on each tick.
    QSizePolicy keep = m_warning->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_warning->setSizePolicy(keep);
    column->addWidget(m_warning);
    column->addStretch(1);
}

void ThreeCheckboxAlertContent::onChanged(int index, bool value) {
    m_values[index] = value;
    if (m_toggles[index])
        m_toggles[index]();
    m_showConfirmWarning = !std::all_of(m_values.begin(), m_values.end(), [](bool v) { return v; });
    m_boxes[index]->setValue(value);
    m_warning->setVisible(m_showConfirmWarning);
}

void ThreeCheckboxAlertContent::setLayoutWidth(int width) {
    m_layoutWidth = std::max(1, width);
    updateGeometry();
}

QSize ThreeCheckboxAlertContent::sizeHint() const {
    // The captions' fonts come from the style sheet: measure them as they will be drawn.
    const_cast<ThreeCheckboxAlertContent*>(this)->ensurePolished();
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(m_layoutWidth)
                                                     : QWidget::sizeHint().height();
    return {m_layoutWidth, height};
}

} // namespace qv
