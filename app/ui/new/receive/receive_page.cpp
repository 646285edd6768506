#include "ui/new/receive/receive_page.h"

#include "app_core/exception_handler.h"
#include "core/erc20_token.h"
#include "core/spl_token.h"
#include "core/tron_token.h"
#include "core/wallet_info.h"
#include "core/wallet_type.h"
#include "l10n/texts.h"
#include "settings/settings_enums.h"
#include "settings/settings_store.h"
#include "ui/classic/kit/qr_image.h"
#include "ui/classic/kit/share_util.h"
#include "ui/classic/kit/typography.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/home/home_fade.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_page_wrapper.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/receive/receive_parts.h"
#include "ui/new/receive/receive_sheets.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::newui {

namespace {

QWidget* captioned(ModernButton* button, QLabel* caption) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(button, 0, Qt::AlignHCenter);
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);
    box->setFixedWidth(76);
    return box;
}

// The place the column keeps for the code, which lies over it as a free child: it tells when it moves.
class CodeSlot : public QWidget {
public:
    std::function<void()> onPlaced;

protected:
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        if (onPlaced)
            onPlaced();
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (onPlaced)
            onPlaced();
    }
};

// A picture of the code drawn into whatever box it is given, while the code itself moves.
class CodeFlight : public QWidget {
public:
    CodeFlight(const QPixmap& picture, QWidget* parent) : QWidget(parent), m_picture(picture) {
        setObjectName(QStringLiteral("receive_code_flight"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
};

ModalSheet* openSheet(QWidget* context, const std::function<QWidget*(std::function<void()> close)>& make) {
    return showModalSheet(context, [&](ModalSheet& sheet) {
        QPointer<ModalSheet> held(&sheet);
        return make([held] {
            if (held)
                held->close();
        });
    });
}

} // namespace

bool receiveCurrencyDiffers(const CryptoCurrency::Ptr& given, const ReceiveCurrency& selected) {
    if (!given)
        return false;
    const CryptoCurrency::Ptr current = selected.crypto;
    if (!current)
        return true; // a fiat currency is selected
    const auto tron = [](const CryptoCurrency::Ptr& c) {
        return std::dynamic_pointer_cast<const TronToken>(c);
    };
    const auto spl = [](const CryptoCurrency::Ptr& c) {
        return std::dynamic_pointer_cast<const SPLToken>(c);
    };
    const auto erc = [](const CryptoCurrency::Ptr& c) {
        return std::dynamic_pointer_cast<const Erc20Token>(c);
    };
    if (tron(given) && tron(current))
        return tron(given)->contractAddress() != tron(current)->contractAddress();
    if (spl(given) && spl(current))
        return spl(given)->mintAddress() != spl(current)->mintAddress();
    if (erc(given) && erc(current))
        return erc(given)->contractAddress().compare(erc(current)->contractAddress(), Qt::CaseInsensitive) !=
               0;
    const bool givenToken = tron(given) || spl(given) || erc(given);
    const bool currentToken = tron(current) || spl(current) || erc(current);
    if (givenToken != currentToken)
        return given->title() != current->title();
    return !CryptoCurrencyPtrEqual()(given, current);
}

NewReceivePage::NewReceivePage(ReceivePageInputs inputs, QWidget* parent)
    : QWidget(parent), m_in(std::move(inputs)) {
    setObjectName(QStringLiteral("new_receive_page"));
    if (receiveCurrencyDiffers(m_in.currency, m_in.addresses->selectedCurrency.get()))
        m_in.addresses->setTokenCurrency(m_in.currency);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(18, 0, 18, 24);
    column->setSpacing(14);
    const QColor text = themeColor(kit::ColorRole::onSurface);
    const QColor dim = themeColor(kit::ColorRole::onSurfaceVariant);

    m_amountChip = kitLabel(QString(), 14, 500, text, QStringLiteral("receive_amount_chip"));
    m_amountChip->setAlignment(Qt::AlignCenter);
    m_amountChip->setStyleSheet(
        QStringLiteral("QLabel { color: %2; background: %1; border-radius: 12px; padding: 6px 14px; }")
            .arg(themeColor(kit::ColorRole::surfaceContainer).name(), text.name()));
    column->addWidget(m_amountChip, 0, Qt::AlignHCenter);

    m_brand = new QWidget;
    m_brand->setObjectName(QStringLiteral("receive_brand"));
    auto* brandRow = new QHBoxLayout(m_brand);
    brandRow->setContentsMargins(0, 0, 0, 0);
    brandRow->setSpacing(8);
    QWidget* logo = assetIcon(kit::QrImage::kProductLogoPath, 28, QColor());
    logo->setObjectName(QStringLiteral("receive_brand_logo"));
    brandRow->addWidget(logo);
    brandRow->addWidget(
        kitLabel(QStringLiteral("Corvane Wallet"), 18, 600, text, QStringLiteral("receive_brand_text")));
    column->addWidget(m_brand, 0, Qt::AlignHCenter);

    m_body = body;
    auto* slot = new CodeSlot;
    slot->setObjectName(QStringLiteral("receive_qr_slot"));
    slot->onPlaced = [this] { placeCode(); };
    m_qrSlot = slot;
    column->addWidget(slot, 0, Qt::AlignHCenter);
    // The code lies over its slot rather than in the column: in full-screen mode it grows past the slot's
    // top, as a picture scaled about its bottom centre would.
    auto* qrTap = new Tappable(body);
    qrTap->setObjectName(QStringLiteral("receive_qr_tap"));
    qrTap->onTap = [this] {
        toggleFullScreen();
        ExceptionHandler::runGuarded(m_in.addresses->dismissInfobox());
        rebuild();
    };
    m_qrHolder = qrTap;
    // The code on a white card with rounded corners, in the light and the dark theme alike.
    qrTap->setAttribute(Qt::WA_StyledBackground);
    auto* qrLayout = new QVBoxLayout(qrTap);
    qrLayout->setContentsMargins(10, 10, 10, 10);
    qrLayout->setSpacing(6);
    m_payjoinTab = kitLabel(QString(), 13, 500, Qt::black, QStringLiteral("receive_payjoin_tab"));
    m_payjoinTab->setAlignment(Qt::AlignCenter);
    m_payjoinTab->setStyleSheet(
        QStringLiteral("QLabel { color: black; background: #eef0f4; border-radius: 12px; padding: 6px; }"));
    qrLayout->addWidget(m_payjoinTab);

    m_tokenLine = new QWidget;
    auto* tokenRow = new QHBoxLayout(m_tokenLine);
    tokenRow->setContentsMargins(0, 0, 0, 0);
    tokenRow->setSpacing(8);
    m_tokenTitle = kitLabel(QString(), 16, 600, text, QStringLiteral("receive_token_title"));
    m_tokenChain = kitLabel(QString(), 12, 500, dim, QStringLiteral("receive_token_chain"));
    m_tokenChain->setStyleSheet(
        QStringLiteral("QLabel { color: %2; background: %1; border-radius: 9px; padding: 2px 8px; }")
            .arg(themeColor(kit::ColorRole::surfaceContainerHigh).name(), dim.name()));
    tokenRow->addStretch();
    tokenRow->addWidget(m_tokenTitle);
    m_tokenChainIcon = new AssetIcon(16);
    m_tokenChainIcon->setObjectName(QStringLiteral("receive_token_chain_icon"));
    tokenRow->addWidget(m_tokenChainIcon);
    tokenRow->addWidget(m_tokenChain);
    tokenRow->addStretch();
    column->addWidget(m_tokenLine);

    auto* typeLine = new Tappable;
    typeLine->setObjectName(QStringLiteral("receive_address_type"));
    typeLine->onTap = [this] { openAddressTypeSelector(); };
    m_typeLine = typeLine;
    auto* typeRow = new QHBoxLayout(typeLine);
    typeRow->setContentsMargins(0, 4, 0, 4);
    typeRow->setSpacing(8);
    m_typeName = kitLabel(QString(), 16, 500, text, QStringLiteral("receive_address_type_name"));
    auto* arrow =
        kitLabel(QStringLiteral("\u25BE"), 14, 600, text, QStringLiteral("receive_address_type_arrow"));
    arrow->setFixedSize(24, 24);
    arrow->setAlignment(Qt::AlignCenter);
    arrow->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; }")
                             .arg(themeColor(kit::ColorRole::surfaceContainerHigh).name()));
    m_typeArrow = arrow;
    typeRow->addStretch();
    m_typeIcon = new AssetIcon(22);
    m_typeIcon->setObjectName(QStringLiteral("receive_address_type_icon"));
    typeRow->addWidget(m_typeIcon);
    typeRow->addWidget(m_typeName);
    typeRow->addWidget(arrow);
    typeRow->addStretch();
    column->addWidget(typeLine);

