#pragma once
// The rows of the detail pages (transaction, fee bump, trade, order, invoice, payjoin session, unspent
// coin): immutable records that the view models build in display order and the pages render by kind.
// Rows carry no widget; a tap that needs the page (clipboard, notice bar) gets it as a context.

#include "buy/order_provider_adapter.h"
#include "core/crypto_currency.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv {

// What a row's tap may ask of the page that shows it.
class DetailRowContext {
public:
    virtual ~DetailRowContext() = default;
    virtual void copyToClipboard(const QString& text) = 0;
    virtual void showBar(const QString& text) = 0;
};

struct TransactionDetailsListItem {
    TransactionDetailsListItem(QString title, QString value, std::optional<QString> key = std::nullopt)
        : title(std::move(title)), value(std::move(value)), key(std::move(key)) {}
    virtual ~TransactionDetailsListItem() = default;

    QString title;
    QString value;
    std::optional<QString> key; // the row's identity key in the built page
};

using DetailRow = std::shared_ptr<const TransactionDetailsListItem>;
using DetailRows = std::vector<DetailRow>;

struct StandartListItem : TransactionDetailsListItem {
    using TransactionDetailsListItem::TransactionDetailsListItem;
};

// One or more addresses; not a plain row.
struct AddressListItem : TransactionDetailsListItem {
    using TransactionDetailsListItem::TransactionDetailsListItem;
};

// "current/needed"; both read back from the value once, 0 for a part that is no whole number, the same
// number for both when there is no "/".
struct ConfirmationsListItem : TransactionDetailsListItem {
    ConfirmationsListItem(QString title, QString value, std::optional<QString> key = std::nullopt);
    int current = 0;
    int needed = 0;
};

struct BlockExplorerListItem : TransactionDetailsListItem {
    BlockExplorerListItem(QString title, QString value, std::optional<QString> key,
                          std::function<void()> onTap)
        : TransactionDetailsListItem(std::move(title), std::move(value), std::move(key)),
          onTap(std::move(onTap)) {}
    std::function<void()> onTap;
};

// An editable note; the value is the current note.
struct TextFieldListItem : TransactionDetailsListItem {
    TextFieldListItem(QString title, QString value, std::function<void(const QString&)> onSubmit,
                      std::optional<QString> key = std::nullopt)
        : TransactionDetailsListItem(std::move(title), std::move(value), std::move(key)),
          onSubmit(std::move(onSubmit)) {}
    std::function<void(const QString&)> onSubmit;
};

struct StandardExpandableListItem : TransactionDetailsListItem {
    StandardExpandableListItem(QString title, QString value, QStringList expandableItems,
                               std::optional<QString> key = std::nullopt)
        : TransactionDetailsListItem(std::move(title), std::move(value), std::move(key)),
          expandableItems(std::move(expandableItems)) {}
    QStringList expandableItems;
};

// A value row over a picker of choices with an optional custom-rate slider (the fee bump's priority).
// Choices are addressed by position; each callback's text becomes the row's new value.
struct StandardPickerListItem : TransactionDetailsListItem {
    static constexpr const char* kKey = "standard_picker_list_item_transaction_priorities_key";

    StandardPickerListItem() : TransactionDetailsListItem(QString(), QString(), QString::fromLatin1(kKey)) {}

    int itemCount = 0;
    int selectedIdx = 0;      // -1: none
    int customItemIndex = -1; // the choice that carries the slider; -1: none
    double customValue = 0;   // the slider's start value
    std::optional<double> maxValue = std::nullopt;
    std::function<QString(int index, double sliderValue)> displayItem;
    std::function<QString(int index, double sliderValue)> onItemSelected;
    std::function<QString(double sliderValue)> onSliderChanged;
};

// An on/off row; the value is empty.
struct UnspentCoinsSwitchItem : TransactionDetailsListItem {
    UnspentCoinsSwitchItem(QString title, std::function<bool()> switchValue,
                           std::function<void(bool)> onSwitchValueChange,
                           std::optional<QString> key = std::nullopt)
        : TransactionDetailsListItem(std::move(title), QString(), std::move(key)),
          switchValue(std::move(switchValue)), onSwitchValueChange(std::move(onSwitchValueChange)) {}
    std::function<bool()> switchValue;
    std::function<void(bool)> onSwitchValueChange;
};

// The raw status, when there is one, drives the status mark; otherwise the value does.
struct DetailsListStatusItem : StandartListItem {
    DetailsListStatusItem(QString title, QString value, std::optional<QString> status = std::nullopt)
        : StandartListItem(std::move(title), std::move(value)), status(std::move(status)) {}
    std::optional<QString> status;
};

// A tracking link; the value is the link text.
struct TrackTradeListItem : StandartListItem {
    TrackTradeListItem(QString title, QString value, std::function<void()> onTap)
        : StandartListItem(std::move(title), std::move(value)), onTap(std::move(onTap)) {}
    std::function<void()> onTap;
};

// A warning with an empty caption.
struct TradeProviderUnsupportedItem : StandartListItem {
    explicit TradeProviderUnsupportedItem(QString value) : StandartListItem(QString(), std::move(value)) {}
};

using DetailCardTap = std::function<void(DetailRowContext&)>;

// The summary card of a trade, invoice or payjoin session; caption and value are empty.
struct TradeDetailsListCardItem : StandartListItem {
    TradeDetailsListCardItem(QString id, QString createdAt, QString pair, DetailCardTap onTap,
                             std::optional<QString> extraId = std::nullopt)
        : StandartListItem(QString(), QString()), id(std::move(id)), createdAt(std::move(createdAt)),
          pair(std::move(pair)), onTap(std::move(onTap)), extraId(std::move(extraId)) {}

    // "ID  <id>", the pair "FROM → TO" and, with an extra id, its label (destination tag for XRP, memo
    // for XLM, "Extra ID:" otherwise), two blanks and the value.
    static std::shared_ptr<TradeDetailsListCardItem>
    tradeDetails(const QString& id, const QString& createdAt, const CryptoCurrency& from,
                 const CryptoCurrency& to, const std::optional<QString>& extraId, DetailCardTap onTap);

    QString id;
    QString createdAt;
    QString pair;
    DetailCardTap onTap;
    std::optional<QString> extraId;
};

// The card of a gift-card order; caption and value are empty.
struct QovaPayDetailsListCardItem : StandartListItem {
    QovaPayDetailsListCardItem() : StandartListItem(QString(), QString()) {}
    QString id;
    QString createdAtText;
    QString amountText;
    QString quantityText;
    QString fromCurrency;
    QString toCurrency;
    DetailCardTap onTap;
    std::vector<OrderCard> cards;
};

// The tap of a card that copies a text and says so.
DetailCardTap copyWithNotice(QString text);

} // namespace qv
