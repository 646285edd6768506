#include "exchange/anonpay_invoice_info.h"

#include "core/box_fields.h"

#include <QTimeZone>

namespace qv {

using namespace boxfields;

namespace {

constexpr const char* kRecord = "AnonpayInvoiceInfo";

std::optional<double> optionalReal(const qvbox::Fields& fields, std::uint8_t number) {
    const qvbox::Value* value = find(fields, number);
    if (!value)
        return std::nullopt;
    return value->toDouble(); // another kind is damage: TypeMismatch
}

qvbox::Value real(const std::optional<double>& value) {
    return value ? qvbox::Value(*value) : qvbox::Value();
}

} // namespace

AnonpayInvoiceInfo AnonpayInvoiceInfoAdapter::read(qvbox::BinaryReader& reader) const {
    const qvbox::Fields f = qvbox::readFields(reader);
    AnonpayInvoiceInfo r;
    r.invoiceId = requiredText(f, 0, kRecord, "invoiceId");
    r.status = requiredText(f, 1, kRecord, "status");
    r.fiatAmount = optionalReal(f, 2);
    r.fiatEquiv = optionalText(f, 3);
    r.amountTo = optionalReal(f, 4);
    r.coinTo = requiredText(f, 5, kRecord, "coinTo");
    r.address = requiredText(f, 6, kRecord, "address");
    r.legacyText7 = requiredText(f, 7, kRecord, "field 7");
    r.legacyText8 = requiredText(f, 8, kRecord, "field 8");
    r.clearnetStatusUrl = requiredText(f, 9, kRecord, "clearnetStatusUrl");
    r.legacyText10 = requiredText(f, 10, kRecord, "field 10");
    r.createdAt = QDateTime::fromMSecsSinceEpoch(
                      required(f, 11, kRecord, "createdAt").toDateTime().msSinceEpoch, QTimeZone::utc())
                      .toLocalTime();
    r.walletId = requiredText(f, 12, kRecord, "walletId");
    r.provider = requiredText(f, 13, kRecord, "provider");
    return r;
}

void AnonpayInvoiceInfoAdapter::write(qvbox::BinaryWriter& writer, const AnonpayInvoiceInfo& r) const {
    qvbox::writeFields(writer, {{0, text(r.invoiceId)},
                                {1, text(r.status)},
                                {2, real(r.fiatAmount)},
                                {3, text(r.fiatEquiv)},
                                {4, real(r.amountTo)},
                                {5, text(r.coinTo)},
                                {6, text(r.address)},
                                {7, text(r.legacyText7)},
                                {8, text(r.legacyText8)},
                                {9, text(r.clearnetStatusUrl)},
                                {10, text(r.legacyText10)},
                                {11, dateTime(r.createdAt)},
                                {12, text(r.walletId)},
                                {13, text(r.provider)}});
}

} // namespace qv