    m_addressSlot = new QVBoxLayout;
    m_addressSlot->setContentsMargins(12, 0, 12, 0);
    column->addLayout(m_addressSlot);

    auto* pill = new Tappable;
    pill->setObjectName(QStringLiteral("receive_label_pill"));
    pill->onTap = [this] { openLabelSheet(); };
    pill->setFixedHeight(36);
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setStyleSheet(QStringLiteral("background: %1; border-radius: 18px;")
                            .arg(themeColor(kit::ColorRole::surfaceContainer).name()));
    auto* pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(14, 0, 14, 0);
    pillRow->setSpacing(8);
    QWidget* labelIcon = assetIcon(QStringLiteral("assets/new-ui/label.svg"), 16, text);
    labelIcon->setObjectName(QStringLiteral("receive_label_icon"));
    pillRow->addWidget(labelIcon);
    m_labelText = kitLabel(QString(), 14, 500, text, QStringLiteral("receive_label_text"));
    pillRow->addWidget(m_labelText);
    m_labelPill = pill;
    column->addWidget(pill, 0, Qt::AlignHCenter);

    m_buttons = new QWidget;
    m_buttons->setObjectName(QStringLiteral("receive_buttons"));
    auto* buttonRow = new QHBoxLayout(m_buttons);
    buttonRow->setContentsMargins(0, 8, 0, 0);
    buttonRow->setSpacing(16);
    const auto makeButton = [&](const QString& key, const QString& icon, const QString& caption,
                                std::function<void()> action, QLabel** captionOut = nullptr) {
        ModernButtonOptions o;
        o.iconPath = icon;
        o.iconSize = 26;
        o.semanticLabel = caption;
        o.onPressed = std::move(action);
        auto* button = new ModernButton(60, o);
        button->setObjectName(key);
        auto* label = kitLabel(caption, 13, 500, text, key + QStringLiteral("_caption"));
        if (captionOut)
            *captionOut = label;
        return std::pair{button, captioned(button, label)};
    };
    auto [copyButton, copyBox] = makeButton(
        QStringLiteral("receive_copy"), QStringLiteral("assets/new-ui/copy.svg"), S::current().copy(),
        [this] { copy(); }, &m_copyCaption);
    m_copyButton = copyButton;
    auto [amountButton, amountBox] =
        makeButton(QStringLiteral("receive_set_amount"), QStringLiteral("assets/new-ui/set_amount.svg"),
                   S::current().set_amount(), [this] { openAmountSheet(); });
    (void)amountButton;
    auto [labelButton, labelBox] =
        makeButton(QStringLiteral("receive_label"), QStringLiteral("assets/new-ui/label.svg"),
                   S::current().label(), [this] { openLabelSheet(); });
    m_labelButton = labelButton;
    m_labelButtonBox = labelBox;
    auto [addressesButton, addressesBox] =
        makeButton(QStringLiteral("receive_addresses"), QStringLiteral("assets/new-ui/addresses.svg"),
                   S::current().addresses(), [this] { openAddresses(); });
    m_addressesButton = addressesButton;
    m_addressesButtonBox = addressesBox;
    buttonRow->addStretch();
    for (QWidget* box : {copyBox, amountBox, labelBox, addressesBox})
        buttonRow->addWidget(box);
    buttonRow->addStretch();
    column->addWidget(m_buttons);

