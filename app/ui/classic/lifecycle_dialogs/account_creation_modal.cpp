#include "ui/classic/lifecycle_dialogs/account_creation_modal.h"

#include "app_core/exception_handler.h"
#include "core/wallet_name_generator.h"
#include "l10n/texts.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/theme_definitions.h"
#include "ui/classic/kit/ui_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

AccountCreationModal::AccountCreationModal(QWidget* window,
                                           std::shared_ptr<WalletAccountEditOrCreateViewModel> viewModel,
                                           std::function<QString()> nameGenerator)
    : kit::ModalOverlay(window, false), m_viewModel(std::move(viewModel)),
      m_nameGenerator(nameGenerator ? std::move(nameGenerator) : std::function<QString()>(&generateName)) {
    setObjectName(QStringLiteral("account_creation_modal"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch();
    auto* sheet = new QFrame;
    sheet->setObjectName(QStringLiteral("account_creation_sheet"));
    sheet->setProperty("backgroundRole", kit::colorRoleName(kit::ColorRole::surface));
    sheet->setAutoFillBackground(true);
    setPanel(sheet);
    outer->addWidget(sheet);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(24);

    auto* bar = new QHBoxLayout;
    auto* title = new QLabel;
    title->setObjectName(QStringLiteral("account_creation_title"));
    title->setProperty("textStyle", kit::textSlotName(kit::TextSlot::titleLarge));
    bar->addWidget(title, 1);
    auto* close = new QToolButton;
    close->setObjectName(closeButtonKey());
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { reject(); });
    bar->addWidget(close);
    column->addLayout(bar);

    auto* image = new kit::AssetImage(QStringLiteral("assets/new-ui/account_education/create_account.svg"),
                                      std::nullopt);
    image->setFixedSize(125, 125);
    column->addWidget(image, 0, Qt::AlignHCenter);
    auto* description = new QLabel;
    description->setObjectName(QStringLiteral("account_creation_description"));
    description->setAlignment(Qt::AlignCenter);
    description->setWordWrap(true);
    description->setProperty("textSize", QStringLiteral("14"));
    column->addWidget(description);

    auto* field = new QFrame;
    field->setProperty("backgroundRole", kit::colorRoleName(kit::ColorRole::surfaceContainer));
    field->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(field);
    m_name = new QLineEdit;
    m_name->setObjectName(nameFieldKey());
    // Longer input is cut by the field itself.
    m_name->setMaxLength(kMaxNameLength);
    m_name->setFrame(false);
    connect(m_name, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] {
        if (canContinue())
            m_continue->click();
    });
    row->addWidget(m_name, 1);
    auto* generate = new QToolButton;
    generate->setObjectName(generateButtonKey());
    generate->setIcon(QIcon(QStringLiteral(":/assets/new-ui/randomize.svg")));
    connect(generate, &QToolButton::clicked, this, [this] { generateAccountName(); });
    row->addWidget(generate);
    column->addWidget(field);

    m_continue = new kit::LoadingPrimaryButton(QString(), kit::ColorRole::primary,
                                               kit::ColorRole::onPrimary);
    m_continue->setObjectName(continueButtonKey());
    m_continue->setAction([this] { ExceptionHandler::runGuarded(save()); });
    column->addWidget(m_continue);
    retranslate();
    coverParent();
    refresh();
}

// The sheet may stay open while the language changes; what was typed stays.
void AccountCreationModal::retranslate() {
    const S& s = S::current();
    findChild<QLabel*>(QStringLiteral("account_creation_title"))->setText(s.create_account());
    findChild<QLabel*>(QStringLiteral("account_creation_description"))->setText(s.account_creation_description());
    findChild<QToolButton*>(closeButtonKey())->setAccessibleName(s.close());
    m_name->setPlaceholderText(s.account_name());
    auto* generate = findChild<QToolButton*>(generateButtonKey());
    generate->setAccessibleName(s.generate_name());
    generate->setToolTip(s.generate_name());
    m_continue->setLabel(s.continue_text());
}

void AccountCreationModal::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    kit::ModalOverlay::changeEvent(event);
}

bool AccountCreationModal::canContinue() const {
    const QString text = m_name->text();
    return !text.trimmed().isEmpty() && text.size() <= kMaxNameLength;
}

void AccountCreationModal::refresh() {
    m_continue->setDisabledState(!canContinue());
    m_continue->setLoading(m_isSaving);
}

void AccountCreationModal::reject() {
    if (m_isSaving)
        return;
    kit::ModalOverlay::reject();
}

void AccountCreationModal::generateAccountName() {
    const QString name = m_nameGenerator();
    m_name->setText(name.left(kMaxNameLength));
}

QCoro::Task<> AccountCreationModal::save() {
    if (m_isSaving || !canContinue())
        co_return;
    m_isSaving = true;
    refresh();
    const QPointer<AccountCreationModal> self(this);
    const std::shared_ptr<WalletAccountEditOrCreateViewModel> viewModel = m_viewModel;
    const QString typed = m_name->text();
    reactive::runInAction([&] { viewModel->label.set(typed); });
    // None: the table's own text, read again on a language change.
    std::optional<QString> message;
    try {
        QCoro::Task<void> saving = viewModel->save();
        co_await std::move(saving);
        if (!self)
            co_return;
        const ExecutionState state = reactive::untracked([&] { return viewModel->state.get(); });
        if (state.kind == ExecutionState::Kind::executedSuccessfully) {
            self->m_isSaving = false;
            self->accept();
            co_return;
        }
        if (state.kind == ExecutionState::Kind::failure)
            message = state.text;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    self->m_isSaving = false;
    self->refresh();
    kit::showPopUp(
        [message](QWidget* window) -> QDialog* {
            auto* alert = new kit::AlertWithOneAction(
                window,
                [message] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.error(), message.value_or(s.error_while_processing()), {}, s.ok()};
                },
                {}, true, QStringLiteral("account_creation_error_ok_key"));
            QPointer<kit::AlertWithOneAction> guard(alert);
            if (auto* ok =
                    alert->findChild<QAbstractButton*>(QStringLiteral("account_creation_error_ok_key")))
                QObject::connect(ok, &QAbstractButton::clicked, alert, [guard] {
                    if (guard)
                        guard->close();
                });
            return alert;
        },
        self);
}

} // namespace qv
