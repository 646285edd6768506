#include "ui/classic/wallet_list/wallet_edit_page.h"

#include "app_core/exception_handler.h"
#include "core_services/print_v.h"
#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/ui_utils.h"

#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

namespace {

// One bar for the removal that outlives the page: the page closes before the wallet goes.
ProgressBarHolder& removalBar() {
    static ProgressBarHolder bar;
    return bar;
}

} // namespace

WalletEditPage::WalletEditPage(WalletEditPageArguments arguments, QWidget* parent)
    : kit::BasePage(parent), m_arguments(std::move(arguments)) {
    setObjectName(QStringLiteral("wallet_edit_page"));
    setRoute(true, false);
    setOnClose([this] { popPageOf(this); });
}

QString WalletEditPage::title() const {
    return m_arguments.isWalletGroup ? S::current().wallet_list_edit_group_name()
                                     : S::current().wallet_list_edit_wallet();
}

QWidget* WalletEditPage::body() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 0, 24, 24);
    column->addStretch();
    kit::BaseTextFormFieldOptions options;
    options.key = QStringLiteral("wallet_edit_page_name_input_key");
    options.hintText = S::current().wallet_list_wallet_name();
    options.validator = [validator = std::make_shared<WalletNameValidator>()](const QString& text) {
        return (*validator)(text);
    };
    m_field = new kit::BaseTextFormField(options, body);
    m_field->setText(m_arguments.isWalletGroup ? m_arguments.groupName : m_arguments.editingWallet.name);
    // Only the user's changes count: Save stays off until the text is edited.
    const std::shared_ptr<WalletEditViewModel> viewModel = m_arguments.editViewModel;
    connect(m_field, &kit::BaseTextFormField::textChanged, this, [viewModel](const QString& text) {
        reactive::runInAction([&] { viewModel->newName.set(text); });
    });
    column->addWidget(m_field);
    column->addStretch();

    auto* buttons = new QHBoxLayout;
    // Stretches either side keep a lone Save button centred.
    buttons->addStretch(0);
    if (!m_arguments.isWalletGroup) {
        m_delete = new kit::PrimaryButton(S::current().delete_(), kit::ColorRole::errorContainer,
                                          kit::ColorRole::error, body);
        m_delete->setObjectName(QStringLiteral("wallet_edit_page_delete_button_key"));
        m_delete->setAction([this] { onDelete(); });
        buttons->addWidget(m_delete, 1);
    }
    m_save =
        new kit::PrimaryButton(S::current().save(), kit::ColorRole::primary, kit::ColorRole::onPrimary, body);
    m_save->setObjectName(QStringLiteral("wallet_edit_page_save_button_key"));
    m_save->setAction([this] { onSave(); });
    buttons->addWidget(m_save, 1);
    buttons->addStretch(0);
    column->addLayout(buttons);

    m_buttonsAutorun = reactive::autorun([this, viewModel] {
        const bool pending =
            viewModel->state.get() != WalletEditViewModelState::WalletEditViewModelInitialState;
        if (m_delete)
            m_delete->setDisabledState(pending);
        m_save->setDisabledState(pending || viewModel->newName.get().isEmpty());
    });
    return body;
}

void WalletEditPage::retranslate() {
    kit::BasePage::retranslate();
    if (!m_save)
        return;
    m_field->lineEdit()->setPlaceholderText(S::current().wallet_list_wallet_name());
    if (m_delete)
        m_delete->setText(S::current().delete_());
    m_save->setText(S::current().save());
}

