#pragma once
// How the classic detail pages show their view model's rows: one SectionStandardList whose rows each
// page renders by kind (the shared renderings are here), the editable note row and the on/off row.

#include "dashboard/detail_rows.h"
#include "ui/classic/kit/standard_list.h"

#include <QFrame>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;

namespace qv::kit {
class StandardSwitch;
}

namespace qv::details {

// One rendered row: what the list shows and what a tap on it does (none: nothing, or the card's own).
struct RenderedRow {
    kit::StandardListItem item;
    std::function<void(QWidget* context)> onTap = {};
};
using RowRenderer = std::function<RenderedRow(const DetailRow& row)>;

// The list of a detail page. Rows are rendered when set; a widget row takes the height it asks for.
class DetailRowsList : public kit::SectionStandardList {
    Q_OBJECT
public:
    explicit DetailRowsList(RowRenderer render, QWidget* parent = nullptr);

    void setRows(DetailRows rows);
    const DetailRows& rows() const;
    // The shown index of the detail row at `position`; invalid when there is none.
    QModelIndex shownIndexOf(int position) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct State;
    DetailRowsList(std::shared_ptr<State> state, QWidget* parent);
    void tapped(const QModelIndex& index);
    void watchRowWidgets();

    std::shared_ptr<State> m_state;
    bool m_relayoutQueued = false;
};

// Adapts a widget to what a row's tap may ask of the page.
class WidgetRowContext : public DetailRowContext {
public:
    explicit WidgetRowContext(QWidget* context) : m_context(context) {}
    void copyToClipboard(const QString& text) override;
    void showBar(const QString& text) override;

private:
    QWidget* m_context;
};

// The bar after copying the row with that caption: the caption and " copied to Clipboard".
QString transactionDetailsCopied(const QString& title);
// Puts the text on the clipboard and shows the bar over the context.
void copyWithBar(QWidget* context, const QString& text, const QString& barText);

// The shared renderings. Captions end in ":" unless `colon` is false; sizes 14 and 16.
kit::ListRow captionRow(const TransactionDetailsListItem& row, bool colon = true);
// Copies the value with the transaction_details_copied bar.
RenderedRow copyingRow(const TransactionDetailsListItem& row);
// The value in the primary colour; a tap runs the row's action.
RenderedRow explorerRow(const BlockExplorerListItem& row);
RenderedRow noteRow(const TextFieldListItem& row);
RenderedRow switchRow(const UnspentCoinsSwitchItem& row);
RenderedRow expandableRow(const StandardExpandableListItem& row);
RenderedRow pickerRow(const StandardPickerListItem& row);
RenderedRow statusRow(const DetailsListStatusItem& row, bool withRawStatus);
RenderedRow cardRow(const std::shared_ptr<const TradeDetailsListCardItem>& card, bool withExtraId);
// What a page shows for a kind it does not list.
RenderedRow emptyBox();

// The note row: caption over a multi-line field. "Done" (Return; Shift+Return adds a line) and losing
// the focus submit the text, except a text equal to the one submitted last.
class TextFieldListRow : public QFrame {
    Q_OBJECT
public:
    struct Config {
        QString title;
        QString initialValue;
        int titleFontSize = 14;
        int valueFontSize = 16;
        std::function<void(const QString&)> onSubmit;
        std::optional<QString> key = std::nullopt;
    };
    explicit TextFieldListRow(Config config, QWidget* parent = nullptr);
    QPlainTextEdit* editor() const { return m_edit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void submit(const QString& text);
    void fitHeight();

    Config m_config;
    QPlainTextEdit* m_edit;
    std::optional<QString> m_lastSubmitted;
};

// Caption over a switch. It keeps no state: the switch moves when setValue is called.
class UnspentCoinsSwitchRow : public QFrame {
    Q_OBJECT
public:
    UnspentCoinsSwitchRow(const QString& title, bool value, std::function<void(bool)> onChanged,
                          int titleFontSize = 14, QWidget* parent = nullptr);
    void setValue(bool value);
    kit::StandardSwitch* control() const { return m_switch; }

private:
    kit::StandardSwitch* m_switch;
    bool m_value;
};

} // namespace qv::details
