#pragma once
// The element keys (and optional styles) of a backup page's two-button alert.

#include "ui/classic/kit/alerts.h"

#include <QString>

#include <optional>

namespace qv {

inline kit::TwoActionsOptions
backupAlertKeys(const QString& left, const QString& right,
                std::optional<kit::AlertButtonStyle> leftStyle = std::nullopt,
                std::optional<kit::AlertButtonStyle> rightStyle = std::nullopt) {
    kit::TwoActionsOptions options;
    options.alertLeftActionButtonKey = left;
    options.alertRightActionButtonKey = right;
    options.leftAlertButtonStyle = leftStyle;
    options.rightAlertButtonStyle = rightStyle;
    return options;
}

} // namespace qv
