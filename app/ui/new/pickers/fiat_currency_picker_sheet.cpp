#include "ui/new/pickers/fiat_currency_picker_sheet.h"

#include "dashboard/currency_picker_rules.h"
#include "l10n/texts.h"
#include "settings/fiat_currency.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/pickers/picker_parts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

// A row of the fiat list: image, name over code, and a check when marked.
class ChoiceRow : public QAbstractButton {
public:
    ChoiceRow(QWidget* image, const QString& name, const QString& code, bool marked,
              std::function<void()> onTap)
        : m_marked(marked) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        trackKeyboardFocus(this);
        setAccessibleName(name);
        setAccessibleDescription(marked ? S::current().picker_section_selected() : QString());
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        image->setParent(this);
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(image);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* title =
            kitLabel(name, 14, 500, themeColor(kit::ColorRole::onSurface), QStringLiteral("fiat_row_name"));
        QLabel* sub = kitLabel(code, 12, 400, themeColor(kit::ColorRole::onSurfaceVariant),
                               QStringLiteral("fiat_row_code"));
        for (QLabel* l : {title, sub})
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(title);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        if (marked)
            row->addSpacing(20);
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    }
    bool isMarked() const { return m_marked; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse())
            p.fillRect(rect(), withAlpha(themeColor(kit::ColorRole::onSurface), 10));
        if (hasKeyboardFocus(this)) {
            p.setPen(QPen(themeColor(kit::ColorRole::primary), 2));
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        }
        if (m_marked)
            KitIcon::check().paint(p, QRectF(width() - 12 - 20, (height() - 20) / 2.0, 20, 20),
                                   themeColor(kit::ColorRole::primary));
    }

private:
    bool m_marked;
};

} // namespace

FiatCurrencyPickerSheet::FiatCurrencyPickerSheet(FiatPickerArgs args, std::function<void()> close,
                                                 QWidget* parent)
    : QWidget(parent), m_args(std::move(args)), m_close(std::move(close)) {
    setObjectName(QStringLiteral("fiat_currency_picker"));
    QVBoxLayout* column = pickerColumn(this, QStringLiteral("Select Currency"), [this] { m_close(); });
    m_scroll = pickerListArea(this, QStringLiteral("fiat_currency_picker_list"));
    column->addWidget(m_scroll, 1);
    m_search = new CurrencyPickerSearchField(S::current().search(), this);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 8, 16, 8);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);
    column->addSpacing(24);
    connect(m_search, &CurrencyPickerSearchField::queryChanged, this, [this] { rebuild(); });
    rebuild();
}

ModalSheet* FiatCurrencyPickerSheet::show(QWidget* context, FiatPickerArgs args) {
    return showPickerSheet(context, [&](std::function<void()> close) {
        return new FiatCurrencyPickerSheet(std::move(args), std::move(close));
    });
}

QStringList FiatCurrencyPickerSheet::sectionTitles() const {
    return m_sections;
}

QWidget* FiatCurrencyPickerSheet::fiatRow(const FiatCurrency& currency, bool marked) {
    kit::QovaImageOptions options;
    options.width = 28;
    options.height = 20;
    options.fit = kit::BoxFit::cover;
    options.errorWidget = [] {
        auto* box = new QWidget;
        box->setFixedSize(28, 20);
        box->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;")
                               .arg(kit::cssColor(roleOrSurface(kit::ColorRole::surfaceContainer))));
        return box;
    };
    auto* flag = new kit::QovaImageWidget(currency.iconPath(), options);
    flag->setFixedSize(28, 20);
    const FiatCurrency* chosen = &currency;
    auto* row = new ChoiceRow(flag, currency.fullName(), currency.title(), marked,
                              [this, chosen] { chooseFiat(*chosen); });
    row->setObjectName(QStringLiteral("fiat_row_") + currency.raw());
    return row;
}

QWidget* FiatCurrencyPickerSheet::cryptoRow(const CryptoCurrency::Ptr& currency, bool marked) {
    kit::QovaImageOptions options;
    options.width = 28;
    options.height = 28;
    options.fit = kit::BoxFit::cover;
    auto* icon = new kit::QovaImageWidget(currency->iconPath().value_or(QString()), options);
    icon->setFixedSize(28, 28);
    auto* row = new ChoiceRow(icon, currency->fullName().value_or(currency->title()), currency->title(),
                              marked, [this, currency] { chooseCrypto(currency); });
    row->setObjectName(QStringLiteral("crypto_option_row"));
    return row;
}

void FiatCurrencyPickerSheet::rebuild() {
    m_sections.clear();
    const QString query = m_search->query();
    const FiatCurrency* selected = m_args.selectedFiat;
    std::vector<const FiatCurrency*> matching;
    for (const FiatCurrency* c : fiatCurrenciesByName()) {
        if (fiatMatchesQuery(*c, query))
            matching.push_back(c);
    }
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(0);
    const auto isMarked = [&](const FiatCurrency* c) { return selected && c->raw() == selected->raw(); };
    if (!query.isEmpty()) {
        if (matching.empty()) {
            QLabel* none =
                kitLabel(S::current().picker_no_matches(), 14, 400,
                         themeColor(kit::ColorRole::onSurfaceVariant), QStringLiteral("picker_no_matches"));
            none->setAlignment(Qt::AlignCenter);
            none->setContentsMargins(24, 24, 24, 24);
            column->addWidget(none);
        } else {
            QList<QWidget*> rows;
            for (const FiatCurrency* c : matching)
                rows.append(fiatRow(*c, isMarked(c)));
            column->addWidget(new CurrencyPickerListContainer(rows));
        }
    } else {
        const auto section = [&](const QString& title, const QList<QWidget*>& rows, bool last) {
            m_sections.append(title);
            column->addWidget(pickerSectionHeader(title));
            column->addWidget(new CurrencyPickerListContainer(rows));
            if (!last)
                column->addSpacing(16);
        };
        if (selected)
            section(S::current().picker_section_selected(), {fiatRow(*selected, true)}, false);
        else if (m_args.selectedCrypto)
            section(S::current().picker_section_selected(), {cryptoRow(m_args.selectedCrypto, true)}, false);
        if (m_args.cryptoOption && !m_args.selectedCrypto)
            section(S::current().picker_section_crypto(), {cryptoRow(m_args.cryptoOption, false)}, false);
        QList<QWidget*> popular;
        for (const FiatCurrency* c : popularFiatCurrencies(selected))
            popular.append(fiatRow(*c, false));
        if (!popular.isEmpty())
            section(S::current().picker_section_popular(), popular, false);
        QList<QWidget*> all;
        for (const FiatCurrency* c : matching)
            all.append(fiatRow(*c, isMarked(c)));
        section(S::current().picker_section_all_currencies(), all, true);
    }
    column->addStretch();
    m_scroll->setWidget(content); // the previous content goes
}

void FiatCurrencyPickerSheet::chooseFiat(const FiatCurrency& currency) {
    // Reported first, then the sheet closes.
    if (m_args.onSelected)
        m_args.onSelected(currency);
    m_close();
}

void FiatCurrencyPickerSheet::chooseCrypto(const CryptoCurrency::Ptr& currency) {
    if (m_args.onCryptoSelected)
        m_args.onCryptoSelected(currency);
    m_close();
}

void FiatCurrencyPickerSheet::retranslate() {
    m_search->setHint(S::current().search());
    rebuild();
}

void FiatCurrencyPickerSheet::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
