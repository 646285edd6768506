#pragma once
// The sheet of one asset of the home tab's list: its icon, name, ticker and chain, its available amount
// in coins and in fiat, and round Send, Swap, Bridge and Receive buttons that open those flows for the
// asset in a sheet on top. It shows what the asset row handed over and does not follow later changes.

#include "core/crypto_currency.h"
#include "core/wallet_base.h"

#include <QWidget>

#include <memory>

namespace qv::newui {

class HomeActions;

struct AssetDetails {
    QString title;
    CryptoCurrency::Ptr currency;
    QString chainTitle;
    QString cryptoAmount;
    QString currencyTitle;
    QString fiatAmount;
    QString iconPath;
    QString chainIconPath;
    std::shared_ptr<WalletBase> wallet;
    bool swapEnabled = false;
    bool bridgeEnabled = false;
};

class AssetDetailsModal : public QWidget {
    Q_OBJECT
public:
    AssetDetailsModal(AssetDetails details, std::shared_ptr<HomeActions> actions, std::function<void()> close,
                      QWidget* parent = nullptr);

    const AssetDetails& details() const { return m_details; }
    // The action buttons' labels in their order.
    QStringList buttonLabels() const;

private:
    AssetDetails m_details;
    std::shared_ptr<HomeActions> m_actions;
};

// Opens the asset's sheet over `context`.
void openAssetDetails(QWidget* context, AssetDetails details, std::shared_ptr<HomeActions> actions);

} // namespace qv::newui
