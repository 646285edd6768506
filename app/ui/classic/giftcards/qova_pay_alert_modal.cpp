#include "ui/classic/giftcards/qova_pay_alert_modal.h"

#include "l10n/texts.h"
#include "ui/classic/giftcards/web_link.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/clickable_links_text.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"

#include <QFrame>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// The body's scroll area asks for the height its content needs at the width it gets, so the box is as
// small as its content and only scrolls when the window is too low for it.
class ContentScroll : public QScrollArea {
public:
    explicit ContentScroll(QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        QWidget* content = widget();
        if (!content)
            return 0;
        return content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    }
    QSize sizeHint() const override {
        const QSize content = widget() ? widget()->sizeHint() : QSize();
        return {content.width(), heightForWidth(std::max(1, content.width()))};
    }
    // It gives way first when the box is too high for the window.
    QSize minimumSizeHint() const override { return {0, 40}; }
};

QString span(const QString& text, const QString& css) {
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(css, text.toHtmlEscaped());
}

} // namespace

QovaPayAlertModal::QovaPayAlertModal(QWidget* window, const QString& title, QWidget* content,
                                     const QString& actionTitle, bool showCloseButton,
                                     bool dismissOnTapOutside)
    : AlertBackground(window, new QFrame, dismissOnTapOutside) {
    setObjectName(QStringLiteral("qova_pay_alert_modal"));
    m_box = qobject_cast<QFrame*>(panel());
    m_box->setObjectName(QString::fromLatin1(kBoxName));
    m_box->setProperty("backgroundRole", kit::colorRoleName(kit::ColorRole::surface));
    // The box has the colour of the veil around it; a faint hairline of the theme's outline shows its
    // edge in light and dark themes alike.
    QColor edge = kit::ThemeX::color(kit::ColorRole::outline);
    edge.setAlpha(90);
    m_box->setStyleSheet(QStringLiteral("QFrame#%1 { border-radius: 30px; border: 1px solid %2; }")
                             .arg(QString::fromLatin1(kBoxName), kit::cssColor(edge)));

    auto* column = new QVBoxLayout(m_box);
    // 24 of inner space from the box's edge, the hairline included.
    column->setContentsMargins(23, 23, 23, 23);
    column->setSpacing(0);
    if (!title.isEmpty()) {
        auto* heading = new QLabel(title, m_box);
        heading->setObjectName(QString::fromLatin1(kTitleName));
        heading->setProperty("textStyle", kit::textSlotName(kit::TextSlot::titleLarge));
        heading->setProperty("textWeight", QStringLiteral("700"));
        heading->setAlignment(Qt::AlignCenter);
        heading->setWordWrap(true);
        column->addWidget(heading);
        column->addSpacing(12);
    }
    auto* scroll = new ContentScroll(m_box);
    scroll->setObjectName(QString::fromLatin1(kContentName));
    if (content) {
        scroll->setWidget(content);
        // A body with links or controls has its own Tab stops; a plain one is scrolled from the area.
        const auto stops = content->findChildren<QWidget*>();
        const bool ownStops = (content->focusPolicy() & Qt::TabFocus) ||
                              std::any_of(stops.begin(), stops.end(), [](const QWidget* w) {
                                  return (w->focusPolicy() & Qt::TabFocus) != 0;
                              });
        if (ownStops)
            scroll->setFocusPolicy(Qt::NoFocus);
    }
    column->addWidget(scroll, 1);
    column->addSpacing(24);

    auto* button =
        new kit::PrimaryButton(actionTitle, kit::ColorRole::surfaceContainer, kit::ColorRole::primary, m_box);
    button->setObjectName(QString::fromLatin1(kActionButtonName));
    button->setAction([this] { accept(); });
    column->addWidget(button);
    if (showCloseButton) {
        column->addSpacing(16);
        column->addWidget(new kit::AlertCloseButton({}, m_box), 0, Qt::AlignHCenter);
    }
}

