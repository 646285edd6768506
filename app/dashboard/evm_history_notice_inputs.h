#pragma once
// What the history list hands the EVM history notice, which another module builds by the registered
// type `evmHistoryNoticeType()`: the wallet's history status with the list's facts, and the two actions.

#include "core/wallet_enums.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace qv {

struct EvmHistoryNoticeInputs {
    EvmHistoryStatus status = EvmHistoryStatus::idle;
    bool hasEntries = false;
    bool hasMore = false;
    std::optional<QUrl> explorerPage;

    bool operator==(const EvmHistoryNoticeInputs&) const = default;
};

struct EvmHistoryNoticeArguments {
    EvmHistoryNoticeInputs inputs;
    QString languageCode; // the settings' language: "ru" shows the Russian texts
    std::function<void()> retry;
    std::function<void()> openExplorer; // none when the wallet's chain has no explorer page
};

inline QString evmHistoryNoticeType() {
    return QStringLiteral("EvmHistoryNotice");
}

} // namespace qv