    m_bigAmount = kitLabel(QString(), 20, 600, text, QStringLiteral("receive_big_amount"));
    m_bigAmount->setAlignment(Qt::AlignCenter);
    m_bigAmount->setFixedHeight(52);
    m_bigAmount->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 26px; }")
                                   .arg(themeColor(kit::ColorRole::surfaceContainer).name()));
    column->addWidget(m_bigAmount, 0, Qt::AlignHCenter);

    m_infoBox = new QWidget;
    m_infoBox->setObjectName(QStringLiteral("receive_info_box"));
    m_infoBox->setAttribute(Qt::WA_StyledBackground);
    m_infoBox->setStyleSheet(QStringLiteral("#receive_info_box { background: %1; border-radius: 16px; }")
                                 .arg(themeColor(kit::ColorRole::surfaceContainer).name()));
    auto* infoRow = new QHBoxLayout(m_infoBox);
    infoRow->setContentsMargins(14, 12, 10, 12);
    infoRow->setSpacing(10);
    m_infoText = kitLabel(QString(), 13, 400, text, QStringLiteral("receive_info_text"));
    m_infoText->setWordWrap(true);
    m_infoTokens = new TokenIconRow(themeColor(kit::ColorRole::surfaceContainer),
                                    themeColor(kit::ColorRole::surfaceContainerHigh), dim);
    m_infoTokens->setObjectName(QStringLiteral("receive_info_tokens"));
    auto* infoColumn = new QVBoxLayout;
    infoColumn->setContentsMargins(0, 0, 0, 0);
    infoColumn->setSpacing(8);
    infoColumn->addWidget(m_infoText);
    // Aligned, so that the row's fixed width does not narrow the text above it.
    infoColumn->addWidget(m_infoTokens, 0, Qt::AlignLeft);
    auto* dismiss = new QPushButton(S::current().dismiss());
    dismiss->setObjectName(QStringLiteral("receive_info_dismiss"));
    dismiss->setCursor(Qt::PointingHandCursor);
    dismiss->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                          "font-weight: 600; padding: 4px 8px; }"
                                          "QPushButton:focus { border: 2px solid %1; border-radius: 8px; }")
                               .arg(themeColor(kit::ColorRole::primary).name()));
    connect(dismiss, &QPushButton::clicked, this, [this] {
        ExceptionHandler::runGuarded(m_in.addresses->dismissInfobox());
        rebuild();
    });
    infoRow->addLayout(infoColumn, 1);
    infoRow->addWidget(dismiss, 0, Qt::AlignVCenter);
    column->addWidget(m_infoBox);
    column->addStretch();

    ModalTopBarOptions bar;
    bar.leadingIcon = KitIcon::close();
    bar.leadingSemanticLabel = S::current().close();
    bar.onLeadingPressed = [this] { closePage(); };
    m_topBar = new ModalTopBar(S::current().receive(), bar);
    auto* wrapper = new ModalPageWrapper(body, m_topBar);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(wrapper);

    retranslate();
    reloadAddressWithLabel();
    m_disposers.push_back(reactive::reaction([this] { return m_in.options->selectedReceiveOption.get(); },
                                             [this](const ReceivePageOption& o) { onOptionChanged(o); }));
    m_disposers.push_back(reactive::reaction(
        [this] { return m_in.addresses->wallet.get() ? m_in.addresses->uri.get() : QString(); },
        [this](const QString&) { reloadAddressWithLabel(); }));
    m_disposers.push_back(reactive::autorun([this] { rebuild(); }));
}

