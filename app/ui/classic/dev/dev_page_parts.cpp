#include "ui/classic/dev/dev_page_parts.h"

#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/typography.h"
#include "ui/classic/kit/ui_utils.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::dev {

DevPage::DevPage(QString title, QString key, std::optional<Action> action, QWidget* parent)
    : kit::BasePage(parent), m_title(std::move(title)), m_action(std::move(action)) {
    setObjectName(key);
}

QWidget* DevPage::trailing() {
    if (!m_action)
        return nullptr;
    m_actionButton = new QToolButton;
    m_actionButton->setObjectName(m_action->key);
    m_actionButton->setText(m_action->text);
    m_actionButton->setToolTip(m_action->tooltip);
    m_actionButton->setAccessibleName(m_action->tooltip);
    m_actionButton->setAutoRaise(true);
    m_actionButton->setMinimumSize(40, 40);
    const std::function<void()> run = m_action->run;
    connect(m_actionButton, &QToolButton::clicked, this, [run] {
        if (run)
            run();
    });
    return m_actionButton;
}

ObservedBody::ObservedBody(std::function<QWidget*()> build, QWidget* parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_autorun = reactive::autorun([this, build] {
        QWidget* next = build();
        if (m_content) {
            m_layout->removeWidget(m_content);
            m_content->hide();
            m_content->deleteLater();
        }
        m_content = next;
        m_layout->addWidget(next);
    });
}

TapRow::TapRow(std::function<void()> onTap, std::function<void()> onLongPress, QWidget* parent)
    : QFrame(parent), m_onTap(std::move(onTap)), m_onLongPress(std::move(onLongPress)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void TapRow::mousePressEvent(QMouseEvent*) {
    m_pressed.start();
}

void TapRow::mouseReleaseEvent(QMouseEvent*) {
    if (m_onLongPress && m_pressed.isValid() && m_pressed.elapsed() >= 500)
        m_onLongPress();
    else if (m_onTap)
        m_onTap();
}

void TapRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        if ((event->modifiers() & Qt::ShiftModifier) && m_onLongPress)
            m_onLongPress();
        else if (m_onTap)
            m_onTap();
        return;
    }
    QFrame::keyPressEvent(event);
}

QWidget* centredMessage(const QString& text, const QString& key, std::function<void()> load) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addStretch();
    QLabel* label = devLabel(text);
    label->setObjectName(key);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    if (load) {
        QWidget* button =
            devButton(QStringLiteral("Load Logs"), key + QStringLiteral("_load"), std::move(load));
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    layout->addStretch();
    return box;
}

QFont monospaceFont(int pointSize) {
    QFont font;
    font.setFamilies(kit::monospaceFontFamilies());
    font.setStyleHint(QFont::Monospace);
    if (pointSize > 0)
        font.setPointSize(pointSize);
    return font;
}

QString breakable(const QString& text) {
    // Long keys, addresses and seeds would widen the page: a zero-width space every 16 characters of a
    // run without blanks lets the line wrap there. Copies take the original text.
    QString out;
    int run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > 16) {
            out += QChar(0x200B);
            run = 1;
        }
        out += c;
    }
    return out;
}

void confine(QScrollArea* area) {
    area->setFocusPolicy(Qt::NoFocus);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QLabel* devLabel(const QString& text, const QColor& colour, bool bold, bool monospace, bool selectable) {
    auto* label = new QLabel(breakable(text));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (monospace)
        label->setFont(monospaceFont());
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    // The application's style sheet sets the text colour, so an own colour is a style sheet too.
    if (colour.isValid())
        label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QColor namedColour(const QString& name) {
    if (name == QLatin1String("red"))
        return QColor(0xd3, 0x2f, 0x2f);
    if (name == QLatin1String("orange"))
        return QColor(0xef, 0x6c, 0x00);
    if (name == QLatin1String("blue"))
        return QColor(0x19, 0x76, 0xd2);
    if (name == QLatin1String("green"))
        return QColor(0x2e, 0x7d, 0x32);
    if (name == QLatin1String("purple"))
        return QColor(0x7b, 0x1f, 0xa2);
    if (name == QLatin1String("blue-grey"))
        return QColor(0x54, 0x6e, 0x7a);
    if (name == QLatin1String("yellow"))
        return QColor(0xb5, 0x8a, 0x00);
    return QColor(0x75, 0x75, 0x75);
}

void copyWithNotice(QWidget* context, const QString& text, const QString& notice) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    if (!notice.isEmpty() && context && context->isVisible())
        kit::showBar(context, notice);
}

QWidget* devButton(const QString& text, const QString& key, std::function<void()> action,
                   const QColor& background) {
    auto* button = new QPushButton(text);
    button->setObjectName(key);
    button->setMinimumHeight(40);
    button->setCursor(Qt::PointingHandCursor);
    if (background.isValid())
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; "
                           "padding: 8px 16px; } QPushButton:focus { border: 2px solid %2; }")
                .arg(background.name(), kit::ThemeX::color(kit::ColorRole::onSurface).name()));
    QObject::connect(button, &QPushButton::clicked, button, [action] {
        if (action)
            action();
    });
    return button;
}

} // namespace qv::dev
