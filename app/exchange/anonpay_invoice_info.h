#pragma once
// A payment or donation link issued through the anonymous-payment service (box "AnonpayInvoiceInfo",
// type 10). The history shows one row per invoice of the current wallet.

#include <boxstore/codec.h>

#include <QDateTime>
#include <QString>

#include <optional>

namespace qv {

struct AnonpayInvoiceInfo {
    static constexpr std::uint32_t typeId = 10;
    static constexpr const char* boxName = "AnonpayInvoiceInfo";

    QString invoiceId;                // 0
    QString status;                   // 1
    std::optional<double> fiatAmount; // 2
    std::optional<QString> fiatEquiv; // 3: the fiat currency's code
    std::optional<double> amountTo;   // 4: in the received coin
    QString coinTo;                   // 5: the received coin's full name
    QString address;                  // 6
    QString legacyText7;              // 7, 8 and 10: kept and written back, read by nothing
    QString legacyText8;
    QString clearnetStatusUrl; // 9
    QString legacyText10;
    QDateTime createdAt; // 11
    QString walletId;    // 12
    QString provider;    // 13

    // The row's key text.
    QString listKey() const {
        return QStringLiteral("anonpay_invoice_transaction_list_item_") + invoiceId + QStringLiteral("_key");
    }
};

// Every field but 2, 3 and 4 is required; a missing one or one of another kind fails the read.
class AnonpayInvoiceInfoAdapter : public qvbox::Adapter<AnonpayInvoiceInfo> {
public:
    std::uint32_t typeId() const override { return AnonpayInvoiceInfo::typeId; }
    AnonpayInvoiceInfo read(qvbox::BinaryReader& reader) const override;
    void write(qvbox::BinaryWriter& writer, const AnonpayInvoiceInfo& record) const override;
};

} // namespace qv
