#pragma once
// Every wallet of the installation: shared-seed groups and single wallets, the current one marked;
// opening another wallet (behind the PIN, TOTP or the Ledger when asked), reordering, sorting, editing,
// and the way to create or restore a wallet.

#include "auth/auth_service.h"
#include "l10n/texts.h"
#include "lifecycle/wallet_list_view_model.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/wallet_list/page_support.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace qv {

namespace kit {
class FilteredList;
class PrimaryImageButton;
} // namespace kit

// Run after a wallet was opened on the narrow layout; by default the page closes.
using OnWalletLoaded = std::function<QCoro::Task<>(QWidget* context)>;

// The round edit button of a tile; a group's also shows whether the group is expanded.
class EditWalletButtonWidget : public QPushButton {
    Q_OBJECT
public:
    EditWalletButtonWidget(bool isGroup, bool isExpanded, std::function<void()> onTap,
                           QWidget* parent = nullptr);
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isGroup;
    bool m_expanded;
};

class WalletListPage : public kit::BasePage {
    Q_OBJECT
public:
    WalletListPage(std::shared_ptr<WalletListViewModel> viewModel, std::shared_ptr<AuthService> authService,
                   std::optional<OnWalletLoaded> onWalletLoaded = std::nullopt, QWidget* parent = nullptr);

    WalletListViewModel& viewModel() { return *m_viewModel; }
    bool isLoadingWallet() const { return m_loadingWallet; }
    // The text of the progress bar shown now; empty when none.
    QString progressText() const { return m_progressBar.text(); }

protected:
    QString title() const override { return S::current().wallets(); }
    QWidget* trailing() override;
    QWidget* body() override;
    void showEvent(QShowEvent* event) override;
    void retranslate() override;

private:
    void rebuildLists();
    template <class T, class MakeTile>
    void addSection(const QString& title, const QString& name, reactive::ObservableList<T>& source,
                    const std::vector<T>& items, MakeTile makeTile);
    QWidget* walletTile(const WalletListItem& item, int index, QWidget* parent);
    QWidget* groupTile(const WalletGroup& group, int index, QWidget* parent);
    QWidget* leadingFor(const WalletListItem& item, QWidget* parent) const;
    QWidget* editButton(const WalletListItem& item, QWidget* parent);
    void openEdit(const WalletListItem& item, bool isGroup, const QString& groupName,
                  const QString& groupKey);
    void openSortPopUp();
    void onCreate();
    void onRestore();
    void guardedPush(bool twoFactor, const QString& route, std::any arguments);

    void loadWallet(const WalletListItem& item);
    QCoro::Task<> openWallet(WalletListItem item);
    // Whether a device was connected on the device page.
    QCoro::Task<bool> connectDevice();
    QCoro::Task<> runOnWalletLoaded();

    std::shared_ptr<WalletListViewModel> m_viewModel;
    std::shared_ptr<AuthService> m_authService;
    std::optional<OnWalletLoaded> m_onWalletLoaded;
    QStackedWidget* m_stack = nullptr;
    QToolButton* m_contactsButton = nullptr;
    kit::PrimaryImageButton* m_restoreButton = nullptr;
    kit::PrimaryImageButton* m_createButton = nullptr;
    QWidget* m_lists = nullptr;
    QVBoxLayout* m_listsLayout = nullptr;
    ProgressBarHolder m_progressBar;
    bool m_loadingWallet = false;
    // The tiles wait for the page to be shown: the lists changed while it was hidden.
    bool m_listsStale = false;
    reactive::Disposer m_listsAutorun;
};

} // namespace qv
