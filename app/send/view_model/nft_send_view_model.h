#pragma once
// The sending of one NFT from a Solana wallet: builds the transfer, holds it while the user confirms,
// broadcasts it, and turns the Solana engine's refusals into the user's texts. The page runs one press of
// its send button between markSendStarted and markSendSettled and ignores presses in between.

#include "app_core/app_store.h"
#include "core/pending_transaction.h"
#include "forms/execution_state.h"
#include "send/contacts/contact_list_view_model.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>

#include <memory>

namespace qv {

// What the transfer needs of the wallet's NFT record.
struct NftToSend {
    QString mintAddress;
    QString name;
};

class NFTSendViewModel {
public:
    NFTSendViewModel(std::shared_ptr<AppStore> appStore,
                     std::shared_ptr<ContactListViewModel> contactListViewModel);
    ~NFTSendViewModel();
    NFTSendViewModel(const NFTSendViewModel&) = delete;
    NFTSendViewModel& operator=(const NFTSendViewModel&) = delete;

    reactive::Observable<ExecutionState> state;
    reactive::Observable<std::shared_ptr<PendingTransaction>> pendingTransaction;

    bool isSendInProgress() const { return m_sendInProgress; }
    void markSendStarted() { m_sendInProgress = true; }
    void markSendSettled() { m_sendInProgress = false; }

    bool shouldRequireTOTP2FAFor(const QString& address) const;

    // Neither throws: every failure ends in FailureState with the user's text.
    QCoro::Task<void> createTransaction(NftToSend nft, QString address);
    QCoro::Task<void> commitTransaction();
    void reset();

    QString toString() const;

private:
    std::shared_ptr<AppStore> m_appStore;
    std::shared_ptr<ContactListViewModel> m_contacts;
    bool m_sendInProgress = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