NewReceivePage::~NewReceivePage() {
    *m_alive = false;
    m_disposers.clear();
}

void NewReceivePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_firstFrameDone)
        return;
    m_firstFrameDone = true;
    QTimer::singleShot(0, this, [this] { afterFirstFrame(); });
}

void NewReceivePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    landCode(); // a flight's end would be stale
    rebuild();  // the code follows the page's size
}

void NewReceivePage::afterFirstFrame() {
    WalletAddressListViewModel& vm = *m_in.addresses;
    const auto pick = [this](const QString& part) {
        for (const ReceivePageOption& o : m_in.options->options.get())
            if (o.value.contains(part))
                return o;
        return ReceivePageOption(QStringLiteral("mainnet"));
    };
    if (m_in.isLightning) {
        vm.setTokenCurrency(lightningBitcoin());
        m_in.options->selectReceiveOption(pick(QStringLiteral("Lightning")));
        vm.selectedCurrency.set(ReceiveCurrency{lightningBitcoin(), nullptr});
    } else if (vm.type.get() == WalletType::bitcoin) {
        m_in.options->selectReceiveOption(pick(QStringLiteral("Standard")));
        vm.selectedCurrency.set(ReceiveCurrency{CryptoCurrency::deserialize(currency_raw::btc), nullptr});
    }
}

void NewReceivePage::onOptionChanged(const ReceivePageOption& option) {
    WalletAddressListViewModel& vm = *m_in.addresses;
    const WalletType t = vm.type.get();
    if (t == WalletType::bitcoin || t == WalletType::litecoin || t == WalletType::zcash)
        ExceptionHandler::runGuarded(vm.setAddressType(option));
    if (t == WalletType::bitcoin) {
        const bool lightning = option.value.contains(QLatin1String("Lightning"));
        vm.selectedCurrency.set(ReceiveCurrency{
            lightning ? lightningBitcoin() : CryptoCurrency::deserialize(currency_raw::btc), nullptr});
    }
    rebuild();
}

void NewReceivePage::reloadAddressWithLabel() {
    if (!m_in.addresses->wallet.get())
        return;
    const QString shown = m_in.addresses->address.get().address;
    m_itemWithLabel.reset();
    for (const ListItem& row : m_in.addresses->forceRecomputeItems())
        if (row.item && row.item->address == shown) {
            m_itemWithLabel = *row.item;
            break;
        }
    rebuild();
}

QString NewReceivePage::copyText() const {
    const WalletAddressListViewModel& vm = *m_in.addresses;
    return vm.displayAmount.get().isEmpty() ? vm.address.get().address : vm.uri.get();
}