void QovaPayAlertModal::resizeEvent(QResizeEvent* event) {
    AlertBackground::resizeEvent(event);
    // 16 in from the sides of the background's column (at most 400), at most 80 % of the window high.
    const int boxWidth = std::max(0, std::min(400, width()) - 32);
    const int wanted =
        m_box->hasHeightForWidth() ? m_box->heightForWidth(boxWidth) : m_box->sizeHint().height();
    const int boxHeight = std::max(0, std::min(wanted, height() * 8 / 10));
    m_box->setGeometry((width() - boxWidth) / 2, (height() - boxHeight) / 2, boxWidth, boxHeight);
}

QLabel* qovaPayLinksText(const QString& text, UrlOpener openUrl, QWidget* parent) {
    const kit::ThemeDefinition& theme = kit::ThemeX::current();
    const QString body =
        theme.textStyle(kit::TextSlot::bodyMedium).withColor(theme.color(kit::ColorRole::onSurface)).css();
    const QString linkCss =
        theme.textStyle(kit::TextSlot::bodyMedium).withColor(theme.color(kit::ColorRole::primary)).css() +
        QStringLiteral(" font-style: italic;");
    QString html = QStringLiteral("<div style=\"white-space: pre-wrap\">");
    bool hasLinks = false;
    for (const kit::TextPart& part : kit::splitLinks(text)) {
        if (!part.isLink) {
            html += span(part.text, body);
            continue;
        }
        hasLinks = true;
        html += QStringLiteral("<a href=\"%1\" style=\"text-decoration: none\">%2</a>")
                    .arg(part.text.toHtmlEscaped(), span(part.text, linkCss));
    }
    html += QStringLiteral("</div>");
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("qova_pay_links_text"));
    label->setTextFormat(Qt::RichText);
    label->setText(html);
    label->setWordWrap(true);
    label->setOpenExternalLinks(false);
    // Links are reached by the pointer and by Tab; a text without links takes no focus.
    label->setTextInteractionFlags(hasLinks ? Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard
                                            : Qt::NoTextInteraction);
    QObject::connect(
        label, &QLabel::linkActivated, label,
        [openUrl = std::move(openUrl)](const QString& link) { openWebLink(openUrl, QUrl(link)); });
    return label;
}

QovaPayAlertModal* termsAndConditionModal(QWidget* window, const QString& termsText, UrlOpener openUrl) {
    QLabel* text = qovaPayLinksText(termsText, std::move(openUrl));
    text->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    auto* modal = new QovaPayAlertModal(window, S::current().settings_terms_and_conditions(), text,
                                        S::current().agree(), false, true);
    modal->setObjectName(QStringLiteral("qova_pay_terms_modal"));
    return modal;
}

QovaPayAlertModal* howToUseCardModal(QWidget* window, const QString& cardName, const QString& howToUseText,
                                     UrlOpener openUrl) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* name = new QLabel(cardName, content);
    name->setObjectName(QStringLiteral("qova_pay_how_to_use_card_name"));
    name->setProperty("textStyle", kit::textSlotName(kit::TextSlot::headlineSmall));
    name->setWordWrap(true);
    name->setContentsMargins(10, 10, 10, 10);
    column->addWidget(name);
    column->addWidget(qovaPayLinksText(howToUseText, std::move(openUrl), content));
    auto* modal = new QovaPayAlertModal(window, S::current().how_to_use_card(), content,
                                        S::current().got_it(), false, true);
    modal->setObjectName(QStringLiteral("qova_pay_how_to_use_modal"));
    return modal;
}

QDialog* showTermsAndCondition(QWidget* context, const QString& termsText, UrlOpener openUrl) {
    return kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            return termsAndConditionModal(window, termsText, std::move(openUrl));
        },
        context);
}

QDialog* showHowToUseCard(QWidget* context, const QString& cardName, const QString& howToUseText,
                          UrlOpener openUrl) {
    return kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            return howToUseCardModal(window, cardName, howToUseText, std::move(openUrl));
        },
        context);
}

} // namespace qv
