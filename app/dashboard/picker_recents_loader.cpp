#include "dashboard/picker_recents_loader.h"

#include "buy/order.h"
#include "core/qova_exception.h"
#include "core_services/store_box.h"
#include "exchange/trade.h"

#include <algorithm>
#include <stdexcept>

namespace qv {

namespace {

std::vector<CryptoCurrency::Ptr> collect(const std::vector<CryptoCurrency::Ptr>& sequence,
                                         const std::vector<CryptoCurrency::Ptr>& offered) {
    const CurrencySet offer(offered.begin(), offered.end());
    CurrencySet taken;
    std::vector<CryptoCurrency::Ptr> out;
    for (const auto& c : sequence) {
        if (!c || offer.count(c) == 0 || !taken.insert(c).second)
            continue;
        out.push_back(c);
        if (out.size() == PickerRecentsLoader::kMaxRecents)
            break;
    }
    return out;
}

bool isExecuted(const TradeState& state) {
    static const TradeState* const executed[] = {&TradeState::complete(), &TradeState::completed(),
                                                 &TradeState::finished(), &TradeState::success(),
                                                 &TradeState::settled(),  &TradeState::traded()};
    return std::any_of(std::begin(executed), std::end(executed),
                       [&](const TradeState* s) { return *s == state; });
}

// A code that names no currency is skipped, not reported.
CryptoCurrency::Ptr tryResolve(const std::optional<QString>& code) {
    if (!code || code->isEmpty())
        return nullptr;
    try {
        return CryptoCurrency::fromString(*code);
    } catch (const DeserializeException&) {
        return nullptr;
    }
}

} // namespace

PickerRecentsLoader::PickerRecentsLoader(std::shared_ptr<qvbox::Box> orders) : m_orders(std::move(orders)) {}

QCoro::Task<std::vector<CryptoCurrency::Ptr>>
PickerRecentsLoader::load(RecentsSource source, std::vector<CryptoCurrency::Ptr> offered) const {
    co_return loadNow(source, offered);
}

std::vector<CryptoCurrency::Ptr>
PickerRecentsLoader::loadNow(RecentsSource source, const std::vector<CryptoCurrency::Ptr>& offered) const {
    switch (source) {
    case RecentsSource::none:
        return {};
    case RecentsSource::trades:
        return fromTrades(offered);
    case RecentsSource::orders:
        return fromOrders(offered);
    }
    return {};
}

std::vector<CryptoCurrency::Ptr>
PickerRecentsLoader::fromTrades(const std::vector<CryptoCurrency::Ptr>& offered) const {
    QList<Trade> trades = Trade::getAll();
    trades.erase(
        std::remove_if(trades.begin(), trades.end(), [](const Trade& t) { return !isExecuted(t.state()); }),
        trades.end());
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    std::stable_sort(trades.begin(), trades.end(), [&](const Trade& a, const Trade& b) {
        return a.createdAt.value_or(epoch) > b.createdAt.value_or(epoch);
    });
    std::vector<CryptoCurrency::Ptr> sequence;
    for (const Trade& t : trades) {
        sequence.push_back(t.from);
        sequence.push_back(t.to);
    }
    return collect(sequence, offered);
}

std::vector<CryptoCurrency::Ptr>
PickerRecentsLoader::fromOrders(const std::vector<CryptoCurrency::Ptr>& offered) const {
    if (!m_orders)
        throw std::runtime_error("The box Orders is not open");
    const StoreBox box(m_orders);
    if (!box.isOpen())
        throw std::runtime_error("The box Orders is not open");
    std::vector<Order> orders;
    for (const qvbox::Value& value : box.values()) {
        if (std::shared_ptr<Order> order = value.as<Order>())
            orders.push_back(*order);
    }
    std::stable_sort(orders.begin(), orders.end(),
                     [](const Order& a, const Order& b) { return a.createdAt > b.createdAt; });
    std::vector<CryptoCurrency::Ptr> sequence;
    for (const Order& o : orders) {
        sequence.push_back(tryResolve(o.sourceCurrency));
        sequence.push_back(tryResolve(o.destinationCurrency));
    }
    return collect(sequence, offered);
}

} // namespace qv
