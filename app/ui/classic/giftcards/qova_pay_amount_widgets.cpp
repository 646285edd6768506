#include "ui/classic/giftcards/qova_pay_amount_widgets.h"

#include "giftcards_buy/qova_pay_buy_card_view_model.h"
#include "l10n/texts.h"
#include "ui/classic/kit/filter_popups.h"
#include "ui/classic/kit/number_text_field.h"
#include "ui/classic/kit/sheet_texts.h"
#include "ui/classic/kit/theme_definitions.h"
#include "ui/classic/kit/theme_provider.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace qv {

namespace {

// A tenth of the screen's height, as the entries' rows are; never so small that the texts clip.
int rowHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int height = screen ? screen->availableGeometry().height() : 800;
    return std::max(72, height / 10);
}

QLabel* label(const QString& text, QWidget* parent, kit::TextSlot slot = kit::TextSlot::bodyMedium) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setProperty("textStyle", kit::textSlotName(slot));
    return l;
}

QLabel* mutedLabel(const QString& text, QWidget* parent) {
    QLabel* l = label(text, parent, kit::TextSlot::bodySmall);
    l->setProperty("foregroundRole", kit::colorRoleName(kit::ColorRole::onSurfaceVariant));
    return l;
}

// One column of the denominations row: the control over a thin rule and its caption.
QWidget* captioned(QWidget* control, const QString& caption, QWidget* parent, const QString& captionName) {
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addStretch(1);
    control->setParent(column);
    layout->addWidget(control);
    auto* rule = new QFrame(column);
    rule->setFrameShape(QFrame::HLine);
    rule->setFixedHeight(1);
    rule->setProperty("backgroundRole", kit::colorRoleName(kit::ColorRole::outlineVariant));
    rule->setAutoFillBackground(true);
    layout->addWidget(rule);
    QLabel* text = mutedLabel(caption, column);
    text->setObjectName(captionName);
    text->setWordWrap(true);
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
    layout->addWidget(text);
    return column;
}

TextEditValue removeDenied(const TextEditValue&, const TextEditValue& value) {
    static const QRegularExpression denied(QStringLiteral("[-| ]"));
    TextEditValue out = value;
    out.text = QString(value.text).remove(denied);
    const int removed = static_cast<int>(value.text.size() - out.text.size());
    if (removed > 0) {
        out.selectionBase = out.selectionExtent = static_cast<int>(out.text.size());
        out.composingStart = out.composingEnd = -1;
    }
    return out;
}

TextEditValue keepLeadingAmount(const TextEditValue&, const TextEditValue& value) {
    static const QRegularExpression allowed(QStringLiteral("^\\d+(\\.|\\,)?\\d{0,2}"));
    TextEditValue out = value;
    const QRegularExpressionMatch match = allowed.match(value.text);
    out.text = match.hasMatch() ? match.captured(0) : QString();
    if (out.text != value.text) {
        out.selectionBase = out.selectionExtent = static_cast<int>(out.text.size());
        out.composingStart = out.composingEnd = -1;
    }
    return out;
}

} // namespace

void TextHolder::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged(m_text);
}

QString filterGiftCardAmountText(const QString& text) {
    TextEditValue value{text};
    value = removeDenied(value, value);
    return keepLeadingAmount(value, value).text;
}

QString formatGiftCardAmount(double value) {
    if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'f', 2);
}

QString prepaidRangeLabel(const QString& currencyTitle, const PrepaidRange& range) {
    return currencyTitle + QLatin1Char(' ') + formatGiftCardAmount(range.min) + QStringLiteral(" - ") +
           formatGiftCardAmount(range.max);
}

// ---- free amount ----

