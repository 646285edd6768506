#include "ui/classic/new_wallet/passphrase_fields.h"

#include "l10n/texts.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/theme_provider.h"

#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

QIcon tinted(const QString& path) {
    QSvgRenderer renderer(QStringLiteral(":/") + path);
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), kit::ThemeX::color(kit::ColorRole::onSurfaceVariant));
    painter.end();
    return QIcon(pixmap);
}

} // namespace

PassphraseFields::PassphraseFields(const QString& firstHint, const QString& firstKey,
                                   const QString& secondKey, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("passphrase_fields"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    kit::BaseTextFormFieldOptions firstOptions;
    firstOptions.key = firstKey;
    firstOptions.hintText = firstHint;
    firstOptions.obscureText = true;
    firstOptions.autocorrect = false;
    firstOptions.enableSuggestions = false;
    firstOptions.suffixIcon = eye();
    m_first = new kit::BaseTextFormField(firstOptions, this);
    kit::BaseTextFormFieldOptions secondOptions = firstOptions;
    secondOptions.key = secondKey;
    secondOptions.hintText = S::current().confirm_passphrase();
    secondOptions.suffixIcon = eye();
    secondOptions.validator = [this](const QString& text) -> std::optional<QString> {
        if (text != m_first->text())
            return S::current().passphrases_doesnt_match();
        return std::nullopt;
    };
    m_second = new kit::BaseTextFormField(secondOptions, this);
    column->addWidget(m_first);
    column->addWidget(m_second);
    refresh();
}

QToolButton* PassphraseFields::eye() {
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("passphrase_visibility_button"));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(20, 20));
    connect(button, &QToolButton::clicked, this, [this] { toggleHidden(); });
    m_eyes.append(button);
    return button;
}

QString PassphraseFields::text() const {
    return m_first->text();
}

void PassphraseFields::setText(const QString& text) {
    m_first->setText(text);
    m_second->setText(text);
}

void PassphraseFields::toggleHidden() {
    m_hidden = !m_hidden;
    refresh();
}

void PassphraseFields::refresh() {
    for (kit::BaseTextFormField* field : {m_first, m_second}) {
        if (field->lineEdit())
            field->lineEdit()->setEchoMode(m_hidden ? QLineEdit::Password : QLineEdit::Normal);
    }
    // A crossed-out eye while the text is hidden.
    const QIcon icon = tinted(m_hidden ? QStringLiteral("assets/new-ui/eye_off.svg")
                                       : QStringLiteral("assets/new-ui/eye.svg"));
    for (QToolButton* button : std::as_const(m_eyes)) {
        button->setIcon(icon);
        button->setAccessibleName(m_hidden ? QStringLiteral("Show passphrase")
                                           : QStringLiteral("Hide passphrase"));
    }
}

bool PassphraseFields::validate() {
    const bool first = m_first->validate();
    return m_second->validate() && first;
}

} // namespace qv
