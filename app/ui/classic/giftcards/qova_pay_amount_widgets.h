#pragma once
// The buy page's amount entries, one per kind of card: fixed values with a quantity, prepaid value
// ranges, and a free amount between two limits. They keep the page's text holders and the buy view model
// in step: the amount text, the chosen price and card, and the quantity.

#include "giftcards/qova_pay_records.h"
#include "ui/classic/kit/base_text_form_field.h"

#include <qvreactive/reactive.h>

#include <QObject>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;

namespace qv {

class QovaPayBuyCardViewModel;

namespace kit {
class DropdownFilterList;
class NumberTextField;
} // namespace kit

// A text that outlives the fields showing it: the entries are rebuilt, the page's text is not.
class TextHolder : public QObject {
    Q_OBJECT
public:
    explicit TextHolder(QObject* parent = nullptr) : QObject(parent) {}
    const QString& text() const { return m_text; }
    // Emits textChanged only for a new text.
    void setText(const QString& text);

signals:
    void textChanged(const QString& text);

private:
    QString m_text;
};

// What the amount field keeps of a keystroke: "-", "|" and blanks go, then only the leading digits with
// at most one "." or "," and two digits after it stay ("1-2 3" → "123", "12.345" → "12.34").
QString filterGiftCardAmountText(const QString& text);
// A whole amount as an integer ("25"), any other with two decimals ("12.50").
QString formatGiftCardAmount(double value);
// "USD 10 - 500".
QString prepaidRangeLabel(const QString& currencyTitle, const PrepaidRange& range);

// "Enter Amount", the amount field with the currency before and the quantity after, and the limits.
class EnterAmountWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kFieldName = "qova_pay_amount_field";
    static constexpr const char* kMinName = "qova_pay_amount_min";
    static constexpr const char* kMaxName = "qova_pay_amount_max";

    EnterAmountWidget(const QString& minValue, const QString& maxValue, const QString& currencyTitle,
                      TextHolder* amountController, QWidget* parent = nullptr);
    kit::BaseTextFormField* field() const { return m_field; }
    void setLimits(const QString& minValue, const QString& maxValue);

private:
    QString m_currencyTitle;
    QString m_minValue;
    QString m_maxValue;
    kit::BaseTextFormField* m_field;
    QLabel* m_min;
    QLabel* m_max;
};

// A card sold in fixed values: the value list, the quantity (1 to 99) and the total.
class DenominationsAmountWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kValueListName = "qova_pay_denominations_list";
    static constexpr const char* kQuantityName = "qova_pay_quantity_field";
    static constexpr const char* kTotalName = "qova_pay_total";

    // `denominations` is never empty.
    DenominationsAmountWidget(const QString& currencyTitle, std::vector<Denomination> denominations,
                              TextHolder* amountController, TextHolder* quantityController,
                              std::shared_ptr<QovaPayBuyCardViewModel> viewModel, QWidget* parent = nullptr);
    ~DenominationsAmountWidget() override;

    kit::DropdownFilterList* valueList() const { return m_values; }
    kit::NumberTextField* quantityField() const { return m_quantity; }
    QLabel* total() const { return m_total; }
    // The chosen price text and card id.
    const QString& selectedPrice() const { return m_selectedPrice; }

private:
    void choose(const QString& text);

    QString m_currencyTitle;
    std::vector<Denomination> m_denominations;
    TextHolder* m_amountController;
    std::shared_ptr<QovaPayBuyCardViewModel> m_viewModel;
    QString m_selectedPrice;
    std::optional<qint64> m_selectedCardId;
    kit::DropdownFilterList* m_values = nullptr;
    kit::NumberTextField* m_quantity = nullptr;
    QLabel* m_total = nullptr;
    reactive::Disposer m_totalAutorun;
};

// A prepaid card: the value ranges to choose from and a free amount inside the chosen one.
class PrepaidRangeAmountWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kRangeListName = "qova_pay_prepaid_range_list";

    // `prepaidRanges` is never empty.
    PrepaidRangeAmountWidget(const QString& currencyTitle, std::vector<PrepaidRange> prepaidRanges,
                             TextHolder* amountController, std::shared_ptr<QovaPayBuyCardViewModel> viewModel,
                             QWidget* parent = nullptr);

    QComboBox* rangeList() const { return m_ranges; }
    EnterAmountWidget* amountEntry() const { return m_entry; }
    const PrepaidRange& selectedRange() const { return m_selectedRange; }

private:
    void chooseRange(int index);
    // Keeps a typed amount that lies in the chosen range unless forced; else writes the range's minimum.
    void applySelectedRange(bool force);

    QString m_currencyTitle;
    std::vector<PrepaidRange> m_rangeValues;
    TextHolder* m_amountController;
    std::shared_ptr<QovaPayBuyCardViewModel> m_viewModel;
    PrepaidRange m_selectedRange;
    QComboBox* m_ranges = nullptr;
    EnterAmountWidget* m_entry = nullptr;
};

} // namespace qv
