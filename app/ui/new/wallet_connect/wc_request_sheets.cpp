#include "ui/new/wallet_connect/wc_request_sheets.h"

#include "app_core/app_store.h"
#include "core/wallet_info.h"
#include "l10n/texts.h"
#include "ui/new/kit/confirm_swiper.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/wallet_connect/wc_cards.h"
#include "web3/wallet_connect/wallet_connect_key_service.h"
#include "web3/wallet_connect/wc_permissions_mapper.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::newui {

namespace {

constexpr int kGap = 12;

// A scroll area as tall as what it shows, so that the sheet around it asks for the content's height.
class FittingScrollArea : public QScrollArea {
public:
    explicit FittingScrollArea(QWidget* parent = nullptr) : QScrollArea(parent) {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        // A thin bar that keeps its distance from the cards.
        setStyleSheet(
            QStringLiteral("QScrollArea { background: transparent; }"
                           "QScrollBar:vertical { width: 10px; background: transparent; margin: 0; }"
                           "QScrollBar::handle:vertical { background: %1; border-radius: 3px;"
                           " min-height: 32px; margin-left: 4px; }"
                           "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                           "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                           " { background: transparent; }")
                .arg(kit::cssColor(themeColor(kit::ColorRole::outline))));
    }
    QSize sizeHint() const override {
        QWidget* content = widget();
        if (!content)
            return QScrollArea::sizeHint();
        const int w = testAttribute(Qt::WA_Resized) && viewport()->width() > 0 ? viewport()->width()
                                                                               : content->sizeHint().width();
        const int h =
            content->hasHeightForWidth() ? content->heightForWidth(w) : content->sizeHint().height();
        return {content->sizeHint().width(), h + 2 * frameWidth()};
    }
    QSize minimumSizeHint() const override { return {0, 60}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        // Wrapped text is taller when narrower: a new width asks the sheet for a new height.
        if (event->size().width() != event->oldSize().width())
            updateGeometry();
    }
    // A width given while hidden told nobody.
    void showEvent(QShowEvent* event) override {
        QScrollArea::showEvent(event);
        updateGeometry();
    }
};

// A sheet's answer; a second one is ignored, as the sheet is closing.
WCSheetClose once(WCSheetClose close) {
    auto done = std::make_shared<bool>(false);
    return [close = std::move(close), done](WCSheetAnswer answer) {
        if (*done || !close)
            return;
        *done = true;
        close(answer);
    };
}

// The height the widget's layout needs at its present width (wrapped text included), once it has one.
QSize fittedHint(const QWidget& widget, QSize hint) {
    if (QLayout* layout = widget.layout();
        layout && layout->hasHeightForWidth() && widget.testAttribute(Qt::WA_Resized) && widget.width() > 0)
        hint.setHeight(layout->totalHeightForWidth(widget.width()));
    return hint;
}

QString walletNameOf(const AppStore& appStore) {
    const std::shared_ptr<WalletBase> wallet = appStore.wallet.get();
    return wallet && wallet->walletInfo() ? wallet->walletInfo()->name : QString();
}

QString firstKeyAddress(WalletConnectKeyService& keys, const AppStore& appStore) {
    const std::shared_ptr<WalletBase> wallet = appStore.wallet.get();
    if (!wallet)
        return {};
    const QList<ChainKeyModel> found = keys.getKeysForChain(*wallet);
    return found.isEmpty() ? QString() : found.first().publicKey;
}

// The go-back sheet's large icon: a filled check circle, or an error outline.
class BigIcon : public QWidget {
public:
    BigIcon(bool success, QColor color) : m_success(success), m_color(color) {
        setObjectName(success ? QStringLiteral("wc_go_back_success_icon")
                              : QStringLiteral("wc_go_back_error_icon"));
        setFixedSize(72, 72);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
        if (m_success) {
            KitIcon::checkCircle().paint(p, box, m_color);
            return;
        }
        // An error outline: a ring with an exclamation mark.
        const qreal w = box.width();
        p.setPen(QPen(m_color, w / 12));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box.adjusted(w / 24, w / 24, -w / 24, -w / 24));
        p.setPen(QPen(m_color, w / 11, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(box.center().x(), box.top() + 0.27 * w),
                   QPointF(box.center().x(), box.top() + 0.56 * w));
        p.drawPoint(QPointF(box.center().x(), box.top() + 0.72 * w));
    }

private:
    bool m_success;
    QColor m_color;
};

using TextKey = QString (S::*)() const;

// A text its producer read from the table under one of these keys is read again at each use, so that it
// follows a language change; any other text stays as it was given.
std::function<QString()> keyedOrGiven(const QString& given, std::initializer_list<TextKey> keys) {
    for (TextKey key : keys)
        if (given == (S::current().*key)())
            return [key] { return (S::current().*key)(); };
    return [given] { return given; };
}

} // namespace

