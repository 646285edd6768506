#include "ui/new/send/l2_send_external_modal.h"

#include "core_services/payment_uri.h"
#include "core_services/print_v.h"
#include "l10n/texts.h"
#include "proxies/proxy_globals.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/qr_image.h"
#include "ui/classic/kit/typography.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/new_primary_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace qv::newui {

namespace {

std::shared_ptr<Output> firstOutput(SendViewModel& vm) {
    return reactive::untracked([&] { return vm.outputs.size() ? vm.outputs[0] : nullptr; });
}

QString firstOutputText(SendViewModel& vm, bool address) {
    const auto output = firstOutput(vm);
    if (!output)
        return {};
    return reactive::untracked([&] { return address ? output->address.get() : output->cryptoAmount.get(); });
}

QWidget* titleBlock(bool lightning, QWidget* parent) {
    auto* block = new QWidget(parent);
    auto* row = new QHBoxLayout(block);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (lightning) {
        QWidget* icon =
            assetIcon(QStringLiteral("assets/new-ui/lightning_deposit_help.svg"), 24, QColor(), block);
        icon->setObjectName(QStringLiteral("l2_external_lightning_icon"));
        row->addWidget(icon);
    }
    row->addWidget(kitLabel(S::current().bitcoin_lightning_deposit(), 18, 600,
                            themeColor(kit::ColorRole::onSurface), QStringLiteral("l2_external_title"),
                            block));
    return block;
}

QWidget* amountRow(const QString& amount, const QString& ticker, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QColor text = themeColor(kit::ColorRole::onSurface);
    row->addStretch(1);
    row->addWidget(kitLabel(S::current().send_exactly(), 15, 400, text,
                            QStringLiteral("l2_external_send_exactly"), holder));
    QLabel* box = kitLabel(amount + QLatin1Char(' ') + ticker, 15, 600, text,
                           QStringLiteral("l2_external_amount"), holder);
    box->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; padding: 4px 10px; }")
                           .arg(themeColor(kit::ColorRole::surfaceContainerHigh).name()));
    row->addWidget(box);
    row->addWidget(kitLabel(S::current().to() + QLatin1Char(':'), 15, 400, text,
                            QStringLiteral("l2_external_to"), holder));
    row->addStretch(1);
    return holder;
}

} // namespace

