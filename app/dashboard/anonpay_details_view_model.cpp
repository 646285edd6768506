#include "dashboard/anonpay_details_view_model.h"

#include "core_services/print_v.h"
#include "core/number_text.h"

#include <QLocale>

namespace qv {

namespace {

// The received coin's code; the stored name itself when it is no full name of the currency table.
QString coinCode(const QString& fullName) {
    try {
        return CryptoCurrency::fromFullName(fullName)->name().toUpper();
    } catch (const std::exception&) {
        return fullName;
    }
}

} // namespace

AnonpayDetailsViewModel::AnonpayDetailsViewModel(std::shared_ptr<const AnonPayApi> client,
                                                 AnonpayInvoiceInfo invoice, Options options)
    : m_client(std::move(client)), m_invoice(std::move(invoice)), m_options(std::move(options)) {
    updateItems();
    m_timer =
        std::make_unique<DetailRefreshTimer>(m_options.scheduler, [this] { (void)updateInvoiceDetail(); });
    (void)updateInvoiceDetail();
}

AnonpayDetailsViewModel::~AnonpayDetailsViewModel() {
    *m_alive = false;
    cancel();
}

void AnonpayDetailsViewModel::cancel() {
    if (m_timer)
        m_timer->cancel();
}

QCoro::Task<void> AnonpayDetailsViewModel::updateInvoiceDetail() {
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<const AnonPayApi> client = m_client;
    const QString id = m_invoice.invoiceId;
    try {
        const AnonpayStatusResponse response = co_await client->paymentStatus(id);
        if (!*alive)
            co_return;
        m_invoice.status = response.status;
        updateItems();
    } catch (const std::exception& e) {
        printV(QStringLiteral("Invoice ") + id + QStringLiteral(" status failed: ") +
               QString::fromUtf8(e.what()));
    }
}

void AnonpayDetailsViewModel::updateItems() {
    const AnonpayInvoiceInfo& i = m_invoice;
    DetailRows rows;
    rows.push_back(std::make_shared<DetailsListStatusItem>(QStringLiteral("Status: "), i.status));
    const QString pair =
        i.fiatAmount ? shortestNumberText(*i.fiatAmount) + QLatin1Char(' ') + i.fiatEquiv.value_or(QString())
                     : (i.amountTo ? shortestNumberText(*i.amountTo) : QString()) + QLatin1Char(' ') +
                           coinCode(i.coinTo);
    rows.push_back(std::make_shared<TradeDetailsListCardItem>(
        i.invoiceId,
        QLocale(m_options.languageCode)
            .toString(i.createdAt.toLocalTime(), QStringLiteral("MMMM d, yyyy, HH:mm")),
        QStringLiteral("→ ") + pair, copyWithNotice(i.invoiceId)));
    rows.push_back(std::make_shared<StandartListItem>(QStringLiteral("Provider"), i.provider));
    // A stored link of another scheme is shown but never opened.
    const QString link = i.clearnetStatusUrl;
    const UrlOpener opener = m_options.openUrl;
    std::function<void()> onTap;
    if (QUrl(link).scheme() == QLatin1String("https"))
        onTap = [opener, link] { openHttpsLink(opener, link); };
    rows.push_back(std::make_shared<TrackTradeListItem>(QStringLiteral("Track"), link, std::move(onTap)));
    reactive::runInAction([&] { items.set(std::move(rows)); });
}

} // namespace qv
