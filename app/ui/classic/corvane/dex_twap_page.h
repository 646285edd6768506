#pragma once
// TWAP schedules of one market and side: a quote reviewed (its approval sent first), one signature saved
// before it is submitted so that a lost answer never loses it, the wallet's schedules in four groups with
// their cancellation and gas budget, and the keeper's execution-gas balance with top-ups (the hash saved
// before the broadcast), allocations, refunds and the refund history. A saved schedule, gas payment or
// gas request stays on the page until it is resolved.

#include "ui/classic/corvane/dex_page_base.h"

#include "corvane/dex_twap_client.h"

#include <QJsonObject>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;

namespace qv {

struct DexTwapPageArguments {
    std::shared_ptr<DexTwapClient> client;
    bool buy = true;
    // Opens the wrap page; none hides nothing, the button then does nothing but drop the quote.
    std::function<void()> openWrap;
    // The wall clock in unix seconds; none: the system clock.
    std::function<qint64()> unixNow;
};

class DexTwapPage : public DexPageBase {
    Q_OBJECT
public:
    static QString savedKey() { return QStringLiteral("dex_twap_saved"); }
    static QString retryKey() { return QStringLiteral("dex_twap_retry"); }
    static QString cancelSavedKey() { return QStringLiteral("dex_twap_cancel_saved"); }
    static QString amountKey() { return QStringLiteral("dex_twap_amount"); }
    static QString hoursKey() { return QStringLiteral("dex_twap_hours"); }
    static QString toleranceKey() { return QStringLiteral("dex_twap_tolerance"); }
    static QString reviewKey() { return QStringLiteral("dex_twap_review"); }
    static QString wrapKey() { return QStringLiteral("dex_twap_wrap"); }
    static QString noSignKey() { return QStringLiteral("dex_twap_no_sign"); }
    static QString quoteKey() { return QStringLiteral("dex_twap_quote"); }
    static QString partsKey() { return QStringLiteral("dex_twap_parts"); }
    static QString expectedKey() { return QStringLiteral("dex_twap_expected"); }
    static QString minimumKey() { return QStringLiteral("dex_twap_minimum"); }
    static QString feeKey() { return QStringLiteral("dex_twap_fee"); }
    static QString gasBudgetKey() { return QStringLiteral("dex_twap_gas_budget"); }
    static QString fundQuoteKey() { return QStringLiteral("dex_twap_fund_quote"); }
    static QString signKey() { return QStringLiteral("dex_twap_sign"); }
    static QString schedulesKey() { return QStringLiteral("dex_twap_schedules"); }
    static QString freeKey() { return QStringLiteral("dex_twap_free"); }
    static QString reservedKey() { return QStringLiteral("dex_twap_reserved"); }
    static QString checkGasKey() { return QStringLiteral("dex_twap_check_gas"); }
    static QString viewPaymentKey() { return QStringLiteral("dex_twap_view_payment"); }
    static QString topUpKey() { return QStringLiteral("dex_twap_topup"); }
    static QString topUpGasKey() { return QStringLiteral("dex_twap_topup_gas"); }
    static QString returnKey() { return QStringLiteral("dex_twap_return"); }
    static QString checkRequestKey() { return QStringLiteral("dex_twap_check_request"); }
    static QString refundsKey() { return QStringLiteral("dex_twap_refunds"); }
    // The buttons of a schedule's row, by its hash.
    static QString rowCancelKey(const QString& hash) { return QStringLiteral("dex_twap_row_cancel_") + hash; }
    static QString rowBudgetKey(const QString& hash) { return QStringLiteral("dex_twap_row_budget_") + hash; }

    DexTwapPage(std::shared_ptr<DexOperationState> state, DexTwapPageArguments arguments,
                QWidget* parent = nullptr);

    // What "Wrap / Unwrap BNB" opens, once the page exists to open it from.
    void setOpenWrap(std::function<void()> open) { m_openWrap = std::move(open); }

    bool sell() const { return !m_buy; }
    QString input() const;
    QString output() const;
    QString orderKey() const;
    QString gasKey() const;
    QString authKey() const;

    const QList<TwapRow>& schedules() const { return m_schedules; }
    const std::optional<TwapPreview>& preview() const { return m_preview; }
    const std::optional<QJsonObject>& gasAccount() const { return m_gasAccount; }
    const std::optional<QJsonObject>& savedPlan() const { return m_savedPlan; }
    const std::optional<QJsonObject>& savedGasRequest() const { return m_savedGasRequest; }
    const std::optional<QString>& gasPaymentHash() const { return m_gasPaymentHash; }

    // The page's steps as its controls run them inside the state's `work`.
    QCoro::Task<void> load();
    QCoro::Task<void> review();
    QCoro::Task<void> place();
    QCoro::Task<void> retryPlan();
    QCoro::Task<void> cancelSaved();
    QCoro::Task<void> cancelRow(TwapRow row);
    QCoro::Task<void> topupPlan(TwapRow row);
    QCoro::Task<void> fundQuote();
    QCoro::Task<void> fund(BigInt amount);
    QCoro::Task<void> checkGas();
    QCoro::Task<void> gasAuthorization(BigInt amount, std::optional<QString> planHash = std::nullopt);
    QCoro::Task<void> retryGasAuth();
    QCoro::Task<void> returnUnused();
    QCoro::Task<void> maxAmount();
    QCoro::Task<void> maxGas();
    // Any change of the amount, hours or tolerance: the quote no longer belongs to the inputs.
    void edit();

protected:
    void body(const CorvaneThemeData& theme, QVBoxLayout* column) override;

private:
    qint64 now() const;
    bool shown() const;
    // Plain members changed: the bound widgets follow.
    void changed();
    void showSchedules(const CorvaneThemeData& theme);
    QWidget* scheduleRow(const TwapRow& row, const CorvaneThemeData& theme);
    QString statusText(const QString& status) const;
    // Puts the list's controls between `before` and `after` in the Tab order, as they are laid out.
    static void chainTabs(QWidget* list, QWidget* before, QWidget* after);
    QString signingBody(const TwapPreview& quote, const DexJson& plan) const;

    std::shared_ptr<DexTwapClient> m_client;
    bool m_buy = true;
    std::function<void()> m_openWrap;
    std::function<qint64()> m_unixNow;
    std::shared_ptr<DexGroupStorage> m_groups = std::make_shared<DexGroupStorage>();

    QString m_amountText;
    QString m_hoursText = QStringLiteral("24");
    QString m_toleranceText = QStringLiteral("3");
    QString m_topUpText = QStringLiteral("0.001");
    QList<TwapRow> m_schedules;
    std::optional<TwapPreview> m_preview;
    std::optional<QJsonObject> m_gasAccount;
    std::optional<QJsonObject> m_savedPlan;
    std::optional<QJsonObject> m_savedGasRequest;
    std::optional<QString> m_gasPaymentHash;

    int m_changes = 0;
    reactive::Observable<int> m_version{0};
    QPointer<QLineEdit> m_amount;
    QPointer<QLineEdit> m_topUp;
    QPointer<QWidget> m_scheduleList;
    QPointer<QWidget> m_refundList;
    // The controls the rebuilt lists sit between in the Tab order.
    QPointer<QWidget> m_beforeSchedules;
    QPointer<QWidget> m_afterSchedules;
    QPointer<QWidget> m_beforeRefunds;
};

} // namespace qv
