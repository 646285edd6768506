#include "ui/new/send/send_transaction_details.h"

#include "l10n/texts.h"
#include "ui/new/send/hardware_wallet_proceed_message.h"

#include "app_core/amount_parsing_proxy.h"
#include "core/amount_text.h"
#include "proxies/proxy_globals.h"
#include "settings/fiat_currency.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/kit/heading_label.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/send/multi_send_address_preview.h"
#include "ui/new/send/send_confirm_bottom.h"
#include "ui/new/send/send_inputs.h"
#include "ui/new/send/send_totals.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::newui {

using kit::ColorRole;

namespace {

constexpr int kSide = 18;

bool same(const CryptoCurrency::Ptr& a, const CryptoCurrency::Ptr& b) {
    return CryptoCurrencyPtrEqual{}(a, b);
}

QString displayOf(const AmountParsingProxy* proxy, const Money& amount) {
    return proxy ? proxy->asDisplayString(amount) : amount.toString();
}

// The address a recipient is paid at: the one a typed name resolved to, else the text as typed.
QString shownAddress(const Output& output) {
    return output.isParsedAddress.get() ? output.extractedAddress.get() : output.address.get();
}

bool paysOverLightning(const Output& output, const CryptoCurrency::Ptr& selected) {
    return isLightningRecipient(output.address.get(), output.isParsedAddress.get(),
                                output.parsedAddress.get().addressFor(selected));
}

QLabel* secondary(const QString& text, qreal size, const QString& name, QWidget* parent) {
    return kitLabel(text, size, QFont::Normal, themeColor(ColorRole::onSurfaceVariant), name, parent);
}

QFrame* card(QWidget* parent, const QString& name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 16px; }")
                             .arg(name, kit::cssColor(themeColor(ColorRole::surfaceContainer))));
    return frame;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;")
                            .arg(kit::cssColor(withAlpha(themeColor(ColorRole::outlineVariant), 160))));
    return line;
}

// A titled block whose rows show after a tap on the title; the title says how many rows it holds.
class ExpandableSection : public QWidget {
public:
    ExpandableSection(const QString& title, QWidget* body, QWidget* parent) : QWidget(parent), m_body(body) {
        setObjectName(QStringLiteral("send_recipients_section"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_header = new QPushButton(this);
        m_header->setObjectName(QStringLiteral("send_recipients_section_header"));
        m_header->setCursor(Qt::PointingHandCursor);
        m_header->setAccessibleName(title);
        m_header->setFont(kitFont(15, QFont::Medium));
        m_header->setMinimumHeight(44);
        m_title = title;
        m_header->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                           "text-align: left; padding: 0 14px; }")
                .arg(kit::cssColor(themeColor(ColorRole::onSurface))));
        column->addWidget(m_header);
        body->setParent(this);
        column->addWidget(body);
        QObject::connect(m_header, &QPushButton::clicked, this, [this] { setExpanded(!m_expanded); });
        setExpanded(false);
    }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded) {
        m_expanded = expanded;
        m_body->setVisible(expanded);
        // An arrow that turns with the state, so the header reads as something that opens.
        m_header->setText(m_title + (expanded ? QStringLiteral("  \u25B4") : QStringLiteral("  \u25BE")));
        m_header->setAccessibleDescription(expanded ? tr("Collapse") : tr("Expand"));
    }

private:
    QWidget* m_body;
    QPushButton* m_header = nullptr;
    QString m_title;
    bool m_expanded = false;
};

} // namespace

