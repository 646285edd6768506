#pragma once
// The worker of one sender session, on its own thread: delivers the signed original (version 2
// through a random relay and the directory, polling every 2 s for the answer, or version 1 straight
// to the receiver when the URI has no version-2 parameters) and hands the checked proposal to the
// manager. It holds no keys and asks the manager nothing.

#include "wallets/bitcoin/payjoin/payjoin_worker_base.h"

#include "payjoin/sender.h"

#include <optional>

namespace qv::payjoin {

class PayjoinSenderWorker : public PayjoinWorkerBase {
    Q_OBJECT
public:
    PayjoinSenderWorker(QString senderJson, QString pj, QStringList relays);
    void start() override;

private:
    void runSenderV2();
    void pollV2();
    void runSenderV1();
    void finish(const std::string& proposal);
    bool expired();

    QString m_json;
    QString m_pj;
    std::optional<qvpayjoin::Sender> m_sender;
    std::optional<qvpayjoin::SenderPollContext> m_polling;
};

} // namespace qv::payjoin
