#include "ui/classic/backup/restore_from_backup_page.h"

#include "ui/classic/backup/alert_keys.h"

#include "app_core/exception_handler.h"
#include "lifecycle/backup/backup_file.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/file_dialogs.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/ui_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace qv {

namespace {

// Title and text from `texts`, now and on every language change; its button is OK.
QDialog* oneActionAlert(QWidget* window, std::function<std::pair<QString, QString>()> texts) {
    auto* alert = new kit::AlertWithOneAction(
        window,
        [texts] {
            const auto [title, text] = texts();
            return kit::AlertTexts{title, text, {}, S::current().ok()};
        },
        {}, true, QStringLiteral("restore_alert_ok_key"));
    QPointer<QDialog> guard(alert);
    for (QAbstractButton* button : alert->findChildren<QAbstractButton*>()) {
        if (button->objectName() == QLatin1String("restore_alert_ok_key"))
            QObject::connect(button, &QAbstractButton::clicked, alert, [guard] {
                if (guard)
                    guard->close();
            });
    }
    return alert;
}

} // namespace

RestoreFromBackupPage::RestoreFromBackupPage(std::shared_ptr<backup::RestoreFromBackupViewModel> viewModel,
                                             QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("restore_from_backup_page"));
    m_failureReaction =
        reactive::reaction([vm = m_viewModel.get()] { return vm->state.get(); },
                           [this](const ExecutionState& state) {
                               if (state.kind != ExecutionState::Kind::failure)
                                   return;
                               // After the frame in which the state changed.
                               QTimer::singleShot(0, this, [this, text = state.text] { showError(text); });
                           });
}

void RestoreFromBackupPage::showError(const QString& text) {
    kit::showPopUp(
        [text](QWidget* window) {
            return oneActionAlert(window, [text] { return std::pair{S::current().error(), text}; });
        },
        this);
}

QWidget* RestoreFromBackupPage::body() {
    auto* body = new QWidget;
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(8, 0, 8, 24);
    auto* centre = new QWidget;
    auto* column = new QVBoxLayout(centre);
    column->addStretch();
    kit::BaseTextFormFieldOptions options;
    options.key = QStringLiteral("restore_from_backup_password_key");
    options.hintText = S::current().enter_backup_password();
    options.obscureText = true;
    options.keyboardType = kit::KeyboardType::visiblePassword;
    options.autocorrect = false;
    options.enableSuggestions = false;
    m_password = new kit::BaseTextFormField(options, centre);
    column->addWidget(m_password);
    m_fileName = new QLabel(centre);
    m_fileName->setObjectName(QStringLiteral("restore_from_backup_file_name_key"));
    column->addWidget(m_fileName);
    column->addStretch();
    auto* row = new QHBoxLayout;
    auto* select = new kit::PrimaryButton(QString(), kit::ColorRole::error, kit::ColorRole::onError, centre);
    m_selectButton = select;
    select->setObjectName(QStringLiteral("restore_from_backup_select_file_key"));
    select->setAction([this] { presentFilePicker(); });
    m_importButton = new kit::LoadingPrimaryButton(S::current().import(), kit::ColorRole::primary,
                                                   kit::ColorRole::onPrimary, centre);
    m_importButton->setObjectName(QStringLiteral("restore_from_backup_import_key"));
    m_importButton->setAction([this] { ExceptionHandler::runGuarded(onImportHandler()); });
    row->addWidget(select, 1);
    row->addWidget(m_importButton, 1);
    column->addLayout(row);
    // As wide as the page allows up to 400, not as narrow as its content.
    outer->addWidget(kit::ResponsiveLayoutUtil::centredRow(centre, 400), 1);

    m_stateAutorun = reactive::autorun([this] {
        m_importButton->setLoading(m_viewModel->state.get().kind == ExecutionState::Kind::isExecuting);
    });
    m_fileAutorun = reactive::autorun([this] {
        const QString path = m_viewModel->filePath.get();
        m_fileName->setVisible(!path.isEmpty());
        m_fileName->setText(QStringLiteral("File Name: ") + path.mid(path.lastIndexOf('/') + 1));
    });
    return body;
}

