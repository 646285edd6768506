#pragma once
// The pane the send confirmation slides to once the payment is out: "Transaction sent!", the success
// picture, a tile to save the recipient as a contact and one to add a note to the sent transaction, and
// Done. Without a send view model (a swap's deposit) only the title, the picture and Done are there.

#include "core/crypto_currency.h"
#include "core/transaction_info.h"

#include <qvreactive/reactive.h>

#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;

namespace qv {
class SendViewModel;
}

namespace qv::newui {

class TransactionCommittedScreenActionButton;

struct TransactionCommittedActions {
    // Closes the sheet.
    std::function<void()> done;
    // Opens the contact editor for a new contact with this address and currency and an empty name.
    std::function<void(const QString& address, CryptoCurrency::Ptr currency)> saveContact;
    // Shows the transaction's details with the note field focused.
    std::function<void(std::shared_ptr<TransactionInfo> transaction)> openNote;
};

class TransactionCommitedScreen : public QWidget {
    Q_OBJECT
public:
    // The view model, when given, must outlive the screen.
    TransactionCommitedScreen(SendViewModel* viewModel, TransactionCommittedActions actions,
                              QWidget* parent = nullptr);
    ~TransactionCommitedScreen() override;

    bool isLoading() const { return m_isLoading; }
    TransactionCommittedScreenActionButton* saveContactTile() const { return m_saveContact; }
    TransactionCommittedScreenActionButton* addNoteTile() const { return m_addNote; }

private:
    void retranslate();
    struct Tiles {
        bool saveContact = false;
        bool addNote = false;
        bool operator==(const Tiles&) const = default;
    };
    Tiles tilesNow() const;
    void showTiles(const Tiles& tiles);
    void addNote();

    SendViewModel* m_viewModel;
    TransactionCommittedActions m_actions;
    bool m_isLoading = false;
    QHBoxLayout* m_tileRow = nullptr;
    TransactionCommittedScreenActionButton* m_saveContact = nullptr;
    TransactionCommittedScreenActionButton* m_addNote = nullptr;
    reactive::Disposer m_tilesReaction;
    reactive::Disposer m_noteWait;

protected:
    void changeEvent(QEvent* event) override;
};

} // namespace qv::newui
