#pragma once
// The quiz on the recovery phrase: two positions asked one after the other, each among six words of
// the phrase, then a closing screen that opens the wallet. Two wrong choices within one step send the
// user back to the phrase.

#include "l10n/texts.h"
#include "lifecycle/wallet_seed_view_model.h"
#include "settings/theme_store.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>

#include <memory>

class QLabel;
class QStackedWidget;

namespace qv {

namespace kit {
class PrimaryButton;
}

// 1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st, 22nd: English in every language.
QString englishOrdinal(int number);

class SeedVerificationPage : public kit::BasePage {
    Q_OBJECT
public:
    static QString stepViewKey() { return QStringLiteral("seed_verification_step_view_page"); }
    static QString successViewKey() { return QStringLiteral("seed_verification_success_view_page"); }
    static QString openWalletButtonKey() { return QStringLiteral("wallet_seed_page_open_wallet_button_key"); }
    static QString optionKey(const QString& word) {
        return QStringLiteral("seed_verification_option_") + word + QStringLiteral("_button_key");
    }
    static QString incorrectText() { return S::current().incorrect_seed_option(); }
    static QString incorrectBackText() { return S::current().incorrect_seed_option_back(); }

    SeedVerificationPage(std::shared_ptr<WalletSeedViewModel> viewModel, bool isNewWalletFlow,
                         std::shared_ptr<ThemeStore> themeStore, QWidget* parent = nullptr);

    WalletSeedViewModel& viewModel() { return *m_viewModel; }

protected:
    QString title() const override { return S::current().verify_seed(); }
    QWidget* rootWrapper(QWidget* page) override;
    QWidget* body() override;
    void retranslate() override;

private:
    QWidget* buildStepView();
    QWidget* buildSuccessView();
    void rebuildOptions(const std::vector<QString>& options);
    void onOptionTapped(const QString& word);
    QCoro::Task<> onOpenWallet();

    std::shared_ptr<WalletSeedViewModel> m_viewModel;
    bool m_isNewWalletFlow;
    std::shared_ptr<ThemeStore> m_themeStore;
    QStackedWidget* m_views = nullptr;
    QWidget* m_stepView = nullptr;
    QWidget* m_successView = nullptr;
    QLabel* m_question = nullptr;
    QWidget* m_options = nullptr;
    QLabel* m_verifiedImage = nullptr;
    kit::PrimaryButton* m_openWallet = nullptr;
    bool m_openingWallet = false;
    reactive::Disposer m_viewAutorun;
    reactive::Disposer m_stepAutorun;
    reactive::Disposer m_themeAutorun;
};

} // namespace qv