void RestoreFromBackupPage::retranslate() {
    kit::BasePage::retranslate();
    if (!m_selectButton)
        return;
    m_password->lineEdit()->setPlaceholderText(S::current().enter_backup_password());
    m_selectButton->setText(S::current().select_backup_file());
    m_importButton->setLabel(S::current().import());
}

void RestoreFromBackupPage::askToRestoreAnyway(const backup::IncompatibleBackupAppException& error,
                                               const QString& password) {
    const QPointer<RestoreFromBackupPage> self(this);
    kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            // The explanation has no key.
            const QString content =
                QStringLiteral("This backup was created in ") + error.backupAppName() +
                QStringLiteral(", but you are restoring it in ") + error.currentAppName() +
                QStringLiteral(". Please make sure this is the correct backup file before continuing.");
            auto* dialog = new kit::AlertWithTwoActions(
                window,
                [content] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.warning(), content, s.cancel(), s.ok()};
                },
                {}, {},
                backupAlertKeys(QStringLiteral("restore_alert_cancel_key"),
                                QStringLiteral("restore_alert_ok_key")));
            for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
                const bool isOk = button->objectName() == QLatin1String("restore_alert_ok_key");
                if (!isOk && button->objectName() != QLatin1String("restore_alert_cancel_key"))
                    continue;
                connect(button, &QAbstractButton::clicked, dialog, [dialog, isOk, self, password] {
                    dialog->close();
                    if (!self)
                        return;
                    if (isOk)
                        ExceptionHandler::runGuarded(self->importWithoutCheck(password));
                    else
                        self->m_password->lineEdit()->clear();
                });
            }
            return dialog;
        },
        this);
}

QCoro::Task<> RestoreFromBackupPage::importWithoutCheck(QString password) {
    const QPointer<RestoreFromBackupPage> self(this);
    const std::shared_ptr<backup::RestoreFromBackupViewModel> viewModel = m_viewModel;
    std::optional<QString> error;
    try {
        co_await viewModel->import(password, false);
    } catch (...) {
        error = describeError(std::current_exception());
    }
    if (!self)
        co_return;
    if (error)
        showError(*error);
    m_password->lineEdit()->clear();
}

void RestoreFromBackupPage::presentFilePicker() {
    const std::optional<QString> path = kit::fileDialogs().openFile(this, S::current().select_backup_file());
    if (path)
        reactive::runInAction([&] { m_viewModel->filePath.set(*path); });
}

QCoro::Task<> RestoreFromBackupPage::onImportHandler() {
    const QPointer<RestoreFromBackupPage> self(this);
    const std::shared_ptr<backup::RestoreFromBackupViewModel> viewModel = m_viewModel;
    const QString password = m_password->lineEdit()->text();
    if (password.isEmpty() || reactive::untracked([&] { return viewModel->filePath.get(); }).isEmpty()) {
        kit::showPopUp(
            [](QWidget* window) {
                return oneActionAlert(window, [] {
                    return std::pair{S::current().error(), S::current().please_select_backup_file()};
                });
            },
            this);
        co_return;
    }
    m_password->lineEdit()->clearFocus();
    std::optional<backup::IncompatibleBackupAppException> incompatible;
    std::optional<QString> otherError;
    try {
        co_await viewModel->import(password);
    } catch (const backup::IncompatibleBackupAppException& e) {
        incompatible = e;
    } catch (...) {
        otherError = describeError(std::current_exception());
    }
    if (incompatible && self) {
        // The password is cleared once the user has answered.
        askToRestoreAnyway(*incompatible, password);
        co_return;
    }
    if (otherError && self)
        showError(*otherError);
    if (self)
        m_password->lineEdit()->clear();
}

} // namespace qv
