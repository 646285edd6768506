#pragma once
// The wallet-model types every proxy interface speaks in.

#include "core/big_int.h"
#include "core/crypto_currency.h"
#include "core/money.h"
#include "core/pending_transaction.h"
#include "core/transaction_info.h"
#include "core/transaction_priority.h"
#include "core/wallet_base.h"
#include "core/wallet_credentials.h"
#include "core/wallet_service.h"
#include "core/wallet_type.h"
#include "proxies/proxy_records.h"
#include "proxies/send_output.h"

#include <QCoroTask>

#include <boxstore/box.h>

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>
#include <vector>
