#pragma once

#include "transaction_info.h"

#include <QCoroTask>
#include <qvreactive/observable_map.h>

#include <QString>

#include <memory>
#include <vector>

namespace qv {

// What an engine reports as history: an observable map from transaction id to transaction. Each
// engine keeps and persists it in its own encrypted file.
class TransactionHistoryBase {
public:
    virtual ~TransactionHistoryBase() = default;

    reactive::ObservableMap<QString, std::shared_ptr<TransactionInfo>> transactions;

    virtual void addOne(std::shared_ptr<TransactionInfo> transaction) = 0;
    virtual void addMany(const std::vector<std::shared_ptr<TransactionInfo>>& transactions) = 0;
    virtual QCoro::Task<void> save() = 0;
};

} // namespace qv
