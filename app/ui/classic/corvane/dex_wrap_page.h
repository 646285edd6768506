#pragma once
// BNB ⇄ WBNB 1:1 through the WBNB contract: both balances of the wallet, an amount with the largest
// amounts offered (native BNB keeps a little for fees), and the wrap or unwrap sent through the DEX
// page's transaction flow.

#include "ui/classic/corvane/dex_page_base.h"

#include "core/big_int.h"

#include <optional>

class QLineEdit;

namespace qv {

class DexWrapPage : public DexPageBase {
    Q_OBJECT
public:
    static QString amountKey() { return QStringLiteral("dex_wrap_amount"); }
    static QString bnbKey() { return QStringLiteral("dex_wrap_bnb"); }
    static QString wbnbKey() { return QStringLiteral("dex_wrap_wbnb"); }
    static QString maxBnbKey() { return QStringLiteral("dex_wrap_max_bnb"); }
    static QString maxWbnbKey() { return QStringLiteral("dex_wrap_max_wbnb"); }
    static QString wrapKey() { return QStringLiteral("dex_wrap_wrap"); }
    static QString unwrapKey() { return QStringLiteral("dex_wrap_unwrap"); }

    explicit DexWrapPage(std::shared_ptr<DexOperationState> state, QWidget* parent = nullptr);

    std::optional<BigInt> bnbBalance() const { return m_bnbBalance.get(); }
    std::optional<BigInt> wbnbBalance() const { return m_wbnbBalance.get(); }
    QString amount() const { return m_amountText; }

    QCoro::Task<void> load();
    // Each as the page's one action, as its buttons run them.
    QCoro::Task<void> convert(bool unwrap);
    QCoro::Task<void> maxAmount(bool wbnb);

protected:
    void body(const CorvaneThemeData& theme, QVBoxLayout* column) override;

private:
    QCoro::Task<void> fill(bool wbnb);
    QCoro::Task<void> send(bool unwrap);

    reactive::Observable<std::optional<BigInt>> m_bnbBalance{std::nullopt};
    reactive::Observable<std::optional<BigInt>> m_wbnbBalance{std::nullopt};
    // Kept outside the field so that a theme rebuild shows it again.
    QString m_amountText;
    QPointer<QLineEdit> m_amount;
};

} // namespace qv