void NewReceivePage::copy() {
    WalletAddressListViewModel& vm = *m_in.addresses;
    if (vm.hasPayjoin()) {
        const QString address = vm.address.get().address;
        const QString amount = vm.amount.get();
        const QString full = vm.uri.get();
        openSheet(this, [&](std::function<void()> close) {
            return new PayjoinCopyModal(address, amount, full, std::move(close));
        });
        return;
    }
    kit::ClipboardUtil::setSensitiveDataToClipboard(copyText(), false);
    m_copied = true;
    rebuild();
    const std::shared_ptr<bool> alive = m_alive;
    QTimer::singleShot(1200, this, [this, alive] {
        if (!*alive)
            return;
        m_copied = false;
        rebuild();
    });
}

void NewReceivePage::toggleFullScreen() {
    landCode();
    const QRect from = codeRectInPage();
    const bool animate = isVisible() && animationMs(kFullScreenMs) > 0;
    // The large look flies in either direction, so that the picture is never drawn larger than it was made.
    QPixmap picture = animate && m_fullScreen ? m_qrHolder->grab() : QPixmap();
    // Out of the cross-fade's picture of the page: the code flies instead of fading.
    if (animate)
        m_qrHolder->hide();
    crossFade(this, kFullScreenMs, [this] {
        m_fullScreen = !m_fullScreen;
        rebuild();
    });
    if (!animate)
        return;
    m_body->layout()->activate();
    placeCode();
    if (picture.isNull()) {
        m_qrHolder->show();
        picture = m_qrHolder->grab();
        m_qrHolder->hide();
    }
    auto* flight = new CodeFlight(picture, this);
    flight->setGeometry(from);
    flight->show();
    flight->raise();
    m_flight = flight;
    auto* move = new QPropertyAnimation(flight, "geometry", flight);
    move->setDuration(animationMs(kFullScreenMs));
    move->setStartValue(from);
    move->setEndValue(codeRectInPage());
    move->setEasingCurve(QEasingCurve::InOutCubic);
    connect(move, &QPropertyAnimation::finished, this, [this] { landCode(); });
    move->start();
    if (m_fullScreen)
        slideBrandIn();
}

void NewReceivePage::landCode() {
    if (!m_flight)
        return;
    m_flight->hide();
    m_flight->deleteLater();
    m_flight = nullptr;
    m_qrHolder->show();
}

QRect NewReceivePage::codeRectInPage() const {
    return {m_body->mapTo(this, m_qrHolder->pos()), m_qrHolder->size()};
}

void NewReceivePage::placeCode() {
    if (!m_qrSlot || !m_qrHolder)
        return;
    const QRect slot = m_qrSlot->geometry();
    const QSize card = m_qrHolder->sizeHint();
    if (!m_fullScreen) {
        m_qrHolder->setGeometry(QRect(slot.topLeft(), card));
        return;
    }
    // Scaled about its bottom centre, then moved down: the bottom lies the drop below the normal card's.
    const int bottom = slot.top() + std::max(m_codeBase + kFullScreenDrop, card.height());
    const int left = slot.left() + (slot.width() - card.width()) / 2;
    m_qrHolder->setGeometry(QRect(QPoint(left, bottom - card.height()), card));
    m_qrHolder->raise();
}

