#include "ui/classic/backup/backup_pages.h"

#include "ui/classic/backup/alert_keys.h"

#include "app_core/exception_handler.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/file_dialogs.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/ui_utils.h"

#include <atomic_file/atomic_file.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qv {

namespace {

// A label that reports presses.
class TappableLabel : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onTap)
            onTap();
        QLabel::mouseReleaseEvent(event);
    }
};

QLabel* textLabel(const QString& text, int pointSize, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    return label;
}

} // namespace

PersistentActionOverlay::PersistentActionOverlay(QWidget* window, const QString& text)
    : kit::ModalOverlay(window, false), m_text(text) {
    setObjectName(QStringLiteral("persistent_action_overlay"));
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("persistent_action_overlay_panel"));
    panel->setStyleSheet(
        QStringLiteral("#persistent_action_overlay_panel { background: rgba(40, 40, 48, 200); "
                       "border-radius: 16px; }"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(new kit::BusySpinner(32, kit::ColorRole::primary, panel), 0, Qt::AlignHCenter);
    if (!text.isEmpty()) {
        QLabel* label = textLabel(text, 14, panel);
        label->setObjectName(QStringLiteral("persistent_action_overlay_text"));
        label->setStyleSheet(QStringLiteral("color: white;"));
        column->addWidget(label);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel, 0, Qt::AlignCenter);
    setPanel(panel);
    coverParent();
}

BackupPage::BackupPage(std::shared_ptr<backup::BackupViewModel> viewModel, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("backup_page"));
}

QWidget* BackupPage::body() {
    auto* body = new QWidget;
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(24, 0, 24, 24);
    outer->addStretch();
    auto* band = new QWidget(body);
    band->setFixedHeight(300);
    auto* column = new QVBoxLayout(band);
    column->addStretch();
    m_passwordTitle = textLabel(QString(), 14, band);
    column->addWidget(m_passwordTitle);
    auto* password = new TappableLabel(band);
    password->setObjectName(QStringLiteral("backup_password_key"));
    password->setAlignment(Qt::AlignCenter);
    password->setWordWrap(true);
    password->setTextInteractionFlags(Qt::NoTextInteraction);
    password->setCursor(Qt::PointingHandCursor);
    QFont large = password->font();
    large.setPointSize(22);
    password->setFont(large);
    password->onTap = [this] {
        const QString shown = reactive::untracked([&] { return m_viewModel->backupPassword.get(); });
        kit::ClipboardUtil::setSensitiveDataToClipboard(shown);
        kit::showBar(this, S::current().transaction_details_copied(S::current().backup_password()));
    };
    m_password = password;
    column->addWidget(password);
    m_note = textLabel(QString(), 12, band);
    column->addWidget(m_note);
    column->addStretch();
    outer->addWidget(band);
    outer->addStretch();

    auto* change =
        new kit::PrimaryButton(QString(), kit::ColorRole::surfaceContainer, kit::ColorRole::onSurface, body);
    m_changeButton = change;
    change->setObjectName(QStringLiteral("backup_change_password_button_key"));
    change->setAction([this] { pushFrom(this, QStringLiteral("/edit_backup_passowrd")); });
    outer->addWidget(kit::ResponsiveLayoutUtil::centredRow(change, 400));
    outer->addSpacing(10);
    m_exportButton = new kit::LoadingPrimaryButton(S::current().export_backup(), kit::ColorRole::primary,
                                                   kit::ColorRole::onPrimary, body);
    m_exportButton->setObjectName(QStringLiteral("backup_export_button_key"));
    m_exportButton->setAction([this] { onExportPressed(); });
    outer->addWidget(kit::ResponsiveLayoutUtil::centredRow(m_exportButton, 400));

    m_passwordAutorun = reactive::autorun([this] {
        // A password is one long word: zero-width spaces let it wrap within the band.
        const QString password = m_viewModel->backupPassword.get();
        QString shown;
        for (qsizetype i = 0; i < password.size(); i += 16)
            shown += (i > 0 ? QStringLiteral("\u200b") : QString()) + password.mid(i, 16);
        m_password->setText(shown);
    });
    m_stateAutorun = reactive::autorun([this] {
        m_exportButton->setLoading(m_viewModel->state.get().kind == ExecutionState::Kind::isExecuting);
    });
    return body;
}

void BackupPage::onExportPressed() {
    if (reactive::untracked([&] { return m_viewModel->backupPassword.get(); }).isEmpty())
        return;
    kit::showPopUp(
        [this](QWidget* window) -> QDialog* {
            auto* alert = new kit::AlertWithTwoActions(
                window,
                [] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.export_backup(), s.save_backup_password(), s.seed_alert_back(),
                                           s.seed_alert_yes()};
                },
                {}, {},
                backupAlertKeys(QStringLiteral("backup_alert_go_back_key"),
                                QStringLiteral("backup_alert_yes_key"), kit::AlertButtonStyle::error(),
                                kit::AlertButtonStyle::secondary()));
            QPointer<kit::AlertWithTwoActions> guard(alert);
            const auto buttons = alert->findChildren<QAbstractButton*>();
            for (QAbstractButton* button : buttons) {
                if (button->objectName() == QLatin1String("backup_alert_go_back_key"))
                    connect(button, &QAbstractButton::clicked, alert, [guard] {
                        if (guard)
                            guard->close();
                    });
                if (button->objectName() == QLatin1String("backup_alert_yes_key"))
                    connect(button, &QAbstractButton::clicked, this, [this, guard] {
                        if (guard)
                            guard->close();
                        ExceptionHandler::runGuarded(exportAndSave());
                    });
            }
            return alert;
        },
        this);
}

