#pragma once
// The preferences editor (list, create, edit, delete) and the read-only secure-store viewer.

#include "dev/dev_secure_preferences.h"
#include "dev/dev_shared_preferences.h"
#include "ui/classic/dev/dev_page_parts.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QComboBox;
class QLineEdit;

namespace qv {

class DevSharedPreferencesPage : public dev::DevPage {
    Q_OBJECT
public:
    explicit DevSharedPreferencesPage(std::shared_ptr<DevSharedPreferences> viewModel,
                                      QWidget* parent = nullptr);

    // The dialog open now, for the tests.
    QDialog* openDialog() const { return m_dialog; }
    void openCreateDialog();
    void openEditDialog(const QString& key);

protected:
    QWidget* body() override;

private:
    void confirmDelete(const QString& key, QPointer<QDialog> editDialog);

    std::shared_ptr<DevSharedPreferences> m_viewModel;
    QPointer<QDialog> m_dialog;
};

class DevSecurePreferencesPage : public dev::DevPage {
    Q_OBJECT
public:
    explicit DevSecurePreferencesPage(std::shared_ptr<DevSecurePreferences> viewModel,
                                      QWidget* parent = nullptr);

protected:
    QWidget* body() override;

private:
    std::shared_ptr<DevSecurePreferences> m_viewModel;
};

} // namespace qv