void WalletEditPage::onSave() {
    if (!m_field->validate())
        return;
    const QString name = reactive::untracked([&] { return m_arguments.editViewModel->newName.get(); });
    // Names are unique whatever their letter case, this wallet's own name included.
    if (!m_arguments.isWalletGroup && m_arguments.walletNewVM->nameExists(name)) {
        kit::showPopUp(
            [](QWidget* window) -> QDialog* {
                auto* alert = new kit::AlertWithOneAction(
                    window,
                    [] {
                        return kit::AlertTexts{{}, S::current().wallet_name_exists(), {}, S::current().ok()};
                    },
                    {}, true, QStringLiteral("wallet_edit_page_name_taken_ok_button_key"));
                kit::closeOnPress(alert, QStringLiteral("wallet_edit_page_name_taken_ok_button_key"));
                alert->setObjectName(QStringLiteral("wallet_edit_page_name_taken_alert"));
                return alert;
            },
            this);
        return;
    }
    ExceptionHandler::runGuarded(rename());
}

QCoro::Task<> WalletEditPage::rename() {
    const QPointer<WalletEditPage> self(this);
    const WalletEditPageArguments arguments = m_arguments;
    try {
        const std::optional<QString> groupKey =
            arguments.isWalletGroup ? std::optional<QString>(arguments.groupKey) : std::nullopt;
        co_await arguments.editViewModel->changeName(arguments.editingWallet, arguments.isWalletGroup,
                                                     groupKey);
    } catch (const std::exception& e) {
        // The page stays open with its buttons off; the loading service has reported what it could.
        printV(QStringLiteral("Renaming failed: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (self)
        popPageOf(self);
    arguments.editViewModel->resetState();
}

void WalletEditPage::onDelete() {
    AuthNavigator* navigator = authNavigatorOf(this);
    if (!navigator)
        return;
    const QPointer<WalletEditPage> self(this);
    std::function<void(bool)> onAuthSuccess = [self](bool authenticated) {
        if (authenticated && self)
            self->confirmDelete();
    };
    ExceptionHandler::runGuarded(m_arguments.authService->authenticateAction(*navigator, false, std::nullopt,
                                                                             {}, std::move(onAuthSuccess)));
}

void WalletEditPage::confirmDelete() {
    const WalletListItem item = m_arguments.editingWallet;
    const std::shared_ptr<WalletEditViewModel> viewModel = m_arguments.editViewModel;
    const QPointer<WalletEditPage> self(this);
    kit::showPopUp(
        [self, item, viewModel](QWidget* window) -> QDialog* {
            auto confirmed = std::make_shared<bool>(false);
            kit::TwoActionsOptions options;
            options.alertLeftActionButtonKey = QStringLiteral("wallet_edit_page_cancel_delete_button_key");
            options.alertRightActionButtonKey = QStringLiteral("wallet_edit_page_confirm_delete_button_key");
            auto* alert = new kit::AlertWithTwoActions(
                window,
                [name = item.name] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.delete_wallet(), s.delete_wallet_confirm_message(name),
                                           s.cancel(), s.delete_()};
                },
                {}, {}, options);
            alert->setObjectName(QStringLiteral("wallet_edit_page_delete_alert"));
            kit::closeOnPress(alert, options.alertLeftActionButtonKey);
            kit::closeOnPress(alert, options.alertRightActionButtonKey, [confirmed] { *confirmed = true; });
            QObject::connect(alert, &QDialog::finished, window, [self, item, viewModel, confirmed, window] {
                if (!*confirmed || !self)
                    return;
                // The bar sits on the window: the page is gone before the wallet is.
                QPointer<QWidget> context(window);
                popPageOf(self);
                ExceptionHandler::runGuarded(removeWallet(context, viewModel, item));
            });
            return alert;
        },
        this);
}

QCoro::Task<> WalletEditPage::removeWallet(QPointer<QWidget> context,
                                           std::shared_ptr<WalletEditViewModel> viewModel,
                                           WalletListItem item) {
    ProgressBarHolder& bar = removalBar();
    bar.show(context, QStringLiteral("Removing ") + item.name + QStringLiteral(" wallet"));
    std::optional<QString> failure;
    try {
        co_await viewModel->remove(item);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(250);
    co_await pause;
    bar.dismiss();
    if (failure && context)
        bar.show(context,
                 QStringLiteral("Failed to remove ") + item.name + QStringLiteral(" wallet. ") + *failure,
                 true);
}

} // namespace qv