WCRequestSheetFrame::WCRequestSheetFrame(const QString& name, WCSheetClose close, QWidget* parent)
    : QWidget(parent), m_answer(once(std::move(close))) {
    setObjectName(name);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_scroll = new FittingScrollArea;
    m_scroll->setObjectName(QStringLiteral("wc_sheet_body"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("wc_sheet_body_content"));
    content->setAutoFillBackground(false);
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(kGap);
    m_scroll->setWidget(content);
    column->addWidget(m_scroll, 1);
    m_controls = new QVBoxLayout;
    m_controls->setSpacing(8);
    column->addLayout(m_controls);
}

void WCRequestSheetFrame::setContent(std::function<QString()> title, std::function<void()> fill) {
    m_title = std::move(title);
    m_fill = std::move(fill);
    fillContent();
}

void WCRequestSheetFrame::fillContent() {
    // The header is made again for its title and its close button's label.
    auto* header = new WCSheetHeader(m_title(), [this] { answer(qv::WCBottomSheetResult::reject); });
    if (m_header) {
        delete layout()->replaceWidget(m_header, header);
        delete m_header;
    } else {
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, header);
    }
    m_header = header;
    for (QVBoxLayout* area : {m_body, m_controls}) {
        while (QLayoutItem* item = area->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    m_fill();
}

void WCRequestSheetFrame::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && m_fill) {
        fillContent();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

QSize WCRequestSheetFrame::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    if (const QWidget* w = window(); w && w != this)
        hint.setHeight(std::min(hint.height(), int(w->height() * kHeightShare) - kPanelPadding));
    return hint;
}

QSize WCRequestSheetFrame::minimumSizeHint() const {
    const QSize whole = QWidget::minimumSizeHint();
    return {whole.width(), std::min(whole.height(), m_header->sizeHint().height() + 160)};
}

void WCRequestSheetFrame::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Holding controls (the address to copy), the body is no Tab stop of its own, as that press would show
    // nothing: Tab goes to them and the body follows. Holding only text, it keeps its stop for scrolling.
    const QList<QWidget*> inside = m_scroll->widget()->findChildren<QWidget*>();
    const bool holdsControls = std::any_of(inside.begin(), inside.end(), [](const QWidget* w) {
        return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->isHidden();
    });
    m_scroll->setFocusPolicy(holdsControls ? Qt::NoFocus : Qt::StrongFocus);
    // A drag on the body scrolls it; only from its top does it move the sheet.
    if (ModalSheet* sheet = ModalSheet::of(this))
        sheet->lendScrollTo(m_scroll);
}

WCConnectionRequestSheet::WCConnectionRequestSheet(const wc_sheet::ConnectionRequest& request,
                                                   WalletConnectKeyService& keyService, AppStore& appStore,
                                                   WCSheetClose close, kit::WebImageLoaderPtr images,
                                                   QWidget* parent)
    : WCRequestSheetFrame(QStringLiteral("wc_connection_request_sheet"), std::move(close), parent) {
    // The wallet shown is the one current when the request came, also after a language change.
    setContent([] { return S::current().wc_connect_request_title(); },
               [this, request, images, walletName = walletNameOf(appStore),
                address = firstKeyAddress(keyService, appStore)] {
                   const WCDappMetadata& dapp = request.proposer;
                   const std::optional<QString> icon =
                       dapp.icons.isEmpty() ? std::nullopt : std::optional(dapp.icons.first());
                   body()->addWidget(new WCDappCard(dapp.name, icon, dapp.url, WCDappCardAction::connect,
                                                    request.verifyContext, images));
                   if (showsScamBanner(request.verifyContext))
                       body()->addWidget(new WCScamBanner);
                   body()->addWidget(new WCWalletCard(walletName, address));
                   body()->addWidget(new WCPermissionsCard(WCPermissionsMapper::fromGeneratedNamespaces(
                       request.approvableNamespaces.value_or(WCNamespaces{}))));
                   body()->addStretch();
                   m_swiper =
                       new ConfirmSwiper(S::current().wc_swipe_to_approve(), S::current().wc_action_approve(),
                                         [this] { answer(qv::WCBottomSheetResult::one); });
                   m_swiper->setObjectName(QStringLiteral("wc_swiper"));
                   controls()->addWidget(m_swiper);
               });
}

WCSigningRequestSheet::WCSigningRequestSheet(const wc_sheet::SigningRequest& request, WCSheetClose close,
                                             kit::WebImageLoaderPtr images, QWidget* parent)
    : WCRequestSheetFrame(QStringLiteral("wc_signing_request_sheet"), std::move(close), parent) {
    const auto swipe =
        keyedOrGiven(request.swipeText, {&S::wc_swipe_to_sign, &S::wc_swipe_to_approve});
    QList<std::function<QString()>> labels;
    for (const WCMessageRow& row : request.rows)
        labels.append(keyedOrGiven(row.label, {&S::method, &S::chain_id, &S::transport_type}));
    setContent(keyedOrGiven(request.title, {&S::wc_signing_request_title, &S::wc_approve_request_title}),
               [this, request, images, swipe, labels] {
                   wc_sheet::SigningRequest shown = request;
                   shown.swipeText = swipe();
                   for (qsizetype i = 0; i < labels.size(); ++i)
                       shown.rows[i].label = labels[i]();
                   fill(shown, images);
               });
}