SendReview sendReview(const SendViewModel& viewModel) {
    SendReview review;
    const auto proxyHolder = viewModel.amountParsingProxy.get();
    const AmountParsingProxy* proxy = proxyHolder.get();
    const QString language = viewModel.languageCode.get();
    const CryptoCurrency::Ptr selected = viewModel.selectedCryptoCurrency.get();
    const CryptoCurrency::Ptr sendCurrency = viewModel.currency();
    const FiatCurrency* fiat = viewModel.fiatCurrency.get();
    const QString fiatTitle = fiat ? fiat->title() : QString();
    const std::vector<std::shared_ptr<Output>> outputs = viewModel.outputs.values();
    const std::shared_ptr<PendingTransaction> pending = viewModel.pendingTransaction.get();

    if (pending) {
        review.totalAmount = displayOf(proxy, pending->amount());
        review.fee = displayOf(proxy, pending->fee());
        review.fiatTotal = viewModel.pendingTransactionFiatAmountFormatted.get();
        review.fiatFee = viewModel.pendingTransactionFeeFiatAmountFormatted.get();
    } else {
        const QString spendable = viewModel.balance.get();
        try {
            const Money total = sumByMoney(
                outputs,
                [&](const std::shared_ptr<Output>& o) {
                    if (o->sendAll.get()) {
                        const auto parsed = proxy ? proxy->tryParseCryptoString(spendable, selected)
                                                  : Money::tryParse(spendable, selected);
                        return parsed.value_or(Money::zero(selected));
                    }
                    return o->cryptoAmountMoney.get();
                },
                selected);
            review.totalAmount = displayOf(proxy, total);
        } catch (const std::exception&) {
            // An output still priced in another currency (the moment the asset changes) has no total.
            review.totalAmount = QStringLiteral("0");
        }
        try {
            // An estimate not made yet is a zero of the default currency; it adds nothing.
            std::vector<std::shared_ptr<Output>> estimated;
            for (const auto& o : outputs)
                if (!o->estimatedFee.get().isZero())
                    estimated.push_back(o);
            review.fee = displayOf(
                proxy, sumByMoney(
                           estimated, [](const std::shared_ptr<Output>& o) { return o->estimatedFee.get(); },
                           sendCurrency));
        } catch (const std::exception&) {
            review.fee = displayOf(proxy, Money::zero(sendCurrency));
        }
        review.fiatTotal = sumWithUnit(
            outputs, [](const std::shared_ptr<Output>& o) { return readFiatAmount(o->fiatAmount.get()); },
            fiatTitle);
        review.fiatFee = sumWithUnit(
            outputs,
            [](const std::shared_ptr<Output>& o) { return readFiatAmount(o->estimatedFeeFiatAmount.get()); },
            fiatTitle);
    }
    review.cryptoSymbol = proxy ? proxy->getCryptoSymbol(*selected) : selected->title().left(8);
    review.fee = withLocalSeperator(review.fee, language) + QLatin1Char(' ') +
                 (proxy ? proxy->getCryptoSymbol(*sendCurrency) : sendCurrency->title());
    review.fiatFee = withLocalSeperator(review.fiatFee, language);

    const bool anyLightning = std::any_of(outputs.begin(), outputs.end(),
                                          [&](const auto& o) { return paysOverLightning(*o, selected); });
    if (!outputs.empty() && !anyLightning &&
        (!outputs.front()->extractedAddress.get().isEmpty() || !outputs.front()->address.get().isEmpty())) {
        for (const auto& o : outputs) {
            QString plainFiat = o->fiatAmount.get();
            plainFiat.remove(QLatin1Char(','));
            review.recipients.push_back(
                {shownAddress(*o),
                 withLocalSeperator(o->roundedCryptoAmount(8), language) + QLatin1Char(' ') +
                     sendCurrency->title(),
                 withLocalSeperator(withDecimals(plainFiat.isEmpty() ? QStringLiteral("0") : plainFiat, 2),
                                    language) +
                     QLatin1Char(' ') + fiatTitle});
        }
    }
    review.notice = viewModel.pendingTransactionAdditionalCostNotice();
    if (viewModel.isElectrumWallet.get()) {
        if (same(selected, SendViewModel::lightningCurrency()))
            review.network = QStringLiteral("Lightning");
        else if (Bitcoin* proxyOfBitcoin = bitcoin(); proxyOfBitcoin && viewModel.wallet.get())
            review.network = networkDisplayName(proxyOfBitcoin->getNetworkName(*viewModel.wallet.get()));
        else
            review.network = QString();
    }
    return review;
}

QString networkDisplayName(const QString& storedName) {
    static const QRegularExpression stored(
        QStringLiteral("^([a-z]+(?:[A-Z][a-z]+)*)(Mainnet|Testnet|Regtest)$"));
    const QRegularExpressionMatch match = stored.match(storedName);
    if (!match.hasMatch())
        return storedName;
    QString coin = match.captured(1);
    for (qsizetype i = coin.size() - 1; i > 0; --i) {
        if (coin.at(i).isUpper())
            coin.insert(i, QLatin1Char(' '));
    }
    coin[0] = coin.at(0).toUpper();
    const QString kind = match.captured(2);
    return kind == QLatin1String("Mainnet") ? coin : coin + QLatin1Char(' ') + kind;
}

