#pragma once
// Range sell: an amount of KVN split into 2 to 20 limit sells of the WBNB market between two net prices.
// The batch is saved after the review and authorisation and before the first signature, and again after
// every signature and acceptance, so an interrupted delivery resumes with the same orders and signatures
// and is stopped level by level (unsigned levels at once, signed ones cancelled on chain one per press).
// The page also lists the wallet's open KVN/WBNB sells with an on-chain cancel each, and leads to the
// legacy range positions.

#include "ui/classic/corvane/dex_page_base.h"

#include "corvane/dex_client.h"
#include "corvane/dex_range_orders.h"

#include "core/big_int.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qvprefs {
class Preferences;
}

namespace qv {

struct DexRangeOrdersPageArguments {
    // The store of the ".salt" counter shared with the limit orders (the state's own store).
    std::shared_ptr<qvprefs::Preferences> preferences;
    // Unix time in milliseconds: the salt's lower bound.
    std::function<qint64()> clock;
    // Opens the legacy range positions page and ends when it is closed.
    std::function<QCoro::Task<void>(QWidget* context)> openLegacy;
};

class DexRangeOrdersPage : public DexPageBase {
    Q_OBJECT
public:
    static QString balanceKey() { return QStringLiteral("range_balance"); }
    static QString unavailableKey() { return QStringLiteral("range_unavailable"); }
    static QString softwareKey() { return QStringLiteral("range_software"); }
    static QString totalKey() { return QStringLiteral("range_total"); }
    static QString levelsKey() { return QStringLiteral("range_levels"); }
    static QString lowerKey() { return QStringLiteral("range_lower"); }
    static QString upperKey() { return QStringLiteral("range_upper"); }
    static QString suggestKey() { return QStringLiteral("range_suggest"); }
    static QString daysKey() { return QStringLiteral("range_days"); }
    static QString reviewKey() { return QStringLiteral("range_review"); }
    static QString statusKey() { return QStringLiteral("range_status"); }
    static QString savedKey() { return QStringLiteral("range_saved"); }
    static QString acceptedKey() { return QStringLiteral("range_accepted"); }
    static QString resumeKey() { return QStringLiteral("range_resume"); }
    static QString stopKey() { return QStringLiteral("range_stop"); }
    static QString emptyKey() { return QStringLiteral("range_no_sells"); }
    // "range_sell_0", ... in the list's order.
    static QString sellKey(int index) { return QStringLiteral("range_sell_") + QString::number(index); }
    static QString cancelKey(int index) { return QStringLiteral("range_cancel_") + QString::number(index); }
    static QString legacyKey() { return QStringLiteral("range_legacy"); }

    DexRangeOrdersPage(std::shared_ptr<DexOperationState> state, DexRangeOrdersPageArguments arguments,
                       QWidget* parent = nullptr);
    ~DexRangeOrdersPage() override;

    bool available() const { return m_available.get(); }
    std::optional<BigInt> kvnBalance() const { return m_kvnBalance.get(); }
    QJsonArray openSells() const { return m_openSells.get(); }
    const std::optional<RangeOrderBatch>& batch() const { return m_batch; }
    // The status line of a finished delivery.
    std::optional<QString> status() const { return m_status.get(); }
    QString batchKey() const;
    QString total() const { return m_total; }
    QString levels() const { return m_levels; }
    QString lower() const { return m_lower; }
    QString upper() const { return m_upper; }
    int days() const { return m_days.get(); }
    void setInputs(QString total, QString levels, QString lower, QString upper, int days = 30);

    // The steps; the buttons run each inside the state's `work`.
    QCoro::Task<void> load();
    QCoro::Task<void> reconcile();
    // (execution fee in basis points, market minimum in wei)
    QCoro::Task<std::pair<int, BigInt>> market();
    QCoro::Task<void> checkFunds(RangeOrderBatch batch);
    QCoro::Task<bool> approve(RangeOrderBatch batch);
    QCoro::Task<void> create();
    QCoro::Task<void> deliver();
    QCoro::Task<void> resume();
    QCoro::Task<void> stop();
    QCoro::Task<void> cancelRow(QJsonObject entry);
    QCoro::Task<void> suggest();
    QCoro::Task<void> legacy();

protected:
    void body(const CorvaneThemeData& theme, QVBoxLayout* column) override;

private:
    DexClient dex() const;
    DexRangeOrdersClient ranges() const { return DexRangeOrdersClient(dex()); }
    QCoro::Task<void> saveBatch();
    QCoro::Task<unsigned long long> minSalt(QString blockNumber);
    // The batch changed in place: what shows it follows.
    void batchChanged();
    void showFields();
    // Runs a step as the page's one action, clearing the status line first.
    std::function<QCoro::Task<void>()> step(std::function<QCoro::Task<void>(DexRangeOrdersPage&)> what);

    DexRangeOrdersPageArguments m_arguments;
    QString m_total;
    QString m_levels = QStringLiteral("5");
    QString m_lower;
    QString m_upper;
    reactive::Observable<int> m_days{30};
    reactive::Observable<bool> m_available{false};
    reactive::Observable<std::optional<BigInt>> m_kvnBalance{std::nullopt};
    reactive::Observable<QJsonArray> m_openSells{QJsonArray()};
    std::optional<RangeOrderBatch> m_batch;
    reactive::Observable<int> m_batchVersion{0};
    reactive::Observable<std::optional<QString>> m_status{std::nullopt};
    QPointer<QLineEdit> m_totalField, m_levelsField, m_lowerField, m_upperField;
    QPointer<QComboBox> m_daysBox;
};

} // namespace qv