void BackupPage::retranslate() {
    kit::BasePage::retranslate();
    if (!m_passwordTitle)
        return;
    m_passwordTitle->setText(S::current().backup_password() + QLatin1Char(':'));
    m_note->setText(S::current().write_down_backup_password());
    m_changeButton->setText(S::current().change_password());
    m_exportButton->setLabel(S::current().export_backup());
}

QCoro::Task<> BackupPage::exportAndSave() {
    const QPointer<BackupPage> self(this);
    const std::shared_ptr<backup::BackupViewModel> viewModel = m_viewModel;
    const std::optional<backup::BackupExportFile> file =
        co_await showPersistentActionOverlay(this, viewModel->exportBackup(), S::current().creating_backup());
    if (!file || !self)
        co_return;
    const std::optional<QString> target = kit::fileDialogs().saveFile(
        self, QStringLiteral("Save Your File to desired location"), file->fileName);
    if (!target)
        co_return;
    try {
        qvfile::copyFileAtomically(file->path, *target);
    } catch (const std::exception& e) {
        ErrorDetails details;
        details.exception = QString::fromUtf8(e.what());
        details.library = QStringLiteral("Export Backup");
        ExceptionHandler::runGuarded(ExceptionHandler::onError(std::move(details)));
    }
}

EditBackupPasswordPage::EditBackupPasswordPage(std::shared_ptr<backup::EditBackupPasswordViewModel> viewModel,
                                               QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("edit_backup_password_page"));
}

QWidget* EditBackupPasswordPage::body() {
    if (QAbstractButton* back = backButton())
        back->setAccessibleName(QStringLiteral("Go back"));
    auto* body = new QWidget;
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(24, 0, 24, 24);
    outer->addStretch();
    kit::BaseTextFormFieldOptions options;
    options.key = QStringLiteral("backup_password_text_field_key");
    options.keyboardType = kit::KeyboardType::visiblePassword;
    options.autocorrect = false;
    options.enableSuggestions = false;
    options.onChanged = [vm = m_viewModel](const QString& text) {
        if (text != reactive::untracked([&] { return vm->backupPassword.get(); }))
            reactive::runInAction([&] { vm->backupPassword.set(text); });
    };
    m_field = new kit::BaseTextFormField(options, body);
    m_field->lineEdit()->setText(reactive::untracked([&] { return m_viewModel->backupPassword.get(); }));
    outer->addWidget(m_field);
    outer->addStretch();
    m_saveButton =
        new kit::PrimaryButton(S::current().save(), kit::ColorRole::primary, kit::ColorRole::onPrimary, body);
    m_saveButton->setObjectName(QStringLiteral("backup_save_button_key"));
    m_saveButton->setAction([this] { onSavePressed(); });
    outer->addWidget(kit::ResponsiveLayoutUtil::centredRow(m_saveButton, 400));
    m_canSaveAutorun =
        reactive::autorun([this] { m_saveButton->setDisabledState(!m_viewModel->canSave.get()); });
    return body;
}

void EditBackupPasswordPage::retranslate() {
    kit::BasePage::retranslate();
    if (m_saveButton)
        m_saveButton->setText(S::current().save());
}

void EditBackupPasswordPage::onSavePressed() {
    if (!m_viewModel->canSave.get())
        return;
    m_field->lineEdit()->clearFocus();
    kit::showPopUp(
        [this](QWidget* window) -> QDialog* {
            auto* alert = new kit::AlertWithTwoActions(
                window,
                [] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.save_backup_password_alert(), s.change_backup_password_alert(),
                                           s.cancel(), s.ok()};
                },
                {}, {},
                backupAlertKeys(QStringLiteral("backup_alert_cancel_key"),
                                QStringLiteral("backup_alert_ok_key")));
            QPointer<QDialog> guard(alert);
            for (QAbstractButton* button : alert->findChildren<QAbstractButton*>()) {
                if (button->objectName() == QLatin1String("backup_alert_cancel_key"))
                    connect(button, &QAbstractButton::clicked, alert, [guard] {
                        if (guard)
                            guard->close();
                    });
                if (button->objectName() == QLatin1String("backup_alert_ok_key"))
                    connect(button, &QAbstractButton::clicked, this,
                            [this, guard] { ExceptionHandler::runGuarded(save(guard)); });
            }
            return alert;
        },
        this);
}

QCoro::Task<> EditBackupPasswordPage::save(QPointer<QDialog> alert) {
    const QPointer<EditBackupPasswordPage> self(this);
    const std::shared_ptr<backup::EditBackupPasswordViewModel> viewModel = m_viewModel;
    const QString text = m_field->lineEdit()->text();
    reactive::runInAction([&] { viewModel->backupPassword.set(text); });
    // A failed save leaves the alert open.
    co_await viewModel->save();
    if (alert)
        alert->close();
    if (self)
        popPageOf(self);
}

} // namespace qv