void NewReceivePage::slideBrandIn() {
    auto* effect = new QGraphicsOpacityEffect(m_brand);
    effect->setOpacity(0);
    m_brand->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(animationMs(kFullScreenMs));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    const QPointer<QWidget> brand(m_brand);
    // The effect goes once the line is fully shown: it would otherwise draw the line through a buffer.
    connect(
        fade, &QPropertyAnimation::finished, m_brand,
        [brand] {
            if (brand)
                brand->setGraphicsEffect(nullptr);
        },
        Qt::QueuedConnection);
    fade->start();
    auto* slide = new QPropertyAnimation(m_brand, "pos", m_brand);
    slide->setDuration(animationMs(kFullScreenMs));
    slide->setStartValue(m_brand->pos() - QPoint(0, kBrandSlide));
    slide->setEndValue(m_brand->pos());
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

QString NewReceivePage::optionName(bool fullScreen) const {
    const ReceivePageOption option = m_in.options->selectedReceiveOption.get();
    const QString display = m_in.options->walletTypeString();
    if (option.value == QLatin1String("mainnet"))
        return fullScreen ? display + QLatin1Char(' ') + S::current().address()
                          : display + QStringLiteral(" (Mainnet)");
    const QString shown = receiveOptionName(option);
    return fullScreen && option.appendsAddressSuffix ? shown + QStringLiteral(" Address") : shown;
}

bool NewReceivePage::showsInfoBox() const {
    return !infoBoxText().isEmpty();
}

QString NewReceivePage::infoBoxText() const {
    const WalletAddressListViewModel& vm = *m_in.addresses;
    const auto wallet = vm.wallet.get();
    if (vm.isLightning.get() || m_fullScreen || wallet->walletInfo()->receiveInfoboxDismissed)
        return {};
    const AutoGenerateSubaddressStatus status = m_in.isLightning || !m_in.settings
                                                    ? AutoGenerateSubaddressStatus::disabled
                                                    : m_in.settings->autoGenerateSubaddressStatus.get();
    if (status == AutoGenerateSubaddressStatus::disabled)
        return {};
    const WalletType t = vm.type.get();
    if (vm.hasTokensList.get()) // the chains of many tokens
        return S::current().infobox_multichain() + QLatin1Char(' ') + walletTypeToDisplayName(t);
    if (t == WalletType::nano)
        return {};
    const bool rotates = t != WalletType::zcash ||
                         m_in.options->selectedReceiveOption.get().description == QLatin1String("Disposable");
    return rotates ? S::current().infobox_auto_address() : QString();
}

void NewReceivePage::rebuild() {
    if (!m_topBar)
        return;
    WalletAddressListViewModel& vm = *m_in.addresses;
    if (!vm.wallet.get())
        return; // the wallet closed under the page: it keeps what it showed
    const QString uri = vm.uri.get();
    const QString address = vm.address.get().address;
    const QString amount = vm.displayAmount.get();
    const QString symbol = vm.cryptoCurrencySymbol.get();
    const auto token = vm.tokenCurrency.get();
    const bool payjoin = vm.hasPayjoin();
    const bool hasList = vm.hasAddressList.get();
    (void)vm.isRotatingAddress.get();
    (void)m_in.options->options.get();
    const WalletType type = vm.type.get();

    m_topBar->setTitle(m_fullScreen ? QString() : S::current().receive());
    rebuildActionButton();

    // The amount chip: the amount and symbol, then the fiat value unless fiat is hidden.
    QString chip = amount + QLatin1Char(' ') + symbol;
    if (!vm.isFiatDisabled.get()) {
        const ReceiveCurrency selected = vm.selectedCurrency.get();
        const QString fiat = vm.fiatAmount.get();
        const QString code = selected.isFiat() && !vm.selectedCurrencyFiatAmount.get().isEmpty()
                                 ? selected.fiat->title().toUpper()
                                 : vm.fiatCurrency.get()->title().toUpper();
        if (!fiat.isEmpty())
            chip += QStringLiteral("  \u00B7  ") + fiat + QLatin1Char(' ') + code;
    }
    m_amountChip->setText(chip);
    m_amountChip->setVisible(!m_fullScreen && !amount.isEmpty());
    m_brand->setVisible(m_fullScreen);

    // The code: a card half the smaller side of the window the page fills; in full-screen mode the card
    // and all in it are 1.7 times as large (less when the page is too narrow for that).
    const QSize area = size().isEmpty() ? QSize(420, 860) : size();
    const int side = std::clamp(std::min(area.width(), area.height()) / 2, 160, 360);
    m_codeBase = side + 2 * kCodeMargin;
    const double scale = m_fullScreen ? std::min(kFullScreenScale,
                                                 double(std::max(area.width() - 16, m_codeBase)) / m_codeBase)
                                      : 1.0;
    const int margin = int(std::lround(kCodeMargin * scale));
    const int shown = int(std::lround(m_codeBase * scale)) - 2 * margin;
    m_qrHolder->layout()->setContentsMargins(margin, margin, margin, margin);
    m_qrHolder->setStyleSheet(QStringLiteral("#receive_qr_tap { background: white; border-radius: %1px; }")
                                  .arg(std::lround(20 * scale)));
    const bool lightningToken = token && CryptoCurrencyPtrEqual()(token, lightningBitcoin());
    const QString centre =
        token && !lightningToken && token->iconPath() ? *token->iconPath() : vm.qrImage.get();
    if (!m_qr || m_qr->data() != uri || m_qr->options().size != shown ||
        m_qr->options().embeddedImagePath != centre) {
        kit::QrImageOptions o;
        o.size = shown;
        o.embeddedImagePath = centre;
        o.semanticsLabel = S::current().qr_code_receive_address();
        auto* made = new kit::QrImage(uri, o);
        made->setObjectName(QStringLiteral("receive_qr_code"));
        made->setFixedSize(shown, shown);
        made->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (m_qr) {
            delete static_cast<QVBoxLayout*>(m_qrHolder->layout())->replaceWidget(m_qr, made);
            delete m_qr;
        } else {
            static_cast<QVBoxLayout*>(m_qrHolder->layout())->insertWidget(0, made);
        }
        // Shown now, not on the layout's later turn: the card takes its size from it at once.
        made->show();
        m_qr = made;
    }
    m_qrHolder->setAccessibleDescription(m_fullScreen ? S::current().qr_close_fullscreen()
                                                      : S::current().qr_fullscreen());
    m_payjoinTab->setVisible(payjoin && !m_fullScreen);
    // Normal: the slot is the card. Full screen: it reaches down to the card's bottom, which lies the drop
    // below where it was, so that what follows stays clear of the grown card.
    const int grown = int(std::lround(m_codeBase * scale));
    if (m_fullScreen)
        m_qrSlot->setFixedSize(m_codeBase, std::max(m_codeBase + kFullScreenDrop, grown));
    else
        m_qrSlot->setFixedSize(m_qrHolder->sizeHint());
    placeCode();

    m_tokenLine->setVisible(token != nullptr);
    if (token) {
        m_tokenTitle->setText(token->title());
        m_tokenChain->setText(walletTypeToDisplayName(type));
        m_tokenChainIcon->setPath(walletTypeToCryptoCurrency(type)->iconPath().value_or(QString()));
    }

    m_typeLine->setVisible(m_in.options->options.get().size() > 1);
    m_typeName->setText(optionName(m_fullScreen));
    // A Litecoin wallet's Standard option shows the coin's own icon.
    const ReceivePageOption selectedOption = m_in.options->selectedReceiveOption.get();
    QString typeIcon = selectedOption.iconPath;
    if (type == WalletType::litecoin && selectedOption.value == QLatin1String("Standard"))
        typeIcon = walletTypeToCryptoCurrency(WalletType::litecoin)->iconPath().value_or(typeIcon);
    m_typeIcon->setPath(typeIcon);
    m_typeIcon->setVisible(!typeIcon.isEmpty());
    m_typeArrow->setVisible(!m_fullScreen);

    if (!m_address ||
        m_address->accessibleName() != QString(address).remove(QStringLiteral("bitcoincash:"))) {
        QLabel* made = kit::buildSegmentedAddress(address, type);
        made->setObjectName(QStringLiteral("receive_address"));
        made->setAlignment(Qt::AlignCenter);
        made->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont mono(kit::monospaceFontFamilies().front());
        mono.setFamilies(kit::monospaceFontFamilies());
        mono.setPixelSize(15);
        made->setFont(mono);
        if (m_address) {
            delete m_addressSlot->replaceWidget(m_address, made);
            delete m_address;
        } else {
            m_addressSlot->addWidget(made);
        }
        m_address = made;
    }

    const bool hasLabel = m_itemWithLabel && m_itemWithLabel->name && !m_itemWithLabel->name->isEmpty();
    m_labelPill->setVisible(!m_fullScreen && hasLabel);
    m_labelText->setText(hasLabel ? *m_itemWithLabel->name : QString());

    m_buttons->setVisible(!m_fullScreen);
    m_copyCaption->setText(m_copied ? S::current().copied() : S::current().copy());
    m_labelButtonBox->setVisible(hasList && !hasLabel);
    m_addressesButtonBox->setVisible(hasList);

    m_bigAmount->setVisible(m_fullScreen && !amount.isEmpty());
    m_bigAmount->setText(QStringLiteral("\u2197  ") + amount + QLatin1Char(' ') + symbol);
    if (m_fullScreen && !amount.isEmpty()) {
        const int width = std::max(200, int(this->width() * 0.7));
        m_bigAmount->setFixedWidth(width);
    }

    const QString info = infoBoxText();
    m_infoText->setText(info);
    const bool multichain = !info.isEmpty() && vm.hasTokensList.get();
    m_infoTokens->setVisible(multichain);
    if (multichain) {
        const CryptoCurrency::Ptr chain = walletTypeToCryptoCurrency(type);
        QStringList tokens;
        for (const CryptoCurrency::Ptr& c : vm.tokenCurrencies())
            if (!CryptoCurrencyPtrEqual()(c, chain)) // the chain's own coin stands first already
                tokens << c->iconPath().value_or(QString());
        m_infoTokens->setIcons(chain->iconPath().value_or(QString()), tokens);
    }
    showInfoBox(!info.isEmpty());
}

void NewReceivePage::showInfoBox(bool shown) {
    if (shown == m_infoBoxShown)
        return;
    m_infoBoxShown = shown;
    const auto wallet = m_in.addresses->wallet.get();
    const bool dismissed = wallet && wallet->walletInfo()->receiveInfoboxDismissed;
    if (shown || !dismissed || !m_infoBox->isVisible()) {
        m_infoBox->setGraphicsEffect(nullptr);
        growVisible(m_infoBox, shown, 0);
        return;
    }
    // Dismissed: it fades out while it collapses, so the page closes up under it.
    auto* effect = new QGraphicsOpacityEffect(m_infoBox);
    m_infoBox->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(animationMs(200));
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    growVisible(m_infoBox, false, 200);
}

void NewReceivePage::rebuildActionButton() {
    WalletAddressListViewModel& vm = *m_in.addresses;
    ModernButtonOptions o;
    QString key;
    if (m_fullScreen) {
        o.iconPath = QStringLiteral("assets/new-ui/share.svg");
        o.semanticLabel = S::current().share_address();
        o.onPressed = [this] { kit::ShareUtil::share(this, m_in.addresses->uri.get()); };
        key = QStringLiteral("receive_share");
    } else {
        const bool mweb =
            m_in.options->selectedReceiveOption.get().description.toLower().contains(QLatin1String("mweb"));
        if (vm.hasAddressRotation.get() && !mweb) {
            // While a rotation runs the button is disabled and shows the busy ring.
            const bool rotating = vm.isRotatingAddress.get();
            if (!rotating) {
                o.iconPath = QStringLiteral("assets/new-ui/refresh.svg");
                o.onPressed = [this] { ExceptionHandler::runGuarded(m_in.addresses->rotateAddress()); };
            } else {
                o.icon.name = QStringLiteral("busy");
                o.icon.paint = [](QPainter& p, const QRectF& box, const QColor& color) {
                    p.setPen(QPen(color, 2));
                    p.drawArc(box.adjusted(3, 3, -3, -3), 90 * 16, 270 * 16);
                };
            }
            o.semanticLabel = S::current().rotate_address();
            key = rotating ? QStringLiteral("receive_rotating") : QStringLiteral("receive_rotate");
        }
    }
    if (key == m_actionKey)
        return; // the same control already shows
    m_actionKey = key;
    if (key.isEmpty()) {
        m_topBar->setTrailingWidget(new QWidget);
        return;
    }
    o.iconSize = 22;
    auto* button = new ModernButton(36, o);
    button->setObjectName(key);
    m_topBar->setTrailingWidget(button);
}

void NewReceivePage::openAddressTypeSelector() {
    const auto options = m_in.options;
    const bool lightning = m_in.isLightning;
    openSheet(this, [&](std::function<void()> close) {
        return new ReceiveAddressTypeSelector(options, lightning,
                                              [options, close](std::optional<ReceivePageOption> chosen) {
                                                  close();
                                                  if (chosen)
                                                      options->selectReceiveOption(*chosen);
                                              });
    });
}

void NewReceivePage::openAmountSheet() {
    const auto vm = m_in.addresses;
    openSheet(this,
              [&](std::function<void()> close) { return new ReceiveAmountModal(vm, std::move(close)); });
}

void NewReceivePage::openLabelSheet() {
    if (!m_in.editorFactory)
        return;
    const auto editor = m_in.editorFactory(m_itemWithLabel);
    const QPointer<NewReceivePage> self(this);
    ModalSheet* sheet = openSheet(this, [&](std::function<void()> close) {
        return new ReceiveLabelModal(editor, [close](std::optional<QString>) { close(); });
    });
    if (sheet)
        connect(sheet, &QDialog::finished, this, [this] { reloadAddressWithLabel(); });
}

void NewReceivePage::openAddresses() {
    if (Navigator* navigator = navigatorAbove(this))
        navigator->pushNamed(QStringLiteral("/receive_addresses"), false);
}

void NewReceivePage::closePage() {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* modal = qobject_cast<ModalNavigator*>(w)) {
            modal->closeSheet();
            return;
        }
    }
    if (Navigator* navigator = navigatorAbove(this))
        navigator->maybePop();
}

void NewReceivePage::retranslate() {
    const S& s = S::current();
    m_payjoinTab->setText(QStringLiteral("\u21C4  ") + s.payjoin_enabled());
    m_typeLine->setAccessibleName(s.address_type());
    m_labelPill->setAccessibleDescription(s.set_label());
    const std::pair<const char*, QString> captions[] = {
        {"receive_copy", s.copy()},
        {"receive_set_amount", s.set_amount()},
        {"receive_label", s.label()},
        {"receive_addresses", s.addresses()},
    };
    for (const auto& [key, caption] : captions) {
        if (auto* button = findChild<QWidget*>(QLatin1String(key)))
            button->setAccessibleName(caption);
        if (auto* label = findChild<QLabel*>(QLatin1String(key) + QStringLiteral("_caption")))
            label->setText(caption);
    }
    if (auto* dismiss = findChild<QPushButton*>(QStringLiteral("receive_info_dismiss")))
        dismiss->setText(s.dismiss());
}

void NewReceivePage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The title, the copy caption, the info box and the action button are set by the rebuild.
        rebuild();
    }
    QWidget::changeEvent(event);
}

} // namespace qv::newui
