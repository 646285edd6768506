#pragma once
// The worker of one receiver session, on its own thread: polls the directory through a random relay
// every 2 s until a sender's original arrives, has the library check it with the manager's answers,
// contributes one of the wallet's coins, has the manager sign and posts the proposal. It holds no
// wallet data and signs nothing.

#include "wallets/bitcoin/payjoin/payjoin_messages.h"
#include "wallets/bitcoin/payjoin/payjoin_worker_base.h"

#include "payjoin/receiver.h"

#include <optional>

namespace qv::payjoin {

class PayjoinReceiverWorker : public PayjoinWorkerBase {
    Q_OBJECT
public:
    PayjoinReceiverWorker(QString receiverJson, QStringList relays);
    void start() override;

private:
    void receiveUncheckedProposal();
    void processPayjoinProposal();
    void checkOwnedInputs(std::size_t i, std::function<void()> then);
    void checkReceiverOutputs(std::size_t i, std::function<void()> then);
    void contribute(const QVariantList& candidates);
    void sendFinalProposal();
    static qvpayjoin::InputPair inputPairFromUtxo(const CandidateInput& utxo);

    QString m_json;
    std::optional<qvpayjoin::Receiver> m_receiver;
    std::optional<qvpayjoin::Proposal> m_proposal;
    std::vector<bool> m_owned;
    std::vector<bool> m_receiverOutputs;
};

} // namespace qv::payjoin
