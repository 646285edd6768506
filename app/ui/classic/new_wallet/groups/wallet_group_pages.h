#pragma once
// The wallet-group pages of the creation flow: the explanation of groups, the choice of a group (or a
// single wallet) whose phrase the new wallet shares, and the note shown after a phrase was reused.

#include "core/wallet_type.h"
#include "l10n/texts.h"
#include "lifecycle/wallet_edit_view_models.h"
#include "settings/theme_store.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace qv {

namespace kit {
class LoadingPrimaryButton;
class PrimaryButton;
} // namespace kit

// The explaining pages of the groups: the picture of the theme over a scrolling text, on the gradient.
class WalletGroupTextPage : public kit::BasePage {
    Q_OBJECT
protected:
    WalletGroupTextPage(std::shared_ptr<ThemeStore> themeStore, const QString& objectName, QWidget* parent);
    QWidget* rootWrapper(QWidget* page) override;
    // The body's column: the pair of pictures `heroName` over the text of `html()`; the caller adds its
    // buttons.
    QVBoxLayout* textColumn(QWidget* body, const QString& heroName, const char* key);
    // The text in the current language, as our own markup over escaped table texts.
    virtual QString html() const = 0;
    void retranslate() override;

private:
    std::shared_ptr<ThemeStore> m_themeStore;
    QLabel* m_text = nullptr;
    reactive::Disposer m_themeAutorun;
};

// "/wallet_group_description": a new phrase, or the choice of a group.
class WalletGroupDescriptionPage : public WalletGroupTextPage {
    Q_OBJECT
public:
    static QString createNewSeedButtonKey() {
        return QStringLiteral("wallet_group_description_page_create_new_seed_button_key");
    }
    static QString chooseGroupButtonKey() {
        return QStringLiteral("wallet_group_description_page_choose_wallet_group_button_key");
    }

    WalletGroupDescriptionPage(WalletType type, std::shared_ptr<ThemeStore> themeStore,
                               QWidget* parent = nullptr);

protected:
    QString title() const override { return S::current().wallet_list_create_new_wallet(); }
    QWidget* body() override;
    QString html() const override;
    void retranslate() override;

private:
    WalletType m_type;
    kit::PrimaryButton* m_create = nullptr;
    kit::PrimaryButton* m_choose = nullptr;
};

// What the groups page shows when no group or wallet can take the new wallet.
class WalletGroupEmptyStateWidget : public QWidget {
    Q_OBJECT
public:
    explicit WalletGroupEmptyStateWidget(QWidget* parent = nullptr);
};

// The list of groups and single wallets offered, and the button that goes on.
class WalletGroupsDisplayBody : public QWidget {
    Q_OBJECT
public:
    static QString nextButtonKey() { return QStringLiteral("wallet_group_display_page_next_button_key"); }
    static QString groupTileKey(int index) { return QStringLiteral("wallet_group_tile_%1").arg(index); }
    static QString singleTileKey(int index) { return QStringLiteral("single_wallet_tile_%1").arg(index); }

    WalletGroupsDisplayBody(std::shared_ptr<WalletGroupsDisplayViewModel> viewModel, WalletType type,
                            QWidget* parent = nullptr);

private:
    void rebuildList();
    void onNextPressed();
    QCoro::Task<> createInsideGroup();

    std::shared_ptr<WalletGroupsDisplayViewModel> m_viewModel;
    WalletType m_type;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    kit::LoadingPrimaryButton* m_next;
    reactive::Disposer m_listAutorun;
    reactive::Disposer m_buttonAutorun;
};

// "/wallet_groups_display_page".
class WalletGroupsDisplayPage : public kit::BasePage {
    Q_OBJECT
public:
    WalletGroupsDisplayPage(std::shared_ptr<WalletGroupsDisplayViewModel> viewModel, WalletType type,
                            QWidget* parent = nullptr);

    WalletGroupsDisplayViewModel& viewModel() { return *m_viewModel; }

protected:
    QWidget* body() override;

private:
    std::shared_ptr<WalletGroupsDisplayViewModel> m_viewModel;
    WalletType m_type;
};

// "/wallet_group_existing_seed_description_page": after a wallet was made with a group's phrase.
class WalletGroupExistingSeedDescriptionPage : public WalletGroupTextPage {
    Q_OBJECT
public:
    static QString verifyButtonKey() {
        return QStringLiteral("wallet_group_existing_seed_description_page_verify_seed_button_key");
    }
    static QString openWalletButtonKey() {
        return QStringLiteral("wallet_group_existing_seed_description_page_open_wallet_button_key");
    }

    explicit WalletGroupExistingSeedDescriptionPage(std::shared_ptr<ThemeStore> themeStore,
                                                    QWidget* parent = nullptr);

protected:
    QString title() const override { return S::current().wallet_group(); }
    QWidget* body() override;
    QString html() const override;
    void retranslate() override;

private:
    kit::PrimaryButton* m_verify = nullptr;
    kit::PrimaryButton* m_open = nullptr;
};

} // namespace qv
