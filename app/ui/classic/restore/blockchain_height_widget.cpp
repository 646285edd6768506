#include "ui/classic/restore/blockchain_height_widget.h"

#include "app_core/exception_handler.h"
#include "core/qova_exception.h"
#include "core_services/block_heights.h"
#include "l10n/texts.h"
#include "lifecycle/proxy_access.h"
#include "proxies/proxy_globals.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/checkboxes.h"
#include "ui/classic/kit/date_picker.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <limits>

namespace qv {

namespace {

QLabel* noteLabel(const QString& text, const QString& key, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(key);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

BlockchainHeightWidget::BlockchainHeightWidget(BlockchainHeightOptions options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("blockchain_height_widget"));
    const bool sp = m_options.isSilentPaymentsScan;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    kit::BaseTextFormFieldOptions height;
    height.key = m_options.blockHeightTextFieldKey.isEmpty()
                     ? QStringLiteral("blockchain_height_textfield_key")
                     : m_options.blockHeightTextFieldKey;
    height.hintText = sp ? S::current().silent_payments_scan_from_height()
                         : S::current().widgets_restore_from_blockheight();
    height.keyboardType = kit::KeyboardType::number;
    height.autocorrect = false;
    height.enableSuggestions = false;
    m_heightField = new kit::BaseTextFormField(height, this);
    connect(m_heightField, &kit::BaseTextFormField::textChanged, this,
            [this](const QString& text) { onHeightTextChanged(text); });
    column->addWidget(m_heightField);

    if (!m_options.hasDatePicker) {
        retranslate();
        return;
    }
    m_or = noteLabel(QString(), QStringLiteral("blockchain_height_or_label"), this);
    column->addWidget(m_or);
    kit::BaseTextFormFieldOptions date;
    date.key = QStringLiteral("blockchain_height_date_textfield_key");
    date.hintText =
        sp ? S::current().silent_payments_scan_from_date() : S::current().widgets_restore_from_date();
    date.readOnly = true;
    date.enableInteractiveSelection = false;
    m_dateField = new kit::BaseTextFormField(date, this);
    m_dateField->editor()->installEventFilter(this);
    m_dateField->editor()->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_dateField);

    if (sp) {
        auto* row = new QHBoxLayout;
        auto* caption = new QLabel(this);
        m_singleScanCaption = caption;
        caption->setObjectName(QStringLiteral("blockchain_height_single_scan_label"));
        row->addWidget(caption);
        row->addStretch();
        m_switch = new kit::StandardSwitch(m_options.doSingleScan, [this] {
            if (m_options.toggleSingleScan)
                m_options.toggleSingleScan();
        });
        m_switch->setObjectName(QStringLiteral("blockchain_height_single_scan_switch_key"));
        m_switch->setParent(this);
        row->addWidget(m_switch);
        column->addLayout(row);
    }
    m_note = noteLabel(QString(), QStringLiteral("blockchain_height_note"), this);
    column->addWidget(m_note);
    retranslate();
}

void BlockchainHeightWidget::retranslate() {
    const bool sp = m_options.isSilentPaymentsScan;
    m_heightField->lineEdit()->setPlaceholderText(sp ? S::current().silent_payments_scan_from_height()
                                                     : S::current().widgets_restore_from_blockheight());
    if (m_dateField)
        m_dateField->lineEdit()->setPlaceholderText(sp ? S::current().silent_payments_scan_from_date()
                                                       : S::current().widgets_restore_from_date());
    if (m_or)
        m_or->setText(S::current().widgets_or());
    if (m_singleScanCaption)
        m_singleScanCaption->setText(S::current().scan_one_block());
    if (m_note)
        m_note->setText(sp ? S::current().silent_payments_scan_from_date_or_blockheight()
                           : S::current().restore_from_date_or_blockheight());
}

void BlockchainHeightWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void BlockchainHeightWidget::setDoSingleScan(bool value) {
    m_options.doSingleScan = value;
    if (m_switch)
        m_switch->setValue(value);
}

void BlockchainHeightWidget::clear() {
    m_heightField->setText(QString());
    if (m_dateField)
        m_dateField->setText(QString());
}

int BlockchainHeightWidget::parseHeight(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    bool ok = false;
    const int value = digits.toInt(&ok);
    return ok ? value : 0;
}

void BlockchainHeightWidget::onHeightTextChanged(const QString& text) {
    const bool entered = !text.isEmpty();
    if (!entered && m_dateField)
        m_dateField->setText(QString());
    if (m_options.onHeightOrDateEntered)
        m_options.onHeightOrDateEntered(entered);
    m_height = parseHeight(text);
    if (m_options.onHeightChange)
        m_options.onHeightChange(m_height);
}

bool BlockchainHeightWidget::eventFilter(QObject* watched, QEvent* event) {
    if (m_dateField && watched == m_dateField->editor()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            openDatePicker();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                openDatePicker();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BlockchainHeightWidget::openDatePicker() {
    // One picker at a time: a second tap while it is open would stack another.
    if (m_picking)
        return;
    ExceptionHandler::runGuarded(selectDate());
}

QCoro::Task<int> BlockchainHeightWidget::heightByDate(QDate date, WalletType type, bool isSilentPaymentsScan,
                                                      std::function<QCoro::Task<bool>()> mempoolAPIEnabled) {
    const QDateTime moment = date.startOfDay();
    if (isSilentPaymentsScan) {
        Bitcoin& proxy = requireProxy(bitcoin(), WalletType::bitcoin);
        bool useApi = false;
        if (mempoolAPIEnabled)
            useApi = co_await mempoolAPIEnabled();
        const qint64 height = co_await proxy.getHeightByDate(useApi, moment);
        co_return static_cast<int>(height);
    }
    switch (type) {
    case WalletType::monero:
        co_return static_cast<int>(getMoneroHeigthByDate(moment));
    case WalletType::zcash:
        co_return static_cast<int>(ZcashHeight::getBlockHeightByTime(moment));
    default:
        throw BadWalletTypeException(QStringLiteral("unknown currency in BlockchainHeightWidget"));
    }
}

QCoro::Task<> BlockchainHeightWidget::selectDate() {
    const QPointer<BlockchainHeightWidget> self(this);
    m_picking = true;
    const QDateTime now = m_options.now();
    const QDate initial = now.addSecs(-86400).date();
    std::optional<QDate> picked;
    try {
        picked = co_await kit::showDatePicker(this, initial, firstDate(), now.date());
    } catch (...) {
        if (self)
            m_picking = false;
        throw;
    }
    if (!self)
        co_return;
    m_picking = false;
    if (!picked)
        co_return;
    const WalletType type = m_options.walletType;
    const bool sp = m_options.isSilentPaymentsScan;
    const std::function<QCoro::Task<bool>()> flag = m_options.bitcoinMempoolAPIEnabled;
    const int height = co_await heightByDate(*picked, type, sp, flag);
    if (!self)
        co_return;
    m_dateField->setText(picked->toString(QStringLiteral("yyyy-MM-dd")));
    m_heightField->setText(QString::number(height));
    m_height = height;
    if (m_options.onHeightChange)
        m_options.onHeightChange(height);
}

} // namespace qv
