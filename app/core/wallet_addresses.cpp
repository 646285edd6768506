#include "wallet_addresses.h"

namespace qv {

QCoro::Task<std::shared_ptr<PaymentURI>> WalletAddresses::getPaymentRequestUri(QString amount) {
    co_return getPaymentUri(amount);
}

} // namespace qv
