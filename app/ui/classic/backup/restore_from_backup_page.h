#pragma once
// Restores the whole application from a backup file the user chooses, with its backup password.

#include "l10n/texts.h"
#include "lifecycle/backup/backup_file.h"
#include "lifecycle/backup/backup_view_models.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>

#include <memory>

class QLabel;

namespace qv {

namespace kit {
class BaseTextFormField;
class LoadingPrimaryButton;
class PrimaryButton;
} // namespace kit

class RestoreFromBackupPage : public kit::BasePage {
    Q_OBJECT
public:
    explicit RestoreFromBackupPage(std::shared_ptr<backup::RestoreFromBackupViewModel> viewModel,
                                   QWidget* parent = nullptr);

    backup::RestoreFromBackupViewModel& viewModel() { return *m_viewModel; }

protected:
    QString title() const override { return S::current().restore_title_from_backup(); }
    QWidget* body() override;
    void retranslate() override;

private:
    void presentFilePicker();
    QCoro::Task<> onImportHandler();
    void askToRestoreAnyway(const backup::IncompatibleBackupAppException& error, const QString& password);
    QCoro::Task<> importWithoutCheck(QString password);
    void showError(const QString& text);

    std::shared_ptr<backup::RestoreFromBackupViewModel> m_viewModel;
    kit::BaseTextFormField* m_password = nullptr;
    QLabel* m_fileName = nullptr;
    kit::LoadingPrimaryButton* m_importButton = nullptr;
    kit::PrimaryButton* m_selectButton = nullptr;
    reactive::Disposer m_failureReaction;
    reactive::Disposer m_stateAutorun;
    reactive::Disposer m_fileAutorun;
};

} // namespace qv
