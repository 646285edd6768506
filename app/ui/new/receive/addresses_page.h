#pragma once
// "/receive_addresses" and "/picker_wallet_address": the receive addresses of the current wallet, the
// visible or the hidden ones, or the visible ones as a picker that hands the tapped address back. A tap
// makes the row the receive address (or picks it); a long press, a right click or the menu key offers
// Set label, Hide or Unhide, and Info. The page keeps its rows between its own refreshes and filters
// them by the search text on each redraw. Screen readers get the tap and the menu's entries as each
// row's actions.

#include "send/receive/wallet_address_edit_or_create_view_model.h"
#include "send/receive/wallet_address_list_view_model.h"

#include "ui/classic/kit/modal_overlay.h"
#include "ui/new/home/balance_card.h"

#include <qvreactive/reactive.h>

#include <QColor>
#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;

namespace qv {
class DashboardViewModel;
}

namespace qv::newui {

class ModalTopBar;

class AddressRowModel;
class LongPressPopup;

struct AddressesPageArgs {
    bool hiddenMode = false;
    bool pickMode = false;
};

using AddressEditorFactory =
    std::function<std::shared_ptr<WalletAddressEditOrCreateViewModel>(std::optional<WalletAddressListItem>)>;

struct AddressesPageInputs {
    std::shared_ptr<WalletAddressListViewModel> addresses;
    // The account preview's source; none shows no preview.
    std::shared_ptr<DashboardViewModel> dashboard;
    AddressEditorFactory editorFactory;
    AddressesPageArgs args;
};

// Whether a row passes the search: a labelled row by its label, another by its address, either way
// without regard to case.
bool addressMatchesSearch(const WalletAddressListItem& item, const QString& search);

// The account preview's miniature balance card, 50 wide, in the design `design` reads; it follows later
// changes of that design (a read of observed values) for as long as it lives.
class MiniatureBalanceCard : public BalanceCard {
public:
    explicit MiniatureBalanceCard(std::function<CardDesign()> design, QWidget* parent = nullptr);

private:
    reactive::Disposer m_follow;
};

class NewAddressesPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 72;

    NewAddressesPage(AddressesPageInputs inputs, QWidget* parent = nullptr);
    ~NewAddressesPage() override;

    const AddressesPageArgs& args() const { return m_in.args; }
    // The rows shown now, after the search.
    std::vector<std::shared_ptr<WalletAddressListItem>> shownItems() const;
    QListView* list() const { return m_list; }
    QLineEdit* searchField() const { return m_search; }

    void tapRow(int row);
    LongPressPopup* openMenu(int row);
    QCoro::Task<void> toggleHide(std::shared_ptr<WalletAddressListItem> item);
    QDialog* editLabel(std::shared_ptr<WalletAddressListItem> item);
    QDialog* showInfo(std::shared_ptr<WalletAddressListItem> item);
    // Takes the rows of the view model again.
    void updateItems();

private:
    void retranslate();
    ModalTopBar* m_topBar = nullptr;
    // The row menu's entries, which are also the row's actions for screen readers.
    struct RowAction {
        QString name;
        std::optional<QColor> color;
        std::function<void(NewAddressesPage&)> run;
    };
    std::vector<RowAction> rowActions(const std::shared_ptr<WalletAddressListItem>& item) const;
    void refilter();
    QWidget* accountPreview();

    AddressesPageInputs m_in;
    std::vector<std::shared_ptr<WalletAddressListItem>> m_items;
    QListView* m_list = nullptr;
    AddressRowModel* m_model = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_previewTitle = nullptr;
    std::vector<reactive::Disposer> m_disposers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

protected:
    void changeEvent(QEvent* event) override;
};

// The label editor over a blurred window: one field that takes the focus; Return saves; the popup closes
// with the label once saved and stays open when the save fails.
class AddressLabelInputPopup : public kit::ModalOverlay {
    Q_OBJECT
public:
    AddressLabelInputPopup(std::shared_ptr<WalletAddressEditOrCreateViewModel> editor, QWidget* window);
    ~AddressLabelInputPopup() override;

    QLineEdit* field() const { return m_field; }
    const std::optional<QString>& result() const { return m_result; }
    void submit();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    std::shared_ptr<WalletAddressEditOrCreateViewModel> m_editor;
    QWidget* m_box;
    QLineEdit* m_field;
    std::optional<QString> m_result;
    bool m_filled = false;
    reactive::Disposer m_state;
};

// The index and derivation path of an address.
class AddressInfoPopup : public kit::ModalOverlay {
    Q_OBJECT
public:
    AddressInfoPopup(std::shared_ptr<WalletAddressEditOrCreateViewModel> editor, QWidget* window);
    QString text() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_box;
    QLabel* m_index;
    QLabel* m_path;
};

} // namespace qv::newui
