#pragma once
// The sheets that ask on which EVM network an EVM address is to be paid (its form is the same on every
// EVM chain), and the small control under the send page's address field that opens the second one.
// Both sheets list one row per network and close with the chain id of the row tapped.

#include "ui/classic/kit/recipient_network_item.h"

#include <QCoroTask>
#include <QList>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

namespace qv::newui {

// For a bare EVM address while the current wallet is not an EVM wallet: every chain an equal choice.
class EvmAddressDetectedSheet : public QWidget {
    Q_OBJECT
public:
    // `close` gets the chosen chain id, or none for the close cross.
    EvmAddressDetectedSheet(QList<RecipientNetworkItem> networks,
                            std::function<void(std::optional<qint64>)> close, QWidget* parent = nullptr);

    // Shows the sheet over the context's window; the chosen chain id, or none when it was closed in
    // another way (the cross, a tap outside, a drag down).
    static QCoro::Task<std::optional<qint64>> show(QWidget* context, QList<RecipientNetworkItem> networks);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
};

// From the send page of an EVM wallet: the current network apart from the other compatible ones. It
// cannot be dragged down nor closed by a tap outside.
class SelectRecipientNetworkSheet : public QWidget {
    Q_OBJECT
public:
    SelectRecipientNetworkSheet(qint64 currentChainId, QList<RecipientNetworkItem> networks,
                                std::function<void(std::optional<qint64>)> close, QWidget* parent = nullptr);

    // The first item on the current chain, and every other item in order.
    const std::optional<RecipientNetworkItem>& currentItem() const { return m_current; }
    const QList<RecipientNetworkItem>& compatibleItems() const { return m_compatible; }

    static QCoro::Task<std::optional<qint64>> show(QWidget* context, qint64 currentChainId,
                                                   QList<RecipientNetworkItem> networks);

private:
    void retranslate();
    std::optional<RecipientNetworkItem> m_current;
    QList<RecipientNetworkItem> m_compatible;

protected:
    void changeEvent(QEvent* event) override;
};

// "on <network>" with the network's symbol and a round mark holding a chevron; one button.
class RecipientNetworkSelector : public QPushButton {
    Q_OBJECT
public:
    RecipientNetworkSelector(const QString& networkName, const QString& symbolIconPath,
                             std::function<void()> onTap, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    QString m_networkName;
};

} // namespace qv::newui
