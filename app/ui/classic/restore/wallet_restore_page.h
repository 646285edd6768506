#pragma once
// The page on which one wallet of a chosen type is restored from its recovery phrase or its keys: a
// tab per way, the passphrase check box, the advanced settings and the restore button, which runs the
// restore sequence (form check, name check, the choice among the phrase's used derivations, then the
// view model's restore).

#include "lifecycle/wallet_restore_view_model.h"
#include "settings/seed_settings_view_model.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/restore/wallet_restore_from_seed_form.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QTabBar;

namespace qv {

namespace kit {
class LoadingPrimaryButton;
class PrimaryButton;
class StandardCheckbox;
} // namespace kit
class WalletRestoreFromKeysForm;

// The passphrase sheet: opened over the context, it hands the entered passphrase to onRestore.
using PassphraseSheetOpener =
    std::function<void(QWidget* context, std::function<void(const QString&)> onRestore)>;
// The phrase-language picker of the seed form.
using SeedLanguagePickerOpener = decltype(WalletRestoreFromSeedFormOptions::languagePicker);

class WalletRestorePage : public kit::BasePage {
    Q_OBJECT
public:
    WalletRestorePage(std::shared_ptr<WalletRestoreViewModel> viewModel,
                      std::shared_ptr<SeedSettingsViewModel> seedSettings,
                      PassphraseSheetOpener passphraseSheet, SeedLanguagePickerOpener languagePicker = {},
                      QWidget* parent = nullptr);
    ~WalletRestorePage() override;

    WalletRestoreViewModel& viewModel() { return *m_viewModel; }
    WalletRestoreFromSeedForm* seedForm() const { return m_seedForm; }
    // None for types restored from a phrase only.
    WalletRestoreFromKeysForm* keysForm() const { return m_keysForm; }
    QTabBar* tabBar() const { return m_tabs; }
    kit::LoadingPrimaryButton* restoreButton() const { return m_button; }
    const std::optional<DerivationInfo>& derivationInfo() const { return m_derivationInfo; }
    bool isBusy() const { return m_busy; }

    // The inputs as the view model takes them, read from the forms now.
    RestoreCredentialMap credentials() const;
    // What the restore button does.
    void onRestorePressed();

    // The derivation the sequence restores from the candidates of a phrase: one used candidate, or the
    // only candidate, or the common default; a choice page when several are used and not all of them
    // are standard account paths (`needsChoice` is then set and nothing is returned).
    static std::optional<DerivationInfo> pickDerivation(const QList<DerivationInfo>& candidates,
                                                        const std::optional<DerivationInfo>& commonDefault,
                                                        bool& needsChoice);

protected:
    QString title() const override;
    QWidget* middle() override;
    QWidget* body() override;
    void retranslate() override;
    void pushToNextWidget() override;
    void popWidget() override;

private:
    QCoro::Task<> confirmForm();
    bool isValidSeed() const;
    void validateOnChange(bool isPolyseedFlag);
    void showOffsetQuestion();
    void showFailure(const QString& text);
    void showNameTaken();

    std::shared_ptr<WalletRestoreViewModel> m_viewModel;
    std::shared_ptr<SeedSettingsViewModel> m_seedSettings;
    PassphraseSheetOpener m_passphraseSheet;
    SeedLanguagePickerOpener m_languagePicker;
    bool m_hasKeysTab = false;
    bool m_busy = false;
    std::optional<DerivationInfo> m_derivationInfo;

    QLabel* m_title = nullptr;
    QTabBar* m_tabs = nullptr;
    kit::PrimaryButton* m_advancedButton = nullptr;
    QStackedWidget* m_views = nullptr;
    WalletRestoreFromSeedForm* m_seedForm = nullptr;
    WalletRestoreFromKeysForm* m_keysForm = nullptr;
    kit::StandardCheckbox* m_passphraseBox = nullptr;
    QLabel* m_offsetQuestion = nullptr;
    kit::LoadingPrimaryButton* m_button = nullptr;
    std::vector<reactive::Disposer> m_reactions;
};

} // namespace qv
