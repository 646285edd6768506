#pragma once
// The backup page (the backup password, a way to change it, and the export to a file the user
// chooses), the backup password editor, and the overlay that blocks the window while a long action runs.

#include "l10n/texts.h"
#include "lifecycle/backup/backup_view_models.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/kit/modal_overlay.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QPointer>

#include <exception>
#include <memory>
#include <optional>

class QLabel;

namespace qv {

namespace kit {
class BaseTextFormField;
class LoadingPrimaryButton;
class PrimaryButton;
} // namespace kit

// A translucent, non-dismissible layer over the window with a busy indicator and a text.
class PersistentActionOverlay : public kit::ModalOverlay {
    Q_OBJECT
public:
    PersistentActionOverlay(QWidget* window, const QString& text);
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// Shows the overlay over the context's window for exactly as long as the task runs; the task's
// failure reaches the caller after the overlay is gone.
template <class T>
QCoro::Task<T> showPersistentActionOverlay(QWidget* context, QCoro::Task<T> task, QString text) {
    QPointer<PersistentActionOverlay> overlay;
    if (context && context->window())
        overlay = new PersistentActionOverlay(context->window(), text);
    if (overlay) {
        overlay->setOpenedFrom(context);
        overlay->open();
    }
    std::exception_ptr failure;
    std::optional<T> result;
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        failure = std::current_exception();
    }
    if (overlay) {
        overlay->close();
        overlay->deleteLater();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*result);
}

class BackupPage : public kit::BasePage {
    Q_OBJECT
public:
    explicit BackupPage(std::shared_ptr<backup::BackupViewModel> viewModel, QWidget* parent = nullptr);

    backup::BackupViewModel& viewModel() { return *m_viewModel; }

protected:
    QString title() const override { return S::current().backup(); }
    QWidget* body() override;
    void retranslate() override;

private:
    void onExportPressed();
    QCoro::Task<> exportAndSave();

    std::shared_ptr<backup::BackupViewModel> m_viewModel;
    QLabel* m_password = nullptr;
    QLabel* m_passwordTitle = nullptr;
    QLabel* m_note = nullptr;
    kit::PrimaryButton* m_changeButton = nullptr;
    kit::LoadingPrimaryButton* m_exportButton = nullptr;
    reactive::Disposer m_passwordAutorun;
    reactive::Disposer m_stateAutorun;
};

class EditBackupPasswordPage : public kit::BasePage {
    Q_OBJECT
public:
    explicit EditBackupPasswordPage(std::shared_ptr<backup::EditBackupPasswordViewModel> viewModel,
                                    QWidget* parent = nullptr);

protected:
    QString title() const override { return S::current().edit_backup_password(); }
    QWidget* body() override;
    void retranslate() override;

private:
    void onSavePressed();
    QCoro::Task<> save(QPointer<QDialog> alert);

    std::shared_ptr<backup::EditBackupPasswordViewModel> m_viewModel;
    kit::BaseTextFormField* m_field = nullptr;
    kit::PrimaryButton* m_saveButton = nullptr;
    reactive::Disposer m_canSaveAutorun;
};

} // namespace qv