EnterAmountWidget::EnterAmountWidget(const QString& minValue, const QString& maxValue, const QString& currencyTitle,
                                     TextHolder* amountController, QWidget* parent)
    : QWidget(parent), m_currencyTitle(currencyTitle) {
    setObjectName(QStringLiteral("qova_pay_enter_amount"));
    setMinimumHeight(rowHeight());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    QLabel* heading = label(S::current().enter_amount(), this, kit::TextSlot::titleLarge);
    column->addWidget(heading);

    auto* prefix = label(currencyTitle + QStringLiteral(": "), nullptr, kit::TextSlot::bodyLarge);
    auto* suffix = mutedLabel(QStringLiteral("QTY ") + QStringLiteral("1"), nullptr);
    kit::BaseTextFormFieldOptions options;
    options.key = QString::fromLatin1(kFieldName);
    options.hintText = QStringLiteral("0.00");
    options.keyboardType = kit::KeyboardType::decimal;
    options.inputFormatters = {removeDenied, keepLeadingAmount};
    options.fillColor = kit::ColorRole::surfaceContainer;
    options.prefixIcon = prefix;
    options.suffixIcon = suffix;
    options.isDense = true;
    options.onChanged = [amountController](const QString& text) {
        if (amountController)
            amountController->setText(text);
    };
    m_field = new kit::BaseTextFormField(options, this);
    m_field->setAccessibleName(S::current().enter_amount());
    if (amountController) {
        m_field->setText(amountController->text());
        // The holder also changes from the other entries; the field shows what it holds.
        connect(amountController, &TextHolder::textChanged, m_field, [this](const QString& text) {
            if (m_field->text() != text)
                m_field->setText(text);
        });
    }
    column->addWidget(m_field);
    auto* rule = new QFrame(this);
    rule->setFixedHeight(1);
    rule->setProperty("backgroundRole", kit::colorRoleName(kit::ColorRole::outlineVariant));
    rule->setAutoFillBackground(true);
    column->addWidget(rule);
    column->addSpacing(4);
    auto* limits = new QHBoxLayout;
    limits->setContentsMargins(0, 0, 0, 0);
    m_min = mutedLabel(QString(), this);
    m_min->setObjectName(QString::fromLatin1(kMinName));
    m_max = mutedLabel(QString(), this);
    m_max->setObjectName(QString::fromLatin1(kMaxName));
    limits->addWidget(m_min);
    limits->addStretch(1);
    limits->addWidget(m_max);
    column->addLayout(limits);
    column->addStretch(1);
    setLimits(minValue, maxValue);
    kit::onLanguageChange(this, [this, heading] {
        heading->setText(S::current().enter_amount());
        m_field->setAccessibleName(S::current().enter_amount());
        setLimits(m_minValue, m_maxValue);
    });
}

void EnterAmountWidget::setLimits(const QString& minValue, const QString& maxValue) {
    m_minValue = minValue;
    m_maxValue = maxValue;
    m_min->setText(S::current().min_amount(minValue) + QLatin1Char(' ') + m_currencyTitle);
    m_max->setText(S::current().max_amount(maxValue) + QLatin1Char(' ') + m_currencyTitle);
}

// ---- fixed values ----

DenominationsAmountWidget::DenominationsAmountWidget(const QString& currencyTitle,
                                                     std::vector<Denomination> denominations,
                                                     TextHolder* amountController, TextHolder* quantityController,
                                                     std::shared_ptr<QovaPayBuyCardViewModel> viewModel,
                                                     QWidget* parent)
    : QWidget(parent), m_currencyTitle(currencyTitle), m_denominations(std::move(denominations)),
      m_amountController(amountController), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("qova_pay_denominations_amount"));
    const Denomination& first = m_denominations.front();
    // A text already typed stays, paired with the first value's card.
    m_selectedPrice = m_amountController->text().isEmpty() ? QovaPayBuyCardViewModel::decimalText(first.value)
                                                            : m_amountController->text();
    m_selectedCardId = first.cardId;
    m_viewModel->selectedOption = QovaPaySelectedOption{m_selectedPrice, m_selectedCardId};
    m_amountController->setText(m_selectedPrice);
    m_viewModel->onAmountChanged(m_selectedPrice);

    setMinimumHeight(rowHeight());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    QStringList items;
    for (const Denomination& d : m_denominations)
        items << QovaPayBuyCardViewModel::decimalText(d.value);
    m_values = new kit::DropdownFilterList(items, m_selectedPrice, m_currencyTitle,
                                           [this](const QString& text) { choose(text); });
    m_values->setObjectName(QString::fromLatin1(kValueListName));
    m_values->setAccessibleName(S::current().value());

    kit::NumberTextFieldOptions quantity;
    quantity.key = QString::fromLatin1(kQuantityName);
    quantity.onChanged = [vm = m_viewModel, quantityController](std::optional<qint64> value) {
        const qint64 set = vm->onQuantityChanged(value);
        if (quantityController && value)
            quantityController->setText(QString::number(set));
    };
    m_quantity = new kit::NumberTextField(1, 99, quantity);
    m_quantity->setText(quantityController && !quantityController->text().isEmpty() ? quantityController->text()
                                                                                     : QStringLiteral("1"));
    m_quantity->setAccessibleName(S::current().quantity());

    m_total = label(QString(), nullptr, kit::TextSlot::titleMedium);
    m_total->setObjectName(QString::fromLatin1(kTotalName));
    m_totalAutorun = reactive::autorun([this] {
        m_total->setText(m_currencyTitle + QLatin1Char(' ') +
                         QovaPayBuyCardViewModel::decimalText(m_viewModel->totalAmount.get()));
    });

    row->addWidget(captioned(m_values, S::current().value(), this, QStringLiteral("qova_pay_value_caption")), 8);
    row->addStretch(1);
    row->addWidget(
        captioned(m_quantity, S::current().quantity(), this, QStringLiteral("qova_pay_quantity_caption")), 5);
    row->addStretch(1);
    row->addWidget(captioned(m_total, S::current().total(), this, QStringLiteral("qova_pay_total_caption")), 8);
    kit::onLanguageChange(this, [this] {
        m_values->setAccessibleName(S::current().value());
        m_quantity->setAccessibleName(S::current().quantity());
        for (const auto& [name, text] : {std::pair{"qova_pay_value_caption", S::current().value()},
                                         std::pair{"qova_pay_quantity_caption", S::current().quantity()},
                                         std::pair{"qova_pay_total_caption", S::current().total()}})
            if (auto* caption = findChild<QLabel*>(QString::fromLatin1(name)))
                caption->setText(text);
    });
}