SendTransactionDetails::SendTransactionDetails(SendViewModel& viewModel, const QString& title,
                                               std::optional<QString> iconPath, std::function<void()> close,
                                               QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_close(std::move(close)) {
    setObjectName(QStringLiteral("send_transaction_details"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The header: the mode's picture or the coin's, then the title as the pane's heading.
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("send_details_header"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    const CryptoCurrency::Ptr sendCurrency = reactive::untracked([&] { return m_viewModel.currency(); });
    const QString icon =
        iconPath.value_or(sendCurrency ? sendCurrency->iconPath().value_or(QString()) : QString());
    if (!icon.isEmpty()) {
        QWidget* picture = assetIcon(icon, 28, QColor(), header);
        picture->setObjectName(QStringLiteral("send_details_icon"));
        headerRow->addWidget(picture);
    }
    auto* heading = new HeadingLabel(title, header);
    heading->setObjectName(QStringLiteral("send_details_title"));
    heading->setFont(kitFont(20, QFont::Medium));
    QPalette palette = heading->palette();
    palette.setColor(QPalette::WindowText, themeColor(ColorRole::onSurface));
    heading->setPalette(palette);
    headerRow->addWidget(heading);
    ModalTopBarOptions bar;
    bar.leadingWidget = header;
    bar.trailingIcon = KitIcon::close();
    bar.trailingSemanticLabel = S::current().close();
    bar.onTrailingPressed = [this] {
        if (m_close)
            m_close();
    };
    auto* topBar = new ModalTopBar(QString(), bar, this);
    topBar->setObjectName(QStringLiteral("send_details_top_bar"));
    m_topBar = topBar;
    outer->addWidget(topBar);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("send_details_scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_column = new QWidget;
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(kSide, 0, kSide, kSide);
    m_columnLayout->setSpacing(16);
    m_bottom = new SendConfirmBottomWidget(
        m_viewModel.state,
        [this] {
            // The owner goes with the commit, which may outlive the sheet and the page.
            [](SendViewModel* vm, std::shared_ptr<void> owner) -> QCoro::Task<> {
                (void)owner;
                try {
                    co_await vm->commitTransaction();
                } catch (const std::exception&) {
                    // Nothing was built to commit: the swipe of a sheet whose build was dropped.
                }
            }(&m_viewModel, m_owner);
        },
        [this] {
            if (m_close)
                m_close();
        },
        m_column);
    // A hardware wallet's payment waits for its device with the prompt to go on there.
    if (const auto wallet = reactive::untracked([&] { return m_viewModel.wallet.get(); });
        wallet && wallet->isHardwareWallet() && wallet->hardwareWalletType())
        m_bottom->setDevicePrompt(*wallet->hardwareWalletType(),
                                  proceedOnDeviceNotice(wallet->type(), *wallet->hardwareWalletType()));
    m_columnLayout->addWidget(m_bottom);
    // A pane taller than its rows keeps them at the top.
    m_columnLayout->addStretch(1);
    m_scroll->setWidget(m_column);
    outer->addWidget(m_scroll, 1);

    rebuild(reactive::untracked([&] { return sendReview(m_viewModel); }));
    m_disposers.push_back(reactive::reaction([this] { return sendReview(m_viewModel); },
                                             [this](const SendReview& review) { rebuild(review); }));
}

SendTransactionDetails::~SendTransactionDetails() = default;

void SendTransactionDetails::rebuild(const SendReview& review) {
    m_review = review;
    if (m_content) {
        // Out of the tree at once, so that nothing finds the old pane before it is deleted.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = new QWidget(m_column);
    m_content->setObjectName(QStringLiteral("send_details_content"));
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The amount block is read out as one.
    auto* amountBlock = new QWidget(m_content);
    amountBlock->setObjectName(QStringLiteral("send_details_amount_block"));
    amountBlock->setAccessibleName(review.totalAmount + QLatin1Char(' ') + review.cryptoSymbol +
                                   QLatin1Char('\n') + review.fiatTotal);
    auto* amountColumn = new QVBoxLayout(amountBlock);
    amountColumn->setContentsMargins(0, 6, 0, 0);
    amountColumn->setSpacing(2);
    auto* amountRow = new QHBoxLayout;
    amountRow->setSpacing(8);
    amountRow->addStretch(1);
    auto* total = kitLabel(review.totalAmount, 34, QFont::DemiBold, themeColor(ColorRole::onSurface),
                           QStringLiteral("send_details_total"), amountBlock);
    total->setTextInteractionFlags(Qt::TextSelectableByMouse);
    amountRow->addWidget(total, 0, Qt::AlignBaseline);
    amountRow->addWidget(
        secondary(review.cryptoSymbol, 22, QStringLiteral("send_details_symbol"), amountBlock), 0,
        Qt::AlignBaseline);
    amountRow->addStretch(1);
    amountColumn->addLayout(amountRow);
    auto* fiatTotal = secondary(review.fiatTotal, 16, QStringLiteral("send_details_fiat_total"), amountBlock);
    fiatTotal->setAlignment(Qt::AlignHCenter);
    fiatTotal->setVisible(!review.fiatTotal.isEmpty());
    amountColumn->addWidget(fiatTotal);
    column->addWidget(amountBlock);

    if (!review.recipients.empty()) {
        auto* block = new QWidget(m_content);
        block->setObjectName(QStringLiteral("send_details_recipients"));
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(8);
        blockColumn->addWidget(
            secondary(S::current().send_to(), 14, QStringLiteral("send_details_send_to"), block));
        QFrame* box = card(block, QStringLiteral("send_details_recipient_box"));
        auto* boxColumn = new QVBoxLayout(box);
        if (review.recipients.size() == 1) {
            boxColumn->setContentsMargins(14, 12, 14, 12);
            QLabel* address =
                kit::buildSegmentedAddress(review.recipients.front().address, WalletType::none, box);
            address->setObjectName(QStringLiteral("send_details_address"));
            address->setWordWrap(true);
            address->setTextInteractionFlags(Qt::TextSelectableByMouse);
            boxColumn->addWidget(address);
        } else {
            boxColumn->setContentsMargins(0, 4, 0, 4);
            auto* rows = new QWidget;
            auto* rowsColumn = new QVBoxLayout(rows);
            rowsColumn->setContentsMargins(0, 0, 0, 0);
            rowsColumn->setSpacing(0);
            for (std::size_t i = 0; i < review.recipients.size(); ++i) {
                const SendReview::Recipient& r = review.recipients[i];
                rowsColumn->addWidget(
                    new MultiSendAddressPreview(int(i + 1), r.address, r.amount, r.fiat, rows));
                if (i + 1 < review.recipients.size()) {
                    QFrame* line = divider(rows);
                    line->setObjectName(QStringLiteral("send_details_row_divider"));
                    rowsColumn->addWidget(line);
                }
            }
            boxColumn->addWidget(new ExpandableSection(QString::number(review.recipients.size()) +
                                                           QLatin1Char(' ') + S::current().addresses(),
                                                       rows, box));
        }
        blockColumn->addWidget(box);
        column->addWidget(block);
    }

    QFrame* feeBox = card(m_content, QStringLiteral("send_details_fee_box"));
    auto* feeColumn = new QVBoxLayout(feeBox);
    feeColumn->setContentsMargins(14, 12, 14, 12);
    feeColumn->setSpacing(10);
    auto* feeRow = new QHBoxLayout;
    feeRow->addWidget(kitLabel(S::current().fee(), 15, QFont::Medium, themeColor(ColorRole::onSurface),
                               QStringLiteral("send_details_fee_label"), feeBox),
                      0, Qt::AlignTop);
    auto* feeValues = new QVBoxLayout;
    feeValues->setSpacing(2);
    auto* fee = secondary(review.fee, 14, QStringLiteral("send_details_fee"), feeBox);
    auto* fiatFee = secondary(review.fiatFee, 13, QStringLiteral("send_details_fiat_fee"), feeBox);
    fiatFee->setVisible(!review.fiatFee.isEmpty());
    for (QLabel* label : {fee, fiatFee}) {
        label->setAlignment(Qt::AlignRight);
        feeValues->addWidget(label);
    }
    feeRow->addLayout(feeValues, 1);
    feeColumn->addLayout(feeRow);
    if (review.notice) {
        feeColumn->addWidget(divider(feeBox));
        auto* notice = secondary(*review.notice, 13, QStringLiteral("send_details_notice"), feeBox);
        notice->setWordWrap(true);
        feeColumn->addWidget(notice);
    }
    if (review.network) {
        feeColumn->addWidget(divider(feeBox));
        auto* networkRow = new QHBoxLayout;
        networkRow->addWidget(kitLabel(S::current().network(), 15, QFont::Medium,
                                       themeColor(ColorRole::onSurface),
                                       QStringLiteral("send_details_network_label"), feeBox));
        auto* network = secondary(*review.network, 14, QStringLiteral("send_details_network"), feeBox);
        network->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        networkRow->addWidget(network, 1);
        feeColumn->addLayout(networkRow);
    }
    column->addWidget(feeBox);

    m_columnLayout->insertWidget(0, m_content);
    m_content->show();
    updateGeometry();
}

QSize SendTransactionDetails::sizeHint() const {
    const int bar = m_topBar ? m_topBar->sizeHint().height() : 0;
    const int body = m_column ? m_column->sizeHint().height() : 0;
    return {QWidget::sizeHint().width(), bar + body};
}

void SendTransactionDetails::retranslate() {
    // The review's parts are built from the table's texts: building them again shows the new language.
    const SendReview review = m_review;
    rebuild(review);
}

void SendTransactionDetails::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
