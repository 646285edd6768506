#include "buy/buy_quote.h"

namespace qv {

const SupportedPairs& BuyProvider::pairs() const {
    static const SupportedPairs none;
    return none;
}

QCoro::Task<std::vector<PaymentMethod>> BuyProvider::getAvailablePaymentTypes(QString, CryptoCurrency::Ptr, bool) {
    co_return {};
}

QCoro::Task<std::optional<BuyProvider::Quotes>> BuyProvider::fetchQuote(CryptoCurrency::Ptr, const FiatCurrency*,
                                                                        double, bool, std::optional<PaymentType>,
                                                                        std::optional<QString>) {
    co_return std::nullopt;
}

QCoro::Task<> BuyProvider::launchProvider(QWidget*, QString, bool, std::shared_ptr<BuyQuote>, double) { co_return; }

} // namespace qv
