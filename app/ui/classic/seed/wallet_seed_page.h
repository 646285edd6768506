#pragma once
// The current wallet's recovery phrase: the words in a grid, saving them to a text file, copying them
// (only right after the wallet was made) and the way into the quiz.

#include "lifecycle/wallet_seed_view_model.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <memory>

class QLabel;
class QPushButton;

namespace qv {

class SeedPhraseGridWidget;

namespace kit {
class PrimaryButton;
class WarningBox;
} // namespace kit

class WalletSeedPage : public kit::BasePage {
    Q_OBJECT
public:
    static QString copyButtonKey() { return QStringLiteral("wallet_seed_page_copy_seeds_button_key"); }
    static QString nameKey() { return QStringLiteral("wallet_seed_page_wallet_name_text_key"); }
    static QString saveButtonKey() { return QStringLiteral("wallet_seed_page_save_seeds_button_key"); }
    static QString verifyButtonKey() { return QStringLiteral("wallet_seed_page_verify_seed_button_key"); }

    WalletSeedPage(std::shared_ptr<WalletSeedViewModel> viewModel, bool isNewWalletFlow,
                   QWidget* parent = nullptr);

    WalletSeedViewModel& viewModel() { return *m_viewModel; }

protected:
    QString title() const override;
    QWidget* trailing() override;
    QWidget* body() override;
    void retranslate() override;

private:
    void saveToFile();

    std::shared_ptr<WalletSeedViewModel> m_viewModel;
    bool m_isNewWalletFlow;
    QLabel* m_name = nullptr;
    QPushButton* m_copy = nullptr;
    kit::WarningBox* m_warning = nullptr;
    kit::PrimaryButton* m_save = nullptr;
    kit::PrimaryButton* m_verify = nullptr;
    SeedPhraseGridWidget* m_grid = nullptr;
    reactive::Disposer m_autorun;
};

} // namespace qv
