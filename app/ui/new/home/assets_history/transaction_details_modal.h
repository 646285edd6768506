#pragma once
// One wallet transaction in the newer interface: its asset, direction and state, the amount (a long
// press copies it), every detail row (a tap copies it), a note saved whenever its field loses the focus,
// the explorer link and, while the payment can still be replaced, the entry to the fee bump. Made only
// through the registry, for a transaction and whether the note field takes the focus at once.

#include "dashboard/transaction_details_view_model.h"

#include <qvreactive/reactive.h>

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace qv {
class ServiceRegistry;
}

namespace qv::newui {

class HomeActions;

class TransactionDetailsModal : public QWidget {
    Q_OBJECT
public:
    // `close` closes the sheet that shows it when it was not pushed as a page.
    TransactionDetailsModal(std::shared_ptr<TransactionDetailsViewModel> viewModel, bool focusNote,
                            std::shared_ptr<HomeActions> actions, QWidget* parent = nullptr);
    ~TransactionDetailsModal() override;

    TransactionDetailsViewModel& viewModel() const { return *m_viewModel; }
    QLineEdit* noteField() const { return m_note; }
    void setClose(std::function<void()> close) { m_close = std::move(close); }
    void closeModal();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildRows(QVBoxLayout* column);
    void buildActions();
    void saveNote();

    std::shared_ptr<TransactionDetailsViewModel> m_viewModel;
    bool m_focusNote;
    std::shared_ptr<HomeActions> m_actions;
    std::function<void()> m_close;
    QLineEdit* m_note = nullptr;
    QWidget* m_actionsList = nullptr;
    bool m_focusRequested = false;
    reactive::Disposer m_rbfReaction;
};

// Registers the modal's factory: a transaction and the focus flag.
void registerTransactionDetailsModal(ServiceRegistry& registry, std::shared_ptr<HomeActions> actions);

} // namespace qv::newui
