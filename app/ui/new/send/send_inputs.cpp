#include "ui/new/send/send_inputs.h"

#include "core/amount_text.h"
#include "core/money.h"
#include "l10n/texts.h"
#include "ui/classic/kit/typography.h"
#include "ui/new/kit/kit_style.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace qv::newui {

using kit::ColorRole;

namespace {

// Warnings of the newer interface: one opaque amber pair.
const QColor kWarningGround(0x8E, 0x58, 0x00);
const QColor kWarningText(0xFF, 0xB8, 0x4E);

QString clipboardText() {
    const QClipboard* clipboard = QApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

void styleField(QLineEdit* field, qreal size, const QColor& text) {
    field->setFrame(false);
    field->setFont(kitFont(size, QFont::Medium));
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                             .arg(kit::cssColor(text)));
}

QLabel* errorLine(QWidget* parent, const QString& name) {
    auto* label = kitLabel(QString(), 12, QFont::Normal, themeColor(ColorRole::error), name, parent);
    label->setWordWrap(true);
    label->hide();
    return label;
}

// A tappable area that runs its action on a click or on Space/Enter.
class TapArea : public QAbstractButton {
public:
    TapArea(std::function<void()> onTap, QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
            if (onTap)
                onTap();
        });
    }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!hasKeyboardFocus(this))
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(themeColor(ColorRole::primary), 1.5));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
};

} // namespace

RoundedBox::RoundedBox(const QColor& ground, int radius, QWidget* parent)
    : QFrame(parent), m_ground(ground), m_radius(radius) {}

void RoundedBox::setGround(const QColor& ground) {
    m_ground = ground;
    update();
}

void RoundedBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_ground);
    const qreal radius = std::min<qreal>(m_radius, height() / 2.0);
    p.drawRoundedRect(QRectF(rect()), radius, radius);
}