void WCSigningRequestSheet::fill(const wc_sheet::SigningRequest& request,
                                 const kit::WebImageLoaderPtr& images) {
    m_signAll = nullptr;
    body()->addWidget(new WCDappCard(request.dappName, request.dappIcon, request.method,
                                     WCDappCardAction::sign, request.verifyContext, images));
    if (showsScamBanner(request.verifyContext))
        body()->addWidget(new WCScamBanner);
    body()->addWidget(new WCWalletCard(request.walletName, request.address));
    body()->addWidget(new WCMessageCard(request.message, request.rows));
    body()->addStretch();
    m_swiper = new ConfirmSwiper(request.swipeText, S::current().confirm(),
                                 [this] { answer(qv::WCBottomSheetResult::one); });
    m_swiper->setObjectName(QStringLiteral("wc_swiper"));
    controls()->addWidget(m_swiper);
    if (request.requestCount && *request.requestCount > 1) {
        auto* all = new QPushButton(S::current().wc_sign_all_count(QString::number(*request.requestCount)));
        all->setObjectName(QStringLiteral("wc_sign_all_button"));
        all->setFlat(true);
        all->setCursor(Qt::PointingHandCursor);
        all->setFont(kitFont(15, 600));
        all->setMinimumHeight(44);
        all->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        all->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }"
                           "QPushButton:hover { background: %2; border-radius: 12px; }")
                .arg(kit::cssColor(themeColor(kit::ColorRole::primary)),
                     withAlpha(themeColor(kit::ColorRole::primary), 24).name(QColor::HexArgb)));
        connect(all, &QPushButton::clicked, this, [this] { answer(qv::WCBottomSheetResult::all); });
        controls()->addWidget(all);
        m_signAll = all;
    }
}

BottomSheetMessageDisplayWidget::BottomSheetMessageDisplayWidget(const QString& message, bool isError,
                                                                 WCSheetClose close, QWidget* parent)
    : QWidget(parent) {
    // Every asker passes an error; the heading is the same either way.
    (void)isError;
    setObjectName(QStringLiteral("wc_message_sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->addWidget(kitLabel(S::current().error(), 18, 600, themeColor(kit::ColorRole::onSurface),
                            QStringLiteral("wc_message_sheet_heading")),
                   1);
    ModernButtonOptions options;
    options.icon = KitIcon::close();
    options.iconColor = themeColor(kit::ColorRole::onSurface);
    options.semanticLabel = S::current().close();
    options.onPressed = [close = once(close)] { close(std::nullopt); };
    m_close = new ModernButton(28, options);
    m_close->setObjectName(QStringLiteral("wc_message_sheet_close"));
    top->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(top);
    QLabel* text = kitLabel(message, 14, 400, themeColor(kit::ColorRole::onSurface),
                            QStringLiteral("wc_message_sheet_text"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
}

QSize BottomSheetMessageDisplayWidget::sizeHint() const {
    return fittedHint(*this, QWidget::sizeHint());
}

void BottomSheetMessageDisplayWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        updateGeometry();
}

void BottomSheetMessageDisplayWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        if (auto* heading = findChild<QLabel*>(QStringLiteral("wc_message_sheet_heading")))
            heading->setText(S::current().error());
        m_close->setAccessibleName(S::current().close());
    }
    QWidget::changeEvent(event);
}

void BottomSheetMessageDisplayWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A width given while hidden told nobody.
    updateGeometry();
}

GoBackModalWidget::GoBackModalWidget(bool isSuccess, const QString& title,
                                     const std::optional<QString>& message, QWidget* parent)
    : QWidget(parent), m_defaultMessage(!message || message->isEmpty()) {
    setObjectName(QStringLiteral("wc_go_back_sheet"));
    setFixedHeight(kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(12);
    column->addStretch();
    const QColor errorInk = themeColor(kit::ColorRole::errorContainer).isValid()
                                ? themeColor(kit::ColorRole::errorContainer)
                                : themeColor(kit::ColorRole::error);
    column->addWidget(new BigIcon(isSuccess, isSuccess ? QColor(0x12, 0xA4, 0x39) : errorInk), 0,
                      Qt::AlignHCenter);
    QLabel* heading =
        kitLabel(title, 20, 700, themeColor(kit::ColorRole::onSurface), QStringLiteral("wc_go_back_title"));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    // The service passes the empty text after a connection: it reads as no message, not a blank line.
    const QString shown = m_defaultMessage ? S::current().youCanGoBackToYourDapp() : *message;
    QLabel* text = kitLabel(shown, 14, 400, themeColor(kit::ColorRole::onSurfaceVariant),
                            QStringLiteral("wc_go_back_message"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch();
}

void GoBackModalWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && m_defaultMessage)
        if (auto* text = findChild<QLabel*>(QStringLiteral("wc_go_back_message")))
            text->setText(S::current().youCanGoBackToYourDapp());
    QWidget::changeEvent(event);
}

} // namespace qv::newui
