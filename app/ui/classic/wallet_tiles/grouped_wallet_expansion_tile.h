#pragma once
// One tile of the wallet list and of the wallet-group pages: a title row (leading element, title,
// trailing element or expand arrow) over the rows of the wallets it holds, shown while expanded.

#include "lifecycle/wallet_list_view_model.h"

#include <QFrame>

#include <functional>
#include <optional>
#include <vector>

class QToolButton;
class QVBoxLayout;

namespace qv {

class GroupedWalletExpansionTile : public QFrame {
    Q_OBJECT
public:
    struct Options {
        bool isSelected = false;
        QWidget* leadingWidget = nullptr;
        QString title = {};
        std::optional<QString> tileKey = std::nullopt;
        // No horizontal inner padding for the current wallet's own tile.
        bool isCurrentlySelectedWallet = false;
        std::function<void()> onTitleTapped = {};
        QWidget* trailingWidget = nullptr;
        std::vector<WalletListItem> childWallets = {};
        std::function<void(const WalletListItem&)> onChildItemTapped = {};
        std::function<QWidget*(const WalletListItem&)> childTrailingWidget = {};
        std::function<void(bool)> onExpansionChanged = {};
        bool shouldShowCurrentWalletPointer = false;
    };

    // Object names of the parts a user taps.
    static QString titleName() { return QStringLiteral("grouped_wallet_tile_title"); }
    static QString arrowName() { return QStringLiteral("grouped_wallet_tile_expand_arrow"); }
    static QString pointerName() { return QStringLiteral("current_wallet_pointer"); }

    explicit GroupedWalletExpansionTile(Options options, QWidget* parent = nullptr);

    bool isSelected() const { return m_options.isSelected; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QString title() const { return m_options.title; }
    // The row of a child, found by the child's name; none when there is no such child.
    QWidget* childRow(const QString& name) const;

private:
    QWidget* buildChildRow(const WalletListItem& item);

    Options m_options;
    bool m_expanded = false;
    QWidget* m_children = nullptr;
    QToolButton* m_arrow = nullptr;
};

} // namespace qv