FloatingIconButton::FloatingIconButton(const QString& iconPath, std::function<void()> onTap,
                                       const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_iconPath(iconPath) {
    setAccessibleName(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(36, 36);
    trackKeyboardFocus(this);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

void FloatingIconButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FloatingIconButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void FloatingIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = themeColor(ColorRole::primary);
    if (isDown() || m_hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(primary, isDown() ? 60 : 30));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    if (hasKeyboardFocus(this)) {
        p.setPen(QPen(primary, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    paintTintedSvg(p, m_iconPath, QRectF(rect()).adjusted(8, 8, -8, -8), primary);
}

SendAddressOverlay::SendAddressOverlay(const QString& address, const std::optional<QString>& displayName,
                                       QWidget* parent)
    : RoundedBox(themeColor(ColorRole::surfaceContainer), 16, parent) {
    setObjectName(QStringLiteral("send_address_overlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 6, 6, 6);
    column->setSpacing(0);
    m_nameLine = kitLabel(QString(), 16, QFont::Medium, themeColor(ColorRole::onSurface),
                          QStringLiteral("send_address_overlay_name"), this);
    m_addressLine = kitLabel(QString(), 16, QFont::Medium, themeColor(ColorRole::onSurface),
                             QStringLiteral("send_address_overlay_address"), this);
    for (QLabel* line : {m_nameLine, m_addressLine}) {
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(line);
    }
    setValues(address, displayName);
}

bool SendAddressOverlay::showsName() const {
    return !m_name.isEmpty() && m_name != m_address;
}

void SendAddressOverlay::setValues(const QString& address, const std::optional<QString>& displayName) {
    m_address = address;
    m_name = displayName.value_or(QString());
    const bool two = showsName();
    m_nameLine->setVisible(two);
    // Under a name the address is the lesser line.
    const QColor addressColor = themeColor(two ? ColorRole::onSurfaceVariant : ColorRole::onSurface);
    m_addressLine->setFont(kit::addressFont(kitFont(two ? 12 : 16, two ? QFont::Normal : QFont::Medium)));
    m_addressLine->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(kit::cssColor(addressColor)));
    elide();
}

void SendAddressOverlay::resizeEvent(QResizeEvent* event) {
    RoundedBox::resizeEvent(event);
    elide();
}

void SendAddressOverlay::elide() {
    const int width = std::max(0, contentsRect().width() - 20);
    m_nameLine->setText(m_nameLine->fontMetrics().elidedText(m_name, Qt::ElideRight, width));
    m_addressLine->setText(m_addressLine->fontMetrics().elidedText(m_address, Qt::ElideRight, width));
}

NewSendAmountInput::NewSendAmountInput(QLineEdit* controller, NewSendAmountInputArgs args, QWidget* parent)
    : QWidget(parent), m_field(controller), m_args(std::move(args)) {
    setObjectName(QStringLiteral("new_send_amount_input"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const QColor plain = themeColor(ColorRole::surfaceContainer);
    const QColor raised = roleOrSurface(ColorRole::surfaceContainerHighest);
    auto* frame = new RoundedBox(m_args.canSelectAsset ? raised : plain, 16, this);
    frame->setObjectName(QStringLiteral("new_send_amount_frame"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);

    auto* left = new RoundedBox(plain, 12, frame);
    auto* leftRow = new QHBoxLayout(left);
    leftRow->setContentsMargins(12, 4, 4, 4);
    m_field->setParent(left);
    m_field->setPlaceholderText(m_args.decimals == 0 ? QStringLiteral("0") : QStringLiteral("0.00"));
    // No typing filter: one that drops what it refuses turns "1e308" into 1308. The validator judges.
    m_field->setValidator(nullptr);
    // A keyboard with digits, and a decimal point only when the amount has a fraction.
    m_field->setInputMethodHints(m_args.decimals == 0 ? Qt::ImhDigitsOnly : Qt::ImhFormattedNumbersOnly);
    m_field->setAccessibleName(S::current().transaction_details_amount());
    styleField(m_field, 18, themeColor(ColorRole::onSurface));
    leftRow->addWidget(m_field, 1);
    auto* paste = new FloatingIconButton(
        QStringLiteral("assets/new-ui/paste.svg"), [this] { this->paste(); }, S::current().paste(), left);
    paste->setObjectName(QStringLiteral("new_send_amount_paste"));
    leftRow->addWidget(paste);
    row->addWidget(left, 1);

    auto* selector = new TapArea(m_args.onSelectAsset, frame);
    selector->setObjectName(QStringLiteral("new_send_amount_selector"));
    selector->setFocusPolicy(Qt::StrongFocus);
    trackKeyboardFocus(selector);
    auto* selectorRow = new QHBoxLayout(selector);
    selectorRow->setContentsMargins(10, 6, 8, 6);
    selectorRow->setSpacing(6);
    if (m_args.canSelectAsset && !m_args.iconPath.isEmpty())
        selectorRow->addWidget(assetIcon(m_args.iconPath, 24, QColor(), selector));
    selectorRow->addWidget(kitLabel(m_args.symbol, 16, QFont::DemiBold, themeColor(ColorRole::onSurface),
                                    QStringLiteral("new_send_amount_symbol"), selector));
    if (m_args.canSelectAsset) {
        selectorRow->addWidget(assetIcon(QStringLiteral("assets/new-ui/chooser.svg"), 18,
                                         themeColor(ColorRole::onSurface), selector));
        selector->setAccessibleName(S::current().select_asset());
        selector->setAccessibleDescription(m_args.symbol);
    } else {
        selector->setAccessibleName(m_args.symbol);
    }
    row->addWidget(selector);
    column->addWidget(frame);

    m_error = errorLine(this, QStringLiteral("new_send_amount_error"));
    column->addWidget(m_error);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty())
            showError(std::nullopt);
        else
            validate();
    });
    if (!m_field->text().isEmpty())
        validate();
    else
        showError(m_args.notice);
}

void NewSendAmountInput::showError(const std::optional<QString>& error) {
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
    m_error->setAccessibleName(error ? S::current().amount() + *error : QString());
}

QString NewSendAmountInput::shownError() const {
    return m_error->isHidden() ? QString() : m_error->text();
}

bool NewSendAmountInput::validate() {
    const std::optional<QString> error = m_args.validator ? m_args.validator(m_field->text()) : std::nullopt;
    showError(error);
    return !error;
}

void NewSendAmountInput::paste() {
    const QString text = clipboardText();
    if (text.isEmpty())
        return;
    // The validator, not the typing filter, judges a pasted amount.
    m_field->setText(text);
    m_field->setCursorPosition(static_cast<int>(text.size()));
}

QString formatMaxAmount(const QString& text) {
    // Read and rounded as decimal digits: a double keeps 17 of them, and a balance of 2^256 - 1 wei
    // has 78.
    static const QRegularExpression number(QStringLiteral("^(-?)([0-9]*)(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch match = number.match(text.trimmed());
    if (!match.hasMatch() || match.captured(2).size() + match.captured(3).size() == 0)
        return text;
    const QString fraction = match.captured(3);
    const int scale = int(fraction.size());
    const BigInt units = bigIntFromDecimalDigits(match.captured(2) + fraction);
    if (units == 0)
        return QStringLiteral("0");
    // The first digit's place (0 for the ones) decides the places kept: 8 significant digits, and whole
    // numbers from 10^8 on.
    const int first = int(units.str().size()) - 1 - scale;
    const int places = first >= 8 ? 0 : 7 - first;
    BigInt kept = units;
    if (places < scale) {
        const BigInt unit = pow10(scale - places);
        kept = units / unit;
        if ((units % unit) * 2 >= unit)
            ++kept;
    }
    const QString shown = formatFixed(kept, std::min(places, scale));
    return match.captured(1).isEmpty() ? shown : QLatin1Char('-') + shown;
}

QString fiatBarOtherAmount(const FiatAmountBarArgs& args) {
    const QString& typed = args.isFiatEntry ? args.cryptoAmount : args.fiatAmount;
    QString amount;
    if (!args.priceKnown)
        amount = unknownValueText();
    else if (typed.isEmpty())
        amount = QStringLiteral("0");
    else
        amount = args.isFiatEntry ? withMaxDecimals(typed, 8) : typed;
    return amount + QLatin1Char(' ') + (args.isFiatEntry ? args.cryptoSymbol : args.fiatSymbol);
}

FiatAmountBar::FiatAmountBar(FiatAmountBarArgs args, QWidget* parent)
    : QWidget(parent), m_args(std::move(args)) {
    setObjectName(QStringLiteral("fiat_amount_bar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QColor text = m_args.textColor.value_or(themeColor(ColorRole::onSurface));

    auto* switchBox =
        new RoundedBox(m_args.switchColor.value_or(themeColor(ColorRole::surfaceContainer)), 18, this);
    switchBox->setFixedSize(36, 36);
    auto* switchLayout = new QHBoxLayout(switchBox);
    switchLayout->setContentsMargins(0, 0, 0, 0);
    auto* switchButton = new FloatingIconButton(QStringLiteral("assets/new-ui/switch.svg"), m_args.onSwitch,
                                                S::current().switch_input_currency(), switchBox);
    switchButton->setObjectName(QStringLiteral("fiat_amount_bar_switch"));
    switchLayout->addWidget(switchButton);
    row->addWidget(switchBox);

    auto* other = new TapArea(m_args.onSwitch, this);
    other->setObjectName(QStringLiteral("fiat_amount_bar_other"));
    const QString otherText = fiatBarOtherAmount(m_args);
    other->setAccessibleName(otherText);
    auto* otherRow = new QHBoxLayout(other);
    otherRow->setContentsMargins(2, 2, 2, 2);
    otherRow->addWidget(
        kitLabel(otherText, 14, QFont::Medium, text, QStringLiteral("fiat_amount_bar_other_text"), other));
    row->addWidget(other);
    row->addStretch(1);

    if (!m_args.maxAmount || m_args.maxAmount->isEmpty())
        return;
    // The label ends in one full stop, also where the language's own word already has one ("Макс.").
    QString maxText = S::current().max();
    if (!maxText.endsWith(QLatin1Char('.')))
        maxText += QLatin1Char('.');
    auto* maxLabel = kitLabel(maxText, 14, QFont::Medium, text,
                              QStringLiteral("fiat_amount_bar_max_label"), this);
    maxLabel->setAccessibleName(QString());
    row->addWidget(maxLabel);
    const QColor pillGround = m_args.maxBackgroundColor.value_or(
        m_args.switchColor.value_or(themeColor(ColorRole::surfaceContainer)));
    auto* pill = new TapArea(m_args.onMax, this);
    pill->setObjectName(QStringLiteral("fiat_amount_bar_max"));
    pill->setFocusPolicy(Qt::StrongFocus);
    trackKeyboardFocus(pill);
    const QString formatted = formatMaxAmount(*m_args.maxAmount);
    pill->setAccessibleName(S::current().max());
    pill->setAccessibleDescription(formatted);
    auto* pillLayout = new QHBoxLayout(pill);
    pillLayout->setContentsMargins(0, 0, 0, 0);
    auto* ground = new RoundedBox(pillGround, 999, pill);
    ground->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* groundLayout = new QHBoxLayout(ground);
    groundLayout->setContentsMargins(12, 6, 12, 6);
    groundLayout->addWidget(kitLabel(formatted, 14, QFont::DemiBold,
                                     m_args.maxTextColor.value_or(themeColor(ColorRole::primary)),
                                     QStringLiteral("fiat_amount_bar_max_text"), ground));
    pillLayout->addWidget(ground);
    row->addWidget(pill);
}

NewSendMemoInput::NewSendMemoInput(QLineEdit* controller, int maxLength,
                                   const std::optional<QString>& hintText,
                                   const std::optional<QString>& disclaimer, QWidget* parent)
    : QWidget(parent), m_field(controller), m_maxLength(maxLength) {
    setObjectName(QStringLiteral("new_send_memo_input"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* box = new RoundedBox(themeColor(ColorRole::surfaceContainer), 16, this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 6, 6, 6);
    m_field->setParent(box);
    const QString hint = hintText.value_or(S::current().memo_optional());
    m_field->setPlaceholderText(hint);
    m_field->setAccessibleName(hint);
    m_field->setMaxLength(maxLength);
    styleField(m_field, 16, themeColor(ColorRole::onSurface));
    row->addWidget(m_field, 1);
    auto* paste = new FloatingIconButton(
        QStringLiteral("assets/new-ui/paste.svg"), [this] { this->paste(); }, S::current().paste(), box);
    paste->setObjectName(QStringLiteral("new_send_memo_paste"));
    row->addWidget(paste);
    column->addWidget(box);

    auto* under = new QHBoxLayout;
    under->setContentsMargins(4, 0, 4, 0);
    auto* note =
        kitLabel(disclaimer.value_or(S::current().memo_disclaimer()), 12, QFont::Normal,
                 themeColor(ColorRole::onSurfaceVariant), QStringLiteral("new_send_memo_disclaimer"), this);
    note->setWordWrap(true);
    under->addWidget(note, 1);
    m_counter = kitLabel(QString(), 12, QFont::Medium, themeColor(ColorRole::primary),
                         QStringLiteral("new_send_memo_counter"), this);
    m_counter->setAccessibleName(QString());
    under->addWidget(m_counter, 0, Qt::AlignTop);
    column->addLayout(under);
    connect(m_field, &QLineEdit::textChanged, this, [this] { updateCounter(); });
    updateCounter();
}

void NewSendMemoInput::paste() {
    const QString text = clipboardText();
    if (!text.isEmpty())
        m_field->setText(text);
}

void NewSendMemoInput::updateCounter() {
    m_counter->setText(QStringLiteral("%1 / %2").arg(m_field->text().size()).arg(m_maxLength));
}

QString syncingIndicatorText(const SyncStatusPtr& status) {
    QString eta;
    if (const auto* syncing = dynamic_cast<const SyncingSyncStatus*>(status.get()))
        eta = syncing->getFormattedEta().value_or(QString());
    return S::current().synchronizing() + QStringLiteral("... ") + eta;
}

class SendSyncingIndicator::Progress : public QWidget {
public:
    Progress(double value, QWidget* parent) : QWidget(parent), m_value(std::clamp(value, 0.0, 1.0)) {
        setFixedSize(16, 16);
        setObjectName(QStringLiteral("send_syncing_progress"));
        setAccessibleName(S::current().synchronizing());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.setPen(QPen(withAlpha(kWarningText, 70), 2));
        p.drawEllipse(box);
        p.setPen(QPen(kWarningText, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(box, 90 * 16, -static_cast<int>(std::lround(m_value * 360 * 16)));
    }

private:
    double m_value;
};

SendSyncingIndicator::SendSyncingIndicator(SyncStatusPtr syncStatus, QWidget* parent)
    : RoundedBox(kWarningGround, 999, parent) {
    setObjectName(QStringLiteral("send_syncing_indicator"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 14, 6);
    row->setSpacing(8);
    const double progress = syncStatus ? syncStatus->progress() : 0.0;
    if (progress > 0)
        row->addWidget(new Progress(progress, this));
    const QString text = syncingIndicatorText(syncStatus);
    auto* label = kitLabel(text, 13, QFont::Medium, kWarningText, QStringLiteral("send_syncing_text"), this);
    row->addWidget(label);
    setAccessibleName(text);
    if (progress > 0)
        setAccessibleDescription(QString::number(std::lround(progress * 100)) + QLatin1Char('%'));
}

} // namespace qv::newui
