#pragma once
// The details of one payjoin session of a Bitcoin wallet, rebuilt whenever its record in the box
// "PayjoinSessions" changes.

#include "core/payjoin_session.h"
#include "core/transaction_info.h"
#include "core_services/store_box.h"
#include "dashboard/detail_links.h"
#include "dashboard/detail_rows.h"

#include <qvreactive/reactive.h>

#include <memory>

namespace qv {

struct PayjoinDetailsOptions {
    UrlOpener openUrl;
    bool testnet = false; // the wallet's network, for the explorer's path
    QString languageCode = QStringLiteral("en");
};

class PayjoinDetailsViewModel {
public:
    using Options = PayjoinDetailsOptions;

    // The session must be in the box; throws StateError otherwise.
    PayjoinDetailsViewModel(QString sessionId, std::shared_ptr<TransactionInfo> transactionInfo,
                            std::shared_ptr<qvbox::Box> sessions, Options options = {});

    const QString sessionId;
    const std::shared_ptr<TransactionInfo> transactionInfo;
    reactive::Observable<std::shared_ptr<const PayjoinSession>> payjoinSession;
    reactive::Observable<DetailRows> items;

    // Ends the box subscription (the page closes); also done by the destructor.
    void cancel() { m_listener = {}; }

    QString toString() const;

private:
    void reload();
    void updateItems();
    QString statusText() const;

    StoreBox m_box;
    Options m_options;
    reactive::Disposer m_listener;
};

} // namespace qv