L2SendExternalModal::L2SendExternalModal(std::shared_ptr<SendViewModel> sendViewModel,
                                         std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_vm(std::move(sendViewModel)) {
    setObjectName(QStringLiteral("l2_send_external_modal"));
    const auto wallet = reactive::untracked([&] { return m_vm->wallet.get(); });
    const WalletType type = wallet ? wallet->type() : WalletType::none;
    const CryptoCurrency::Ptr currency =
        reactive::untracked([&] { return m_vm->selectedCryptoCurrency.get(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(14);
    ModalTopBarOptions bar;
    bar.leadingWidget = titleBlock(type == WalletType::bitcoin, this);
    bar.trailingIcon = KitIcon::close();
    bar.trailingSemanticLabel = S::current().close();
    bar.onTrailingPressed = close;
    column->addWidget(new ModalTopBar(QString(), bar, this));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(18, 0, 18, 0);
    body->setSpacing(14);
    body->addWidget(amountRow(firstOutputText(*m_vm, false), currency ? currency->title() : QString(), this));

    m_qrArea = new QWidget(this);
    m_qrArea->setObjectName(QStringLiteral("l2_external_qr_area"));
    m_qrArea->setFixedSize(qrSide(), qrSide());
    m_qrArea->setCursor(Qt::PointingHandCursor);
    m_qrArea->setFocusPolicy(Qt::TabFocus);
    m_qrArea->installEventFilter(this);
    auto* spinnerBox = new QVBoxLayout(m_qrArea);
    spinnerBox->setContentsMargins(0, 0, 0, 0);
    m_spinner = new kit::BusySpinner(32, kit::ColorRole::primary, m_qrArea);
    m_spinner->setObjectName(QStringLiteral("l2_external_loading"));
    spinnerBox->addWidget(m_spinner, 0, Qt::AlignCenter);
    body->addWidget(m_qrArea, 0, Qt::AlignHCenter);

    QLabel* address = kit::buildSegmentedAddress(firstOutputText(*m_vm, true), type, this);
    address->setObjectName(QStringLiteral("l2_external_address"));
    QFont mono = address->font();
    mono.setFamilies(kit::monospaceFontFamilies());
    address->setFont(mono);
    address->setAlignment(Qt::AlignCenter);
    address->setWordWrap(true);
    body->addWidget(address);

    auto* warning = new QLabel(S::current().send_external_desc(), this);
    warning->setObjectName(QStringLiteral("l2_external_disclaimer"));
    warning->setWordWrap(true);
    warning->setAlignment(Qt::AlignCenter);
    warning->setFont(kitFont(14, 500));
    warning->setStyleSheet(QStringLiteral(
        "QLabel { background: #8E5800; color: #FFB84E; border-radius: 14px; padding: 12px; }"));
    body->addWidget(warning);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* copy = new NewPrimaryButton(
        S::current().copy(), themeColor(kit::ColorRole::primary), themeColor(kit::ColorRole::onPrimary),
        [this] { kit::ClipboardUtil::copyToClipboard(this, firstOutputText(*m_vm, true)); }, this);
    copy->setObjectName(QStringLiteral("l2_external_copy"));
    auto* sent =
        new NewPrimaryButton(S::current().sent_the_funds(), themeColor(kit::ColorRole::surfaceContainer),
                             themeColor(kit::ColorRole::onSurface), close, this);
    sent->setObjectName(QStringLiteral("l2_external_sent"));
    buttons->addWidget(copy, 1);
    buttons->addWidget(sent, 1);
    body->addLayout(buttons);
    column->addLayout(body);

    m_resize = new QVariantAnimation(this);
    m_resize->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_resize, &QVariantAnimation::valueChanged, this, [this](const QVariant& side) {
        m_qrArea->setFixedSize(side.toInt(), side.toInt());
        placeCode(side.toInt());
    });

    [](QPointer<L2SendExternalModal> self) -> QCoro::Task<> {
        if (self)
            co_await self->start();
    }(this);
}

L2SendExternalModal::~L2SendExternalModal() {
    *m_alive = false;
}

int L2SendExternalModal::qrSide() const {
    // The width of the application's window, which a sheet never exceeds.
    const QWidget* top = this;
    while (top->parentWidget())
        top = top->parentWidget();
    const int width = std::min(top == this ? 420 : top->width(), int(ModalSheet::kMaxWidth));
    return int(width * (m_isQrExpanded ? kExpandedShare : kSmallShare));
}

QCoro::Task<> L2SendExternalModal::start() {
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<SendViewModel> vm = m_vm;
    const auto wallet = reactive::untracked([&] { return vm->wallet.get(); });
    if (!wallet)
        co_return;
    const QString amount = firstOutputText(*vm, false);
    std::shared_ptr<PaymentURI> uri;
    try {
        // The wallet keeps this receive type after the modal closes.
        if (Bitcoin* proxy = bitcoin()) {
            if (wallet->type() == WalletType::bitcoin)
                co_await proxy->setAddressType(*wallet, QStringLiteral("Lightning"));
            else if (wallet->type() == WalletType::litecoin)
                co_await proxy->setAddressType(*wallet, QStringLiteral("MWEB"));
        }
        uri = co_await wallet->walletAddresses().getPaymentRequestUri(amount);
    } catch (const std::exception& e) {
        // The indicator stays: the user can still copy the address or close.
        printV(QStringLiteral("Layer-two deposit request failed: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (!*alive || !uri)
        co_return;
    m_paymentUri = uri->toString();
    showCode();
}

void L2SendExternalModal::showCode() {
    m_spinner->hide();
    placeCode(m_qrArea->width());
}

void L2SendExternalModal::placeCode(int side) {
    if (!m_paymentUri)
        return;
    if (m_code && m_code->width() == side)
        return;
    delete m_code;
    kit::QrImageOptions options;
    options.size = side;
    const CryptoCurrency::Ptr currency =
        reactive::untracked([&] { return m_vm->selectedCryptoCurrency.get(); });
    if (currency && currency->iconPath())
        options.embeddedImagePath = currency->iconPath();
    options.semanticsLabel = tr("Payment request");
    m_code = new kit::QrImage(*m_paymentUri, options, m_qrArea);
    m_code->setObjectName(QStringLiteral("l2_external_qr"));
    m_code->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_code->setGeometry(0, 0, side, side);
    m_code->show();
}

void L2SendExternalModal::toggleQr() {
    const int from = m_qrArea->width();
    m_isQrExpanded = !m_isQrExpanded;
    const int to = qrSide();
    m_resize->stop();
    const int duration = animationMs(kResizeMs);
    if (duration <= 0) {
        m_qrArea->setFixedSize(to, to);
        placeCode(to);
        return;
    }
    m_resize->setDuration(duration);
    m_resize->setStartValue(from);
    m_resize->setEndValue(to);
    m_resize->start();
}

bool L2SendExternalModal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_qrArea && m_paymentUri) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && m_qrArea->rect().contains(mouse->position().toPoint()))
                toggleQr();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                toggleQr();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* openL2SendExternalModal(QWidget* context, std::shared_ptr<SendViewModel> sendViewModel) {
    QWidget* made = nullptr;
    showModalSheet(context, [&](ModalSheet& sheet) -> QWidget* {
        QPointer<ModalSheet> guard(&sheet);
        made = new L2SendExternalModal(
            std::move(sendViewModel),
            [guard] {
                if (guard)
                    guard->close();
            },
            &sheet);
        return made;
    });
    return made;
}

void L2SendExternalModal::retranslate() {
    const S& s = S::current();
    const auto set = [this](const char* name, const QString& text) {
        if (auto* label = findChild<QLabel*>(QLatin1String(name)))
            label->setText(text);
    };
    set("l2_external_title", s.bitcoin_lightning_deposit());
    set("l2_external_send_exactly", s.send_exactly());
    set("l2_external_to", s.to() + QLatin1Char(':'));
    set("l2_external_disclaimer", s.send_external_desc());
    if (auto* copy = findChild<NewPrimaryButton*>(QStringLiteral("l2_external_copy")))
        copy->setText(s.copy());
    if (auto* sent = findChild<NewPrimaryButton*>(QStringLiteral("l2_external_sent")))
        sent->setText(s.sent_the_funds());
}

void L2SendExternalModal::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
