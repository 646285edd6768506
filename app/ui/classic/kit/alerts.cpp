#include "ui/classic/kit/alerts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::kit {

namespace {

QLabel* styledLabel(const QString& text, TextSlot slot, int size, int weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("textStyle", textSlotName(slot));
    label->setProperty("textSize", QString::number(size));
    label->setProperty("textWeight", QString::number(weight));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

AlertActionButton::AlertActionButton(const QString& text, const AlertButtonStyle& style,
                                     std::function<void()> action, QWidget* parent)
    : QPushButton(text, parent) {
    setProperty("backgroundRole", colorRoleName(style.background));
    setProperty("foregroundRole", colorRoleName(style.text));
    setProperty("weight", QString::number(style.weight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

BaseAlertDialog::BaseAlertDialog(QWidget* window, const QString& titleText, bool barrierDismissible)
    : ModalOverlay(window, barrierDismissible), m_titleText(titleText), m_card(new AlertCard(this)) {
    setPanel(m_card);
}

void BaseAlertDialog::build(const QString& headerTitle, bool divider, QWidget* content,
                            const QString& contentText, const std::optional<Button>& left,
                            const Button& right) {
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    if (!headerTitle.isEmpty()) {
        column->addSpacing(10);
        auto* header = styledLabel(headerTitle, TextSlot::bodyMedium, 25, 600, m_card);
        header->setObjectName(QStringLiteral("alert_header_title"));
        column->addWidget(header);
    }
    auto* title = styledLabel(m_titleText, TextSlot::bodyMedium, 18, 600, m_card);
    title->setObjectName(QStringLiteral("alert_title"));
    column->addWidget(title);
    if (divider) {
        column->addSpacing(16);
        auto* line = new QFrame(m_card);
        line->setObjectName(QStringLiteral("alert_divider"));
        line->setFixedHeight(1);
        line->setProperty("backgroundRole", colorRoleName(ColorRole::outlineVariant));
        column->addWidget(line);
        column->addSpacing(8);
    }
    // Long messages scroll inside the card.
    auto* scroll = new QScrollArea(m_card);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    if (!content) {
        auto* text = styledLabel(contentText, TextSlot::bodyMedium, 14, 400, scroll);
        text->setObjectName(QStringLiteral("alert_content"));
        content = text;
    }
    scroll->setWidget(content);
    column->addSpacing(25);
    column->addWidget(scroll);
    column->addSpacing(25);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    const auto add = [this, row](const Button& b) {
        auto* button = new AlertActionButton(b.text, b.style, b.action, m_card);
        if (!b.key.isEmpty())
            button->setObjectName(b.key);
        row->addWidget(button, 1);
    };
    if (left)
        add(*left);
    add(right);
    column->addLayout(row);
    placeCard();
}

void BaseAlertDialog::placeCard() {
    // 16 of space on every side; the card's content stays within 400 of width.
    const int cardWidth = std::min(width() - 32, 400 + 48);
    m_card->setFixedWidth(std::max(0, cardWidth));
    m_card->adjustSize();
    const int height = std::min(m_card->sizeHint().height(), this->height() - 32);
    m_card->resize(m_card->width(), std::max(0, height));
    m_card->move((this->width() - m_card->width()) / 2, (this->height() - m_card->height()) / 2);
}

void BaseAlertDialog::resizeEvent(QResizeEvent* event) {
    ModalOverlay::resizeEvent(event);
    placeCard();
}

AlertWithTwoActions::AlertWithTwoActions(QWidget* window, const QString& alertTitle,
                                         const QString& alertContent, const QString& leftButtonText,
                                         const QString& rightButtonText,
                                         std::function<void()> actionLeftButton,
                                         std::function<void()> actionRightButton,
                                         const TwoActionsOptions& options)
    : BaseAlertDialog(window, alertTitle, options.alertBarrierDismissible) {
    build({}, options.isDividerExist, options.alertContentTextWidget, alertContent,
          Button{leftButtonText, std::move(actionLeftButton), options.alertLeftActionButtonKey,
                 options.leftAlertButtonStyle.value_or(AlertButtonStyle::secondary())},
          Button{rightButtonText, std::move(actionRightButton), options.alertRightActionButtonKey,
                 options.rightAlertButtonStyle.value_or(AlertButtonStyle::primary())});
}

AlertWithOneAction::AlertWithOneAction(QWidget* window, const QString& alertTitle,
                                       const QString& alertContent, const QString& buttonText,
                                       std::function<void()> buttonAction, bool alertBarrierDismissible,
                                       const QString& headerTitleText, const QString& buttonKey)
    : BaseAlertDialog(window, alertTitle, alertBarrierDismissible) {
    build(headerTitleText, false, nullptr, alertContent, std::nullopt,
          Button{buttonText, std::move(buttonAction), buttonKey, AlertButtonStyle::primary()});
}

} // namespace qv::kit
