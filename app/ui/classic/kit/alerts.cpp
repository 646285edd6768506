#include "ui/classic/kit/alerts.h"

#include "ui/classic/kit/desktop_conventions.h"

#include "ui/classic/kit/image_util.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>

#include "ui/classic/kit/theme_provider.h"
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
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
    setFocusFrame(this, style.background, {24, false});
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
    setBackdropBlur(true);
}

void BaseAlertDialog::build(const QString& headerTitle, bool divider, QWidget* content,
                            const QString& contentText, const std::optional<Button>& left,
                            const Button& right) {
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    if (m_headerImage)
        column->addSpacing(50);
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
        return button;
    };
    if (left)
        m_leftButton = add(*left);
    m_rightButton = add(right);
    column->addLayout(row);
    placeCard();
}

void BaseAlertDialog::placeCard() {
    // 16 of space on every side; the card's content stays within 400 of width.
    const int cardWidth = std::min(width() - 32, 400 + 48);
    m_card->setFixedWidth(std::max(0, cardWidth));
    // A wrapped text's own size hint ignores the card's width: its scroll area is given the height the
    // text takes at that width (up to half the window), so a message of a few lines is not cut off.
    if (auto* scroll = m_card->findChild<QScrollArea*>(); scroll && scroll->widget() && m_card->layout()) {
        const QMargins margins = m_card->layout()->contentsMargins();
        // Measured beside a scroll bar: the text then fits whether or not one shows.
        const int inner = cardWidth - margins.left() - margins.right() -
                          scroll->verticalScrollBar()->sizeHint().width();
        if (inner > 0 && scroll->widget()->hasHeightForWidth()) {
            const int needed = scroll->widget()->heightForWidth(inner);
            const int room = this->height() / 2;
            scroll->setMinimumHeight(std::min(needed, room));
            // What fits whole needs no bar beside it.
            scroll->setVerticalScrollBarPolicy(needed <= room ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        }
    }
    m_card->adjustSize();
    const int height = std::min(m_card->sizeHint().height(), this->height() - 32);
    m_card->resize(m_card->width(), std::max(0, height));
    m_card->move((this->width() - m_card->width()) / 2, (this->height() - m_card->height()) / 2);
    if (m_headerImage) {
        m_headerImage->move(m_card->geometry().center().x() - 50, m_card->y() - 50);
        m_headerImage->raise();
    }
}

void BaseAlertDialog::setHeaderImage(const QString& path) {
    auto* circle = new QFrame(this);
    circle->setObjectName(QStringLiteral("alert_header_image"));
    circle->setFixedSize(100, 100);
    circle->setProperty("backgroundRole", colorRoleName(ColorRole::surfaceContainerHighest));
    circle->setStyleSheet(QStringLiteral("QFrame#alert_header_image { border-radius: 50px; }"));
    ImageUtil::Options options;
    options.width = 100;
    options.height = 100;
    options.borderRadius = 50;
    auto* layout = new QVBoxLayout(circle);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ImageUtil::getImageFromPath(path, options, circle));
    m_headerImage = circle;
}

void BaseAlertDialog::resizeEvent(QResizeEvent* event) {
    ModalOverlay::resizeEvent(event);
    placeCard();
}

void BaseAlertDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && m_texts)
        applyTexts(m_texts());
    ModalOverlay::changeEvent(event);
}

// Only the parts the alert was built with take a text: a header or button it has not is not added.
void BaseAlertDialog::applyTexts(const AlertTexts& texts) {
    m_titleText = texts.title;
    if (auto* title = m_card->findChild<QLabel*>(QStringLiteral("alert_title")))
        title->setText(texts.title);
    if (auto* header = m_card->findChild<QLabel*>(QStringLiteral("alert_header_title")))
        header->setText(texts.headerTitle);
    if (auto* content = m_card->findChild<QLabel*>(QStringLiteral("alert_content")))
        content->setText(texts.content);
    if (m_leftButton)
        m_leftButton->setText(texts.leftButton);
    if (m_rightButton)
        m_rightButton->setText(texts.rightButton);
    placeCard();
}

void AlertCloseButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        setAccessibleName(tr("Close"));
    QPushButton::changeEvent(event);
}

AlertCloseButton::AlertCloseButton(std::function<void()> onTap, QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("alert_close_button"));
    setFixedSize(42, 42);
    setFocusFrame(this, ColorRole::surface, {21, false});
    setAccessibleName(tr("Close"));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, [this, onTap = std::move(onTap)] {
        if (onTap) {
            onTap();
            return;
        }
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(w)) {
                dialog->reject();
                return;
            }
        }
    });
}

void AlertCloseButton::placeAtBottom(int bottom) {
    if (QWidget* p = parentWidget())
        move((p->width() - width()) / 2, p->height() - bottom - height());
}

void AlertCloseButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ThemeX::color(ColorRole::onSurface));
    p.drawEllipse(rect());
    QSvgRenderer renderer(QStringLiteral(":/assets/images/close.svg"));
    QImage icon(QSize(20, 20), QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter ip(&icon);
    renderer.render(&ip);
    ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
    ip.fillRect(icon.rect(), ThemeX::color(ColorRole::surface));
    ip.end();
    p.drawImage(QPoint(11, 11), icon);
}

AlertBackground::AlertBackground(QWidget* window, QWidget* child, bool closeOnBackdropTap)
    : ModalOverlay(window, closeOnBackdropTap), m_child(child) {
    child->setParent(this);
    child->setMaximumWidth(400);
    setPanel(child);
    setBackdropBlur(true);
}

void AlertBackground::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor veil = ThemeX::color(ColorRole::surface);
    veil.setAlpha(200);
    p.fillRect(rect(), veil);
}

void AlertBackground::resizeEvent(QResizeEvent* event) {
    ModalOverlay::resizeEvent(event);
    const QSize hint = m_child->sizeHint().boundedTo(QSize(std::min(400, width()), height()));
    m_child->setGeometry(QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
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
                                       const QString& headerTitleText, const QString& buttonKey,
                                       const QString& headerImagePath)
    : BaseAlertDialog(window, alertTitle, alertBarrierDismissible) {
    if (!headerImagePath.isEmpty())
        setHeaderImage(headerImagePath);
    build(headerTitleText, false, nullptr, alertContent, std::nullopt,
          Button{buttonText, std::move(buttonAction), buttonKey, AlertButtonStyle::primary()});
}

AlertWithTwoActions::AlertWithTwoActions(QWidget* window, AlertTextsProvider texts,
                                         std::function<void()> actionLeftButton,
                                         std::function<void()> actionRightButton,
                                         const TwoActionsOptions& options)
    : AlertWithTwoActions(window, texts().title, texts().content, texts().leftButton, texts().rightButton,
                          std::move(actionLeftButton), std::move(actionRightButton), options) {
    setTextsProvider(std::move(texts));
}

AlertWithOneAction::AlertWithOneAction(QWidget* window, AlertTextsProvider texts,
                                       std::function<void()> buttonAction, bool alertBarrierDismissible,
                                       const QString& buttonKey, const QString& headerImagePath)
    : AlertWithOneAction(window, texts().title, texts().content, texts().rightButton, std::move(buttonAction),
                         alertBarrierDismissible, texts().headerTitle, buttonKey, headerImagePath) {
    setTextsProvider(std::move(texts));
}

void closeOnPress(QDialog* alert, const QString& buttonKey, std::function<void()> action) {
    const QPointer<QDialog> guard(alert);
    for (QAbstractButton* button : alert->findChildren<QAbstractButton*>(buttonKey)) {
        QObject::connect(button, &QAbstractButton::clicked, alert, [guard, action] {
            if (action)
                action();
            if (guard)
                guard->close();
        });
    }
}

} // namespace qv::kit
