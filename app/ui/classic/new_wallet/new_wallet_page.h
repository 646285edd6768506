#pragma once
// The page on which a new wallet gets its name and, for Monero, its seed type and language, and on which
// the creation starts. Success moves on to the seed screens through the application's top navigator,
// because by then the creation has had the dashboard replace this page.

#include "l10n/texts.h"
#include "lifecycle/wallet_new_vm.h"
#include "settings/seed_settings_view_model.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QPointer>

#include <memory>

class QToolButton;

namespace qv {

class Navigator;
class SeedLanguageSelector;
class SelectButton;

namespace kit {
class BaseTextFormField;
class LoadingPrimaryButton;
class PrimaryButton;
} // namespace kit

// The navigator at the root of the widget's window: the outermost one above it.
Navigator* topNavigatorOf(const QWidget* widget);

class WalletNameForm : public QWidget {
    Q_OBJECT
public:
    WalletNameForm(std::shared_ptr<WalletNewVM> viewModel,
                   std::shared_ptr<SeedSettingsViewModel> seedSettings, bool isChildWallet,
                   QWidget* parent = nullptr);
    ~WalletNameForm() override;

    // The Next button: checks the name and starts the creation; a second press while one runs does nothing.
    void confirm();
    // The refresh button: a generated name in the field.
    void generateName();
    // Sets the Monero seed type (a persisted setting) and resets the language to English.
    void changeSeedType(const MoneroSeedType* seedType);
    bool isConfirming() const { return m_confirming; }
    kit::LoadingPrimaryButton* confirmButton() const { return m_confirm; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    QCoro::Task<> runConfirm();
    void installStateReaction();
    void openSeedTypePicker();

    std::shared_ptr<WalletNewVM> m_viewModel;
    std::shared_ptr<SeedSettingsViewModel> m_seedSettings;
    bool m_isChildWallet;
    bool m_confirming = false;
    bool m_shown = false;
    kit::BaseTextFormField* m_name = nullptr;
    SelectButton* m_seedType = nullptr;
    SeedLanguageSelector* m_language = nullptr;
    kit::LoadingPrimaryButton* m_confirm = nullptr;
    QToolButton* m_generate = nullptr;
    kit::PrimaryButton* m_advanced = nullptr;
    // Shared with a running confirmation, so that it outlives the page the creation replaces.
    std::shared_ptr<reactive::Disposer> m_stateReaction;
    std::vector<reactive::Disposer> m_autoruns;
};

class NewWalletPage : public kit::BasePage {
    Q_OBJECT
public:
    NewWalletPage(std::shared_ptr<WalletNewVM> viewModel, std::shared_ptr<SeedSettingsViewModel> seedSettings,
                  bool isChildWallet, QString picture, QWidget* parent = nullptr);

    WalletNameForm* form() const { return m_form; }

protected:
    // A press outside a text field takes the keyboard focus away from it.
    void mousePressEvent(QMouseEvent* event) override;
    QString title() const override { return S::current().new_wallet(); }
    QWidget* body() override;
    QWidget* rootWrapper(QWidget* page) override;

private:
    std::shared_ptr<WalletNewVM> m_viewModel;
    std::shared_ptr<SeedSettingsViewModel> m_seedSettings;
    bool m_isChildWallet;
    QString m_picture;
    WalletNameForm* m_form = nullptr;
};

} // namespace qv
