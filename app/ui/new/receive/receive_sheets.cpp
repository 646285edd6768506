#include "ui/new/receive/receive_sheets.h"

#include "app_core/exception_handler.h"
#include "core/wallet_type.h"
#include "core_services/payment_uri.h"
#include "core_services/print_v.h"
#include "l10n/texts.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/home/home_fade.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_page_wrapper.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/pickers/currency_picker_sheet.h"
#include "ui/new/pickers/fiat_currency_picker_sheet.h"

#include <QAccessible>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::newui {

namespace {

// A chevron that turns: down while the rows under it are open, up while they are closed.
class TurningArrow : public QWidget {
public:
    explicit TurningArrow(QWidget* parent) : QWidget(parent), m_turn(new Tween(this, 300, 0)) {
        setObjectName(QStringLiteral("receive_more_options_arrow"));
        setFixedSize(24, 24);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    Tween* turn() const { return m_turn; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(QRectF(rect()).center());
        p.rotate(m_turn->value());
        QPen pen(themeColor(kit::ColorRole::onSurface), 2.2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.drawPolyline(QPolygonF{QPointF(-6, -3), QPointF(0, 3), QPointF(6, -3)});
    }

private:
    Tween* m_turn;
};

ModalTopBar* sheetBar(const QString& title, std::function<void()> close) {
    ModalTopBarOptions bar;
    bar.trailingIcon = KitIcon::close();
    bar.trailingSemanticLabel = S::current().close();
    bar.onTrailingPressed = std::move(close);
    return new ModalTopBar(title, bar);
}

QWidget* sheetFrame(QWidget* owner, QWidget* body, const QString& title, std::function<void()> close) {
    auto* wrapper = new ModalPageWrapper(body, sheetBar(title, std::move(close)));
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(wrapper);
    return wrapper;
}

QString pillStyle(kit::ColorRole ground, kit::ColorRole text, int radius) {
    return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; "
                          "padding: 0 14px; font-size: 14px; font-weight: 500; text-align: left; }"
                          "QPushButton:focus { border: 2px solid %4; }")
        .arg(themeColor(ground).name(), themeColor(text).name(), QString::number(radius),
             themeColor(kit::ColorRole::primary).name());
}

// One row of the address-type selector: icon, name, description and a round check box.
class OptionRow : public QWidget {
public:
    OptionRow(const ReceivePageOption& option, QString iconPath, bool selected, bool first, bool last,
              bool dividerBelow, std::function<void()> tap, QWidget* parent = nullptr)
        : QWidget(parent), m_option(option), m_iconPath(std::move(iconPath)), m_selected(selected),
          m_first(first), m_last(last), m_divider(dividerBelow), m_tap(std::move(tap)) {
        setFixedHeight(ReceiveAddressTypeSelector::kRowHeight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(receiveOptionName(option) + (selected ? QStringLiteral(", selected") : QString()));
        setAccessibleDescription(option.description);
        trackKeyboardFocus(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        const QColor ground = m_selected ? themeColor(kit::ColorRole::surfaceContainerHigh)
                                         : themeColor(kit::ColorRole::surfaceContainer);
        p.setPen(Qt::NoPen);
        p.setBrush(ground);
        p.drawRoundedRect(box, 16, 16);
        if (!m_first)
            p.fillRect(box.adjusted(0, 0, 0, -box.height() / 2), ground);
        if (!m_last)
            p.fillRect(box.adjusted(0, box.height() / 2, 0, 0), ground);
        if (m_divider) {
            p.setPen(themeColor(kit::ColorRole::surfaceContainerHigh));
            p.drawLine(QPointF(56, box.bottom()), QPointF(box.right() - 16, box.bottom()));
        }
        const QRectF icon(16, box.center().y() - 12, 24, 24);
        if (!m_iconPath.isEmpty())
            paintTintedSvg(p, m_iconPath, icon, themeColor(kit::ColorRole::onSurface));
        p.setPen(themeColor(kit::ColorRole::onSurface));
        p.setFont(kitFont(16, 500));
        const qreal textLeft = 56;
        const QRectF text(textLeft, 0, box.width() - textLeft - 56, box.height());
        if (m_option.description.isEmpty()) {
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, receiveOptionName(m_option));
        } else {
            p.drawText(text.adjusted(0, 10, 0, -box.height() / 2), Qt::AlignLeft | Qt::AlignBottom,
                       receiveOptionName(m_option));
            p.setPen(themeColor(kit::ColorRole::onSurfaceVariant));
            p.setFont(kitFont(13, 400));
            p.drawText(text.adjusted(0, box.height() / 2 + 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                       m_option.description);
        }
        // The round check box.
        const QRectF check(box.right() - 40, box.center().y() - 11, 22, 22);
        p.setPen(QPen(themeColor(m_selected ? kit::ColorRole::primary : kit::ColorRole::outline), 2));
        p.setBrush(m_selected ? themeColor(kit::ColorRole::primary) : Qt::transparent);
        p.drawEllipse(check);
        if (m_selected) {
            p.setPen(QPen(themeColor(kit::ColorRole::onPrimary), 2));
            p.drawPolyline(QPolygonF{check.topLeft() + QPointF(6, 11), check.topLeft() + QPointF(10, 15),
                                     check.topLeft() + QPointF(16, 7)});
        }
        if (hasKeyboardFocus(this)) {
            p.setPen(QPen(themeColor(kit::ColorRole::primary), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 14, 14);
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_tap)
            m_tap();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && m_tap) {
            m_tap();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    ReceivePageOption m_option;
    QString m_iconPath;
    bool m_selected, m_first, m_last, m_divider;
    std::function<void()> m_tap;
};

// The icon in the text colour of the theme, or in its own colours.
QIcon tintedIcon(const QString& path, bool ownColours) {
    if (ownColours)
        return QIcon(path);
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // The tinting painter names assets without the resource prefix.
    const QString asset = path.startsWith(QLatin1String(":/")) ? path.mid(2) : path;
    paintTintedSvg(p, asset, QRectF(0, 0, 48, 48), themeColor(kit::ColorRole::onSurface));
    p.end();
    return QIcon(pixmap);
}

} // namespace

QString receiveOptionName(const ReceivePageOption& option) {
    const S& s = S::current();
    if (option.value == QLatin1String("Standard"))
        return s.standard();
    if (option.value == QLatin1String("Legacy"))
        return s.legacy();
    if (option.value == QLatin1String("Silent Payments"))
        return s.silent_payments();
    return option.value;
}

ReceiveOptionGroups receiveOptionGroups(const std::vector<ReceivePageOption>& options, bool lightning) {
    ReceiveOptionGroups groups;
    for (const ReceivePageOption& o : options) {
        if (options.size() < 4 || o.isCommon)
            groups.main.push_back(o);
        else
            groups.more.push_back(o);
    }
    const QString lead = lightning ? QStringLiteral("Lightning") : QStringLiteral("Standard");
    std::stable_sort(groups.main.begin(), groups.main.end(),
                     [&lead](const ReceivePageOption& a, const ReceivePageOption& b) {
                         const bool aLead = a.value.contains(lead), bLead = b.value.contains(lead);
                         if (aLead != bLead)
                             return aLead;
                         return !aLead && a.value < b.value;
                     });
    return groups;
}

// ---- address-type selector ----

ReceiveAddressTypeSelector::ReceiveAddressTypeSelector(std::shared_ptr<ReceiveOptionViewModel> viewModel,
                                                       bool lightning, Done done, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_done(std::move(done)) {
    setObjectName(QStringLiteral("receive_address_type_selector"));
    const ReceivePageOption selected = m_viewModel->selectedReceiveOption.get();
    const ReceiveOptionGroups groups = receiveOptionGroups(m_viewModel->options.get(), lightning);
    m_moreExpanded = !selected.isCommon && !groups.more.empty();
    const bool litecoin = m_viewModel->wallet->type() == WalletType::litecoin;

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(18, 0, 18, 18);
    column->setSpacing(16);
    const auto card = [&](const std::vector<ReceivePageOption>& list) {
        auto* box = new QWidget;
        auto* rows = new QVBoxLayout(box);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const ReceivePageOption& o = list[i];
            const bool isSelected = o.value == selected.value;
            const bool nextSelected = i + 1 < list.size() && list[i + 1].value == selected.value;
            QString icon = o.iconPath;
            if (litecoin && o.value == QLatin1String("Standard"))
                icon = walletTypeToCryptoCurrency(WalletType::litecoin)->iconPath().value_or(icon);
            auto* row =
                new OptionRow(o, icon, isSelected, i == 0, i + 1 == list.size(),
                              i + 1 < list.size() && !isSelected && !nextSelected, [this, o] { choose(o); });
            row->setObjectName(QStringLiteral("receive_option_") + o.value);
            rows->addWidget(row);
            m_names << o.value;
        }
        return box;
    };
    column->addWidget(card(groups.main));
    if (!groups.more.empty()) {
        auto* header = new QPushButton(S::current().more_options());
        header->setObjectName(QStringLiteral("receive_more_options"));
        header->setFixedHeight(64);
        header->setCursor(Qt::PointingHandCursor);
        header->setStyleSheet(pillStyle(kit::ColorRole::surfaceContainer, kit::ColorRole::onSurface, 16));
        auto* arrow = new TurningArrow(header);
        m_moreTurn = arrow->turn();
        auto* headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(0, 0, 16, 0);
        headerRow->addStretch();
        headerRow->addWidget(arrow);
        connect(header, &QPushButton::clicked, this, [this] { setMoreExpanded(!m_moreExpanded); });
        column->addWidget(header);
        m_moreRows = card(groups.more);
        m_moreRows->setObjectName(QStringLiteral("receive_more_rows"));
        column->addWidget(m_moreRows);
    }
    column->addStretch();
    sheetFrame(this, body, S::current().address_type(), [this] {
        if (m_done)
            m_done(std::nullopt);
    });
    setMoreExpanded(m_moreExpanded);
}

void ReceiveAddressTypeSelector::setMoreExpanded(bool expanded) {
    m_moreExpanded = expanded;
    if (m_moreRows)
        growVisible(m_moreRows, expanded, 300);
    if (m_moreTurn)
        m_moreTurn->setTarget(expanded ? 0 : 180);
}

QStringList ReceiveAddressTypeSelector::rowNames() const {
    return m_names;
}

void ReceiveAddressTypeSelector::choose(const ReceivePageOption& option) {
    if (m_done)
        m_done(option);
}

// ---- amount ----

ReceiveAmountModal::ReceiveAmountModal(std::shared_ptr<WalletAddressListViewModel> viewModel,
                                       std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_close(std::move(close)) {
    setObjectName(QStringLiteral("receive_amount_sheet"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(18, 0, 18, 18);
    column->setSpacing(10);
    const QColor dim = themeColor(kit::ColorRole::onSurfaceVariant);
    if (m_viewModel->hasTokensList.get()) {
        column->addWidget(
            kitLabel(S::current().token(), 14, 500, dim, QStringLiteral("receive_token_caption")));
        m_tokenButton = new QPushButton;
        m_tokenButton->setObjectName(QStringLiteral("receive_token_selector"));
        m_tokenButton->setAccessibleName(S::current().select_token());
        m_tokenButton->setFixedHeight(60);
        m_tokenButton->setCursor(Qt::PointingHandCursor);
        m_tokenButton->setStyleSheet(
            pillStyle(kit::ColorRole::surfaceContainer, kit::ColorRole::onSurface, 16));
        connect(m_tokenButton, &QPushButton::clicked, this, [this] { pickToken(); });
        column->addWidget(m_tokenButton);
    }
    column->addWidget(
        kitLabel(S::current().amount(), 14, 500, dim, QStringLiteral("receive_amount_caption")));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("receive_amount_field"));
    m_field->setFixedHeight(52);
    m_field->setFont(kitFont(18, 500));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: none; "
                                          "border-radius: 16px; padding: 0 14px; }")
                               .arg(themeColor(kit::ColorRole::surfaceContainer).name(),
                                    themeColor(kit::ColorRole::onSurface).name()));
    connect(m_field, &QLineEdit::returnPressed, this, [this] { submit(); });
    m_currencyButton = new QPushButton;
    m_currencyButton->setObjectName(QStringLiteral("receive_amount_currency"));
    m_currencyButton->setAccessibleName(tr("Select Currency"));
    m_currencyButton->setFixedHeight(52);
    m_currencyButton->setCursor(Qt::PointingHandCursor);
    m_currencyButton->setStyleSheet(
        pillStyle(kit::ColorRole::surfaceContainerHigh, kit::ColorRole::onSurface, 16));
    connect(m_currencyButton, &QPushButton::clicked, this, [this] { pickCurrency(); });
    row->addWidget(m_field, 3);
    row->addWidget(m_currencyButton, 1);
    column->addLayout(row);
    m_error = kitLabel(QString(), 12, 400, themeColor(kit::ColorRole::error),
                       QStringLiteral("receive_amount_error"));
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);
    // The text stays as typed: a typing filter that drops what it refuses turns "1e308" into 1308.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        showError(text.isEmpty() ? std::nullopt : m_viewModel->amountError(text.trimmed()));
    });
    auto* next = new kit::PrimaryButton(S::current().continue_text(), kit::ColorRole::primary,
                                        kit::ColorRole::onPrimary);
    next->setObjectName(QStringLiteral("receive_amount_continue"));
    next->setAction([this] { submit(); });
    column->addSpacing(12);
    column->addWidget(next);
    column->addStretch();
    sheetFrame(this, body, S::current().set_amount(), [this] {
        if (m_close)
            m_close();
    });
    const ReceiveCurrency selected = m_viewModel->selectedCurrency.get();
    m_field->setText(selected.isFiat() ? m_viewModel->fiatAmount.get() : m_viewModel->displayAmount.get());
    m_disposers.push_back(reactive::autorun([this] { refreshCurrency(); }));
}

void ReceiveAmountModal::refreshCurrency() {
    const int decimals = m_viewModel->selectedCurrencyDecimals.get();
    m_field->setPlaceholderText(m_viewModel->useSatoshi.get() ? QStringLiteral("0")
                                                              : QStringLiteral("0.00000000"));
    // A digit keyboard, and a decimal point only when the currency has fraction digits.
    m_field->setInputMethodHints(decimals > 0 ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
    m_currencyButton->setText(m_viewModel->selectedCurrencySymbol.get() + QStringLiteral("  \u25BE"));
    if (m_tokenButton) {
        const auto token = m_viewModel->tokenCurrency.get();
        const auto shown = token ? token : m_viewModel->wallet.get()->currency();
        m_tokenButton->setText(shown->title() + QStringLiteral("  \u25BE"));
    }
}

void ReceiveAmountModal::pickToken() {
    CurrencyPickerArgs args;
    args.selectedCurrency = m_viewModel->tokenCurrency.get() ? m_viewModel->tokenCurrency.get()
                                                             : m_viewModel->wallet.get()->currency();
    args.currencies = m_viewModel->tokenCurrencies();
    args.useSingleNetworkLayout = true;
    args.network = m_viewModel->type.get();
    const auto vm = m_viewModel;
    args.onSelected = [vm](const CryptoCurrency::Ptr& chosen) { vm->setTokenCurrency(chosen); };
    CurrencyPickerSheet::show(this, std::move(args));
}

void ReceiveAmountModal::pickCurrency() {
    FiatPickerArgs args;
    const ReceiveCurrency selected = m_viewModel->selectedCurrency.get();
    args.selectedFiat = selected.fiat;
    args.selectedCrypto = selected.crypto;
    const auto all = m_viewModel->currencies();
    if (!all.empty())
        args.cryptoOption = all.front().crypto;
    const auto vm = m_viewModel;
    args.onSelected = [vm](const FiatCurrency& fiat) { vm->selectCurrency(ReceiveCurrency{nullptr, &fiat}); };
    args.onCryptoSelected = [vm](const CryptoCurrency::Ptr& coin) {
        vm->selectCurrency(ReceiveCurrency{coin, nullptr});
    };
    FiatCurrencyPickerSheet::show(this, std::move(args));
}

void ReceiveAmountModal::submit() {
    const QString text = m_field->text().trimmed();
    // An amount that cannot be requested keeps the sheet open with its message.
    const std::optional<QString> error = m_viewModel->amountError(text);
    showError(error);
    if (error)
        return;
    // A cleared field keeps the amount.
    if (!text.isEmpty())
        m_viewModel->changeAmount(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
    if (m_close)
        m_close();
}

void ReceiveAmountModal::showError(const std::optional<QString>& error) {
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
    m_error->setAccessibleName(error ? S::current().amount() + *error : QString());
}

QString ReceiveAmountModal::shownError() const {
    return m_error->isHidden() ? QString() : m_error->text();
}

// ---- label ----

QStringList ReceiveLabelModal::suggestions() {
    return {S::current().donation(), S::current().savings(), S::current().business(), S::current().mining(),
            S::current().salary()};
}

ReceiveLabelModal::ReceiveLabelModal(std::shared_ptr<WalletAddressEditOrCreateViewModel> viewModel, Done done,
                                     QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_done(std::move(done)) {
    setObjectName(QStringLiteral("receive_label_sheet"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(18, 0, 18, 18);
    column->setSpacing(12);
    auto* explainer =
        kitLabel(S::current().address_label_explainer(), 12, 400,
                 themeColor(kit::ColorRole::onSurfaceVariant), QStringLiteral("address_label_explainer"));
    explainer->setAlignment(Qt::AlignCenter);
    explainer->setWordWrap(true);
    column->addWidget(explainer);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("label"));
    m_field->setPlaceholderText(S::current().label());
    m_field->setAccessibleName(S::current().label());
    m_field->setFixedHeight(52);
    m_field->setFont(kitFont(16, 400));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: none; "
                                          "border-radius: 16px; padding: 0 14px; }")
                               .arg(themeColor(kit::ColorRole::surfaceContainer).name(),
                                    themeColor(kit::ColorRole::onSurface).name()));
    connect(m_field, &QLineEdit::returnPressed, this, [this] { submit(); });
    column->addWidget(m_field);
    // The chips scroll sideways when the sheet is narrower than their row.
    auto* chipRow = new QWidget;
    auto* chips = new QHBoxLayout(chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(6);
    for (const QString& text : suggestions()) {
        auto* chip = new QPushButton(text);
        chip->setObjectName(QStringLiteral("label_suggestion_") + text.toLower());
        chip->setFixedHeight(36);
        chip->setMinimumWidth(0);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                                           "border-radius: 16px; padding: 0 9px; font-size: 12px; }"
                                           "QPushButton:focus { border: 2px solid %3; }")
                                .arg(themeColor(kit::ColorRole::surfaceContainerHigh).name(),
                                     themeColor(kit::ColorRole::onSurface).name(),
                                     themeColor(kit::ColorRole::primary).name()));
        connect(chip, &QPushButton::clicked, this, [this, text] { m_field->setText(text); });
        chips->addWidget(chip);
    }
    chips->addStretch();
    auto* chipScroll = new QScrollArea;
    chipScroll->setObjectName(QStringLiteral("label_suggestions"));
    chipScroll->setWidget(chipRow);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    chipScroll->setFixedHeight(chipRow->sizeHint().height() + 10);
    column->addWidget(chipScroll);
    m_continue = new kit::LoadingPrimaryButton(S::current().continue_text(), kit::ColorRole::primary,
                                               kit::ColorRole::onPrimary);
    m_continue->setObjectName(QStringLiteral("receive_label_continue"));
    m_continue->setAction([this] { submit(); });
    column->addSpacing(8);
    column->addWidget(m_continue);
    column->addStretch();
    sheetFrame(this, body, S::current().label_address(), [this] { finish(std::nullopt); });
    const std::shared_ptr<bool> alive = m_alive;
    m_disposers.push_back(
        reactive::reaction([this] { return m_viewModel->state.get(); },
                           [this, alive](AddressEditOrCreateState state) {
                               printV(QStringLiteral("Address label state: ") + QString::number(int(state)));
                               m_continue->setLoading(state == AddressEditOrCreateState::AddressIsSaving);
                               if (state != AddressEditOrCreateState::AddressSavedSuccessfully)
                                   return;
                               // After the current frame, while the sheet is still shown.
                               QTimer::singleShot(0, this, [this, alive] {
                                   if (*alive)
                                       finish(m_viewModel->label.get());
                               });
                           }));
}

ReceiveLabelModal::~ReceiveLabelModal() {
    *m_alive = false;
}

void ReceiveLabelModal::finish(std::optional<QString> label) {
    if (m_closed)
        return;
    m_closed = true;
    if (m_done) {
        m_done(std::move(label));
        return;
    }
    // Made by the registry without an opener: close the sheet that shows it.
    if (ModalSheet* sheet = ModalSheet::of(this))
        sheet->close();
}

void ReceiveLabelModal::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_filled)
        return;
    m_filled = true;
    m_field->setText(m_viewModel->label.get());
    m_field->setFocus();
}

void ReceiveLabelModal::submit() {
    if (m_viewModel->state.get() == AddressEditOrCreateState::AddressIsSaving)
        return;
    m_viewModel->label.set(m_field->text());
    ExceptionHandler::runGuarded(m_viewModel->save());
}

// ---- payjoin copy ----

PayjoinCopyModal::PayjoinCopyModal(QString address, QString amount, QString fullUri,
                                   std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_address(std::move(address)), m_amount(std::move(amount)), m_full(std::move(fullUri)),
      m_close(std::move(close)) {
    setObjectName(QStringLiteral("payjoin_copy_sheet"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(18, 0, 18, 18);
    column->setSpacing(0);
    const auto row = [this](const QString& key, const QString& title, const QString& icon, bool payjoin,
                            bool first) {
        auto* button = new QPushButton(title);
        button->setObjectName(key);
        button->setFixedHeight(60);
        button->setCursor(Qt::PointingHandCursor);
        button->setIcon(tintedIcon(icon, !payjoin));
        button->setIconSize({24, 24});
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none; padding: 0 16px; "
                           "font-size: 16px; font-weight: 500; text-align: left; border-top-left-radius: %3; "
                           "border-top-right-radius: %3; border-bottom-left-radius: %4; "
                           "border-bottom-right-radius: %4; }"
                           "QPushButton:focus { border: 2px solid %5; }")
                .arg(themeColor(kit::ColorRole::surfaceContainer).name(),
                     themeColor(kit::ColorRole::onSurface).name(),
                     first ? QStringLiteral("16px") : QStringLiteral("0"),
                     first ? QStringLiteral("0") : QStringLiteral("16px"),
                     themeColor(kit::ColorRole::primary).name()));
        connect(button, &QPushButton::clicked, this, [this, payjoin] { copy(payjoin); });
        return button;
    };
    column->addWidget(row(QStringLiteral("btc"), S::current().standard(),
                          QStringLiteral(":/assets/images/btc_chain_qr.svg"), false, true));
    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QStringLiteral("background: %1;").arg(themeColor(kit::ColorRole::surfaceContainerHigh).name()));
    column->addWidget(divider);
    column->addWidget(row(QStringLiteral("pj"), QStringLiteral("Payjoin"),
                          QStringLiteral(":/assets/new-ui/payjoin.svg"), true, false));
    column->addStretch();
    sheetFrame(this, body, S::current().select_address_to_copy(), [this] {
        if (m_close)
            m_close();
    });
}

QString PayjoinCopyModal::standardText() const {
    return m_amount.isEmpty() ? m_address : BitcoinURI(m_address, m_amount).toString();
}

void PayjoinCopyModal::copy(bool payjoin) {
    kit::ClipboardUtil::setSensitiveDataToClipboard(payjoin ? m_full : standardText(), false);
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
    if (m_close)
        m_close();
}

} // namespace qv::newui
