#include "transaction_info.h"

#include "amount_text.h"

#include <stdexcept>

namespace qv {

namespace {
template <class T> const T& required(const std::optional<T>& field, const char* name) {
    if (!field)
        throw std::logic_error(std::string("TransactionInfo.") + name + " read before the engine set it");
    return *field;
}
} // namespace

const QString& TransactionInfo::id() const {
    return required(m_id, "id");
}

const QString& TransactionInfo::txHash() const {
    if (!m_txHash)
        m_txHash = id();
    return *m_txHash;
}

const Money& TransactionInfo::amount() const {
    return required(m_amount, "amount");
}
TransactionDirection TransactionInfo::direction() const {
    return required(m_direction, "direction");
}
bool TransactionInfo::isPending() const {
    return required(m_isPending, "isPending");
}
const QDateTime& TransactionInfo::date() const {
    return required(m_date, "date");
}

void TransactionInfo::changeFiatAmount(const QString& amount) {
    m_fiatAmount = formatAmount(amount);
}

} // namespace qv
