#include "ui/new/hardware/passphrase_input_modal.h"

#include "ui/new/hardware/language_follow.h"

#include "ui/classic/kit/base_text_form_field.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/new_primary_button.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

kit::BaseTextFormFieldOptions passphraseFieldOptions() {
    kit::BaseTextFormFieldOptions options;
    options.key = QStringLiteral("passphrase_input_field");
    options.hintText = S::current().passphrase_raw();
    // A passphrase is a secret: never shown in the clear nor learnt by the keyboard.
    options.obscureText = true;
    options.keyboardType = kit::KeyboardType::visiblePassword;
    options.autocorrect = false;
    options.enableSuggestions = false;
    options.enableIMEPersonalizedLearning = false;
    return options;
}

} // namespace

MoneroHardwareWalletPassphraseInputModal::MoneroHardwareWalletPassphraseInputModal(
    std::shared_ptr<TextController> controller, QWidget* parent)
    : QWidget(parent), m_controller(std::move(controller)) {
    setObjectName(QStringLiteral("passphrase_input_modal"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(16);

    ModalTopBarOptions bar;
    bar.leadingIcon = KitIcon::close();
    bar.leadingSemanticLabel = S::current().close();
    bar.onLeadingPressed = [this] { emit closeRequested(); };
    auto* top = new ModalTopBar(S::current().passphrase_entry(), bar, this);
    top->setObjectName(QStringLiteral("passphrase_input_top_bar"));
    followLanguage(top, [top] { top->setTitle(S::current().passphrase_entry()); });
    column->addWidget(top);

    m_field = new kit::BaseTextFormField(passphraseFieldOptions(), this);
    m_field->setText(m_controller->text());
    if (QLineEdit* edit = m_field->lineEdit())
        followLanguage(edit, [edit] { edit->setPlaceholderText(S::current().passphrase_raw()); });
    connect(m_field, &kit::BaseTextFormField::textChanged, this,
            [this](const QString& text) { m_controller->setText(text); });
    m_listener = m_controller->addListener([this] {
        if (m_field->text() != m_controller->text())
            m_field->setText(m_controller->text());
    });
    auto* fieldRow = new QVBoxLayout;
    fieldRow->setContentsMargins(18, 0, 18, 0);
    fieldRow->addWidget(m_field);
    column->addLayout(fieldRow);

    m_next = liveText(new NewPrimaryButton(S::current().seed_language_next(), themeColor(kit::ColorRole::primary),
                                  themeColor(kit::ColorRole::onPrimary), [this] { emit closeRequested(); }, this), &S::seed_language_next);
    m_next->setObjectName(QStringLiteral("passphrase_input_next"));
    auto* buttonRow = new QVBoxLayout;
    buttonRow->setContentsMargins(18, 0, 18, 0);
    buttonRow->addWidget(m_next);
    column->addLayout(buttonRow);

    if (m_field->lineEdit())
        connect(m_field->lineEdit(), &QLineEdit::returnPressed, this, [this] { emit closeRequested(); });
    setTabOrder(top, m_field->editor());
    setTabOrder(m_field->editor(), m_next);
}

MoneroHardwareWalletPassphraseInputModal::~MoneroHardwareWalletPassphraseInputModal() {
    m_controller->removeListener(m_listener);
}

ModalSheet* showPassphraseInputModal(QWidget* context, std::shared_ptr<TextController> controller) {
    MoneroHardwareWalletPassphraseInputModal* modal = nullptr;
    ModalSheet* sheet = showModalSheet(context, [&](ModalSheet& shown) -> QWidget* {
        modal = new MoneroHardwareWalletPassphraseInputModal(std::move(controller));
        QObject::connect(modal, &MoneroHardwareWalletPassphraseInputModal::closeRequested, &shown,
                         [&shown] { shown.close(); });
        return modal;
    });
    if (sheet && modal)
        modal->field()->editor()->setFocus(Qt::OtherFocusReason);
    return sheet;
}

} // namespace qv::newui
