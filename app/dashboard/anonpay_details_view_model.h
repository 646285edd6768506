#pragma once
// The details of one anonymous-payment invoice; while the page is open its payment status is asked of
// the service every 20 seconds and kept in memory only.

#include "dashboard/detail_links.h"
#include "dashboard/detail_refresh_timer.h"
#include "dashboard/detail_rows.h"
#include "exchange/anonpay_api.h"
#include "exchange/anonpay_invoice_info.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>

#include <memory>

namespace qv {

struct AnonpayDetailsOptions {
    UrlOpener openUrl;
    reactive::Scheduler* scheduler = nullptr; // none: the thread's default one
    QString languageCode = QStringLiteral("en");
};

class AnonpayDetailsViewModel {
public:
    using Options = AnonpayDetailsOptions;

    // Builds the rows, asks for the status at once and then every 20 seconds.
    AnonpayDetailsViewModel(std::shared_ptr<const AnonPayApi> client, AnonpayInvoiceInfo invoice,
                            Options options = {});
    ~AnonpayDetailsViewModel();
    AnonpayDetailsViewModel(const AnonpayDetailsViewModel&) = delete;
    AnonpayDetailsViewModel& operator=(const AnonpayDetailsViewModel&) = delete;

    const AnonpayInvoiceInfo& invoiceInfo() const { return m_invoice; }
    reactive::Observable<DetailRows> items;

    // A failure is logged and leaves the rows as they were.
    QCoro::Task<void> updateInvoiceDetail();
    bool timerActive() const { return m_timer && m_timer->isActive(); }
    void cancel();

private:
    void updateItems();

    std::shared_ptr<const AnonPayApi> m_client;
    AnonpayInvoiceInfo m_invoice;
    Options m_options;
    std::unique_ptr<DetailRefreshTimer> m_timer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
