#pragma once
// The currencies the user chose lately, for the asset picker's Recents line: from the executed swaps or
// the stored orders, newest first, each currency once, only those the picker offers, at most six.

#include "dashboard/currency_picker_rules.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

namespace qvbox {
class Box;
}

namespace qv {

class PickerRecentsLoader {
public:
    static constexpr std::size_t kMaxRecents = 6;

    // `orders` is the box "Orders"; it is read only for that source.
    explicit PickerRecentsLoader(std::shared_ptr<qvbox::Box> orders);

    // A failed read of the trades or an unreadable box fails the load.
    QCoro::Task<std::vector<CryptoCurrency::Ptr>> load(RecentsSource source,
                                                       std::vector<CryptoCurrency::Ptr> offered) const;
    std::vector<CryptoCurrency::Ptr> loadNow(RecentsSource source,
                                             const std::vector<CryptoCurrency::Ptr>& offered) const;

private:
    std::vector<CryptoCurrency::Ptr> fromTrades(const std::vector<CryptoCurrency::Ptr>& offered) const;
    std::vector<CryptoCurrency::Ptr> fromOrders(const std::vector<CryptoCurrency::Ptr>& offered) const;

    std::shared_ptr<qvbox::Box> m_orders;
};

} // namespace qv
