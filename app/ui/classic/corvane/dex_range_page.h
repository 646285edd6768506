#pragma once
// "Legacy Range LP": the wallet's old concentrated-liquidity positions known on this device (imported NFT
// ids and the mint an earlier version left pending), each closed by the NFT approval and the withdrawal
// or with its automatic withdrawal switched off; ids that cannot be read stand in a history group. A
// pending mint whose receipt names no single NFT no longer hides the saved positions, and importing an id
// resolves it.

#include "ui/classic/corvane/dex_page_base.h"

#include "corvane/dex_range_client.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

class QLineEdit;

namespace qv {

class DexRangePage : public DexPageBase {
    Q_OBJECT
public:
    static QString nftIdKey() { return QStringLiteral("dex_range_nft_id"); }
    static QString importKey() { return QStringLiteral("dex_range_import"); }
    static QString recoverKey() { return QStringLiteral("dex_range_recover"); }
    static QString viewPendingKey() { return QStringLiteral("dex_range_view_pending"); }
    static QString pendingPanelKey() { return QStringLiteral("dex_range_pending_panel"); }
    static QString emptyKey() { return QStringLiteral("dex_range_empty"); }
    static QString historyKey() { return QStringLiteral("dex_range_history"); }
    static QString cardKey(const QString& id) { return QStringLiteral("dex_range_card_") + id; }
    static QString withdrawKey(const QString& id) { return QStringLiteral("dex_range_withdraw_") + id; }
    static QString cancelKey(const QString& id) { return QStringLiteral("dex_range_cancel_") + id; }

    explicit DexRangePage(std::shared_ptr<DexOperationState> state, QWidget* parent = nullptr);

    // The two preference keys under the state's storage prefix.
    QString positionsKey() const;
    QString pendingKey() const;

    const QList<RangePosition>& positions() const { return m_positions.get(); }
    const QStringList& unavailable() const { return m_unavailable.get(); }
    const std::optional<QJsonObject>& pendingRecord() const { return m_pendingRecord.get(); }
    const DexRangeClient& client() const { return *m_client; }

    QCoro::Task<void> load();
    // The first step of every load; the "Recover position" button runs it through the state's `work`.
    QCoro::Task<void> recoverMint();
    // Through the state's `work`, as its button runs it.
    QCoro::Task<void> importPosition();

protected:
    void body(const CorvaneThemeData& theme, QVBoxLayout* column) override;

private:
    QCoro::Task<void> import();
    QWidget* positionCard(const RangePosition& position, const CorvaneThemeData& theme);
    bool cardsEnabled() const;

    // Shared with running operations, so that a read outlives a page closed under it.
    std::shared_ptr<DexRangeClient> m_client;
    std::shared_ptr<DexGroupStorage> m_groups = std::make_shared<DexGroupStorage>();
    reactive::Observable<QJsonObject> m_records{QJsonObject()};
    reactive::Observable<std::optional<QJsonObject>> m_pendingRecord{std::nullopt};
    reactive::Observable<QList<RangePosition>> m_positions{QList<RangePosition>()};
    reactive::Observable<QStringList> m_unavailable{QStringList()};
    // Kept outside the field so that a theme rebuild shows it again.
    QString m_nftText;
    QPointer<QLineEdit> m_nftId;
};

// The saved records' keys in the order their cards stand: ids by their number, any other key after them.
QStringList rangeRecordOrder(const QJsonObject& records);

// The "Net KVN decrease" percentage of a record's "initial" amount against the current one: two places
// truncated, printed shortest with at least one decimal; none without a positive "initial".
std::optional<QString> rangeNetDecrease(const QJsonObject& record, const BigInt& kvnAmount);

} // namespace qv
