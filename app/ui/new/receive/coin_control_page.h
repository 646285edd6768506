#pragma once
// "/unspent_coins_list": the coins of the current wallet, spendable and frozen. In selection mode (the
// send and swap pages) the user marks the coins this payment may spend; otherwise the page says that
// freezing, done on a coin's details page, is persistent. Leaving waits for the saves that still run.

#include "send/coin_control/unspent_coins_list_view_model.h"

#include <qvreactive/reactive.h>

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QListView;
class QStackedWidget;

namespace qv::newui {

class CoinListModel;

class NewCoinControlPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 70;

    NewCoinControlPage(std::shared_ptr<UnspentCoinsListViewModel> viewModel, bool isSelectionMode,
                       QWidget* parent = nullptr);
    ~NewCoinControlPage() override;

    UnspentCoinsListViewModel& viewModel() const { return *m_viewModel; }
    bool isSelectionMode() const { return m_selection; }
    // The back request: granted only while no save runs. Either way the list's last refresh runs, and a
    // refused page then closes itself.
    bool requestLeave();
    // Done was pressed, or a refused leave has ended: the page is on its way out.
    bool isClosing() const { return m_closing; }
    // The check box of a row (selection mode, not frozen, not being saved).
    void toggleCoin(const std::shared_ptr<UnspentCoinsItem>& item);
    void openDetails(const std::shared_ptr<UnspentCoinsItem>& item);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void retranslate();
    void startSetup();
    void showLists();
    void closePage();

    std::shared_ptr<UnspentCoinsListViewModel> m_viewModel;
    bool m_selection;
    bool m_setupStarted = false;
    bool m_closing = false;
    QStackedWidget* m_states = nullptr;
    QWidget* m_selectButtons = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_spendableSection = nullptr;
    QWidget* m_frozenSection = nullptr;
    QListView* m_spendable = nullptr;
    QListView* m_frozen = nullptr;
    CoinListModel* m_spendableModel = nullptr;
    CoinListModel* m_frozenModel = nullptr;
    std::vector<reactive::Disposer> m_disposers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The address cut to its first and last five characters.
QString shortCoinAddress(const QString& address);

} // namespace qv::newui
