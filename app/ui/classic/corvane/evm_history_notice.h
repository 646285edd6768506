#pragma once
// The status notice the dashboard's history list shows above an EVM wallet's transactions: loading,
// partial or stale history, or a box for a disabled or unavailable one, with retry and block-explorer
// actions. It keeps no state: the list builds it again when its inputs change.

#include "dashboard/evm_history_notice_inputs.h"

#include <QWidget>

namespace qv {

class EvmHistoryNotice : public QWidget {
    Q_OBJECT
public:
    static QString loadingKey() { return QStringLiteral("evm_notice_loading"); }
    static QString linesKey() { return QStringLiteral("evm_notice_lines"); }
    static QString boxKey() { return QStringLiteral("evm_notice_box"); }
    static QString titleKey() { return QStringLiteral("evm_notice_title"); }
    static QString explanationKey() { return QStringLiteral("evm_notice_explanation"); }
    static QString retryKey() { return QStringLiteral("evm_notice_retry"); }
    static QString explorerKey() { return QStringLiteral("evm_notice_explorer"); }

    explicit EvmHistoryNotice(EvmHistoryNoticeArguments arguments, QWidget* parent = nullptr);

    // Whether the status shows anything at all.
    bool showsSomething() const { return m_shows; }

private:
    bool m_shows = false;
};

} // namespace qv