DenominationsAmountWidget::~DenominationsAmountWidget() = default;

void DenominationsAmountWidget::choose(const QString& text) {
    m_selectedPrice = text;
    m_selectedCardId = std::nullopt;
    for (const Denomination& d : m_denominations)
        if (QovaPayBuyCardViewModel::decimalText(d.value) == text) {
            m_selectedCardId = d.cardId;
            break;
        }
    m_amountController->setText(text);
    m_viewModel->onAmountChanged(text);
    m_viewModel->selectedOption = QovaPaySelectedOption{m_selectedPrice, m_selectedCardId};
}

// ---- prepaid ranges ----

PrepaidRangeAmountWidget::PrepaidRangeAmountWidget(const QString& currencyTitle,
                                                   std::vector<PrepaidRange> prepaidRanges,
                                                   TextHolder* amountController,
                                                   std::shared_ptr<QovaPayBuyCardViewModel> viewModel,
                                                   QWidget* parent)
    : QWidget(parent), m_currencyTitle(currencyTitle), m_rangeValues(std::move(prepaidRanges)),
      m_amountController(amountController), m_viewModel(std::move(viewModel)),
      m_selectedRange(m_rangeValues.front()) {
    setObjectName(QStringLiteral("qova_pay_prepaid_amount"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel* title = label(tr("Select range:"), this, kit::TextSlot::bodyLarge);
    title->setProperty("textWeight", QStringLiteral("600"));
    column->addWidget(title);
    column->addSpacing(8);
    m_ranges = new QComboBox(this);
    m_ranges->setObjectName(QString::fromLatin1(kRangeListName));
    m_ranges->setAccessibleName(tr("Select range:"));
    for (const PrepaidRange& range : m_rangeValues)
        m_ranges->addItem(prepaidRangeLabel(m_currencyTitle, range));
    m_ranges->setStyleSheet(
        QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; "
                       "padding: 8px 12px; }"
                       "QComboBox:focus { border: 2px solid %4; }"
                       "QComboBox::drop-down { border: none; width: 28px; }")
            .arg(kit::cssColor(kit::ThemeX::color(kit::ColorRole::surfaceContainer)),
                 kit::cssColor(kit::ThemeX::color(kit::ColorRole::onSurface)),
                 kit::cssColor(kit::ThemeX::color(kit::ColorRole::outlineVariant)),
                 kit::cssColor(kit::ThemeX::color(kit::ColorRole::primary))));
    connect(m_ranges, &QComboBox::activated, this, [this](int index) { chooseRange(index); });
    column->addWidget(m_ranges);
    column->addSpacing(12);
    m_entry = new EnterAmountWidget(formatGiftCardAmount(m_selectedRange.min),
                                    formatGiftCardAmount(m_selectedRange.max), m_currencyTitle, m_amountController,
                                    this);
    column->addWidget(m_entry);
    applySelectedRange(m_amountController->text().isEmpty());
}

void PrepaidRangeAmountWidget::chooseRange(int index) {
    if (index < 0 || index >= static_cast<int>(m_rangeValues.size()))
        return;
    m_selectedRange = m_rangeValues[static_cast<std::size_t>(index)];
    m_entry->setLimits(formatGiftCardAmount(m_selectedRange.min), formatGiftCardAmount(m_selectedRange.max));
    m_viewModel->onPrepaidRangeChanged(m_selectedRange);
    applySelectedRange(true);
}

void PrepaidRangeAmountWidget::applySelectedRange(bool force) {
    const QString current = m_amountController->text();
    // Read as it stands: a comma does not read here, so "12,5" falls back to the minimum.
    bool reads = false;
    const double value = current.toDouble(&reads);
    const bool inRange = reads && value >= m_selectedRange.min && value <= m_selectedRange.max;
    const QString text = force || !inRange ? formatGiftCardAmount(m_selectedRange.min) : current;
    m_amountController->setText(text);
    m_viewModel->onAmountChanged(text);
    bool wholeCardId = false;
    const qint64 cardId = m_selectedRange.cardId.toLongLong(&wholeCardId);
    m_viewModel->selectedOption = QovaPaySelectedOption{QString(text).replace(QLatin1Char(','), QLatin1Char('.')),
                                                        wholeCardId ? std::optional<qint64>(cardId) : std::nullopt};
}

} // namespace qv
