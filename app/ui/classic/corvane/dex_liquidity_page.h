#pragma once
// "Easy LP": KVN, BNB or both into the KVN/WBNB pair through the product's zap, with the other amount
// following the pool ratio and the largest amounts offered, and a share of the wallet's LP taken out
// again; each step (an approval, a reset, the operation) is one reviewed transaction of the DEX page's
// flow.

#include "ui/classic/corvane/dex_page_base.h"

#include "corvane/dex_liquidity.h"

#include <optional>

class QLineEdit;

namespace qv {

class DexLiquidityPage : public DexPageBase {
    Q_OBJECT
public:
    static QString modeKey(const QString& mode) { return QStringLiteral("dex_lp_mode_") + mode.toLower(); }
    static QString kvnKey() { return QStringLiteral("dex_lp_kvn"); }
    static QString bnbKey() { return QStringLiteral("dex_lp_bnb"); }
    static QString slippageKey() { return QStringLiteral("dex_lp_slippage"); }
    static QString addKey() { return QStringLiteral("dex_lp_add"); }
    static QString positionKey() { return QStringLiteral("dex_lp_position"); }
    static QString lpKey() { return QStringLiteral("dex_lp_balance"); }
    static QString ownedKey() { return QStringLiteral("dex_lp_owned"); }
    static QString netKey() { return QStringLiteral("dex_lp_net"); }
    static QString withdrawKey() { return QStringLiteral("dex_lp_withdraw"); }
    static QString shareKey(int percent) {
        return QStringLiteral("dex_lp_share_") + QString::number(percent);
    }
    static QString removeKey() { return QStringLiteral("dex_lp_remove"); }

    DexLiquidityPage(std::shared_ptr<DexOperationState> state, std::shared_ptr<DexLiquidityClient> liquidity,
                     QWidget* parent = nullptr);

    QString mode() const { return m_mode.get(); }
    bool kvnEdited() const { return m_kvnEdited; }
    std::optional<DexLpPosition> position() const { return m_position.get(); }

    QCoro::Task<void> load();
    // "BNB", "KVN" or "Both"; then the ratio from the side entered last.
    void setMode(const QString& mode);
    // Fills the other field from the pool ratio in mode "Both"; clears it when that fails.
    void ratio(bool kvnSide);

protected:
    void body(const CorvaneThemeData& theme, QVBoxLayout* column) override;

private:
    QCoro::Task<void> add();
    QCoro::Task<void> remove();
    QCoro::Task<void> maxAmount(bool kvnSide);
    void setField(bool kvn, const QString& text);

    std::shared_ptr<DexLiquidityClient> m_liquidity;
    reactive::Observable<QString> m_mode{QStringLiteral("BNB")};
    reactive::Observable<std::optional<DexLpPosition>> m_position{std::nullopt};
    bool m_kvnEdited = false;
    bool m_filling = false;
    // Kept outside the fields so that a theme rebuild shows them again.
    QString m_kvnText;
    QString m_bnbText;
    QString m_slippageText = QStringLiteral("1");
    QString m_withdrawText = QStringLiteral("100");
    QPointer<QLineEdit> m_kvn;
    QPointer<QLineEdit> m_bnb;
    QPointer<QLineEdit> m_withdraw;
};

} // namespace qv
