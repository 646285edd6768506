#include "ui/classic/kit/swap_details_sheet.h"

#include "core_services/print_v.h"
#include "l10n/texts.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/image_util.h"
#include "ui/classic/kit/ui_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace qv::kit {

namespace {

BottomSheetOptions swapFrame() {
    BottomSheetOptions frame;
    frame.titleText = QStringLiteral("Confirm Swap");
    frame.footerType = FooterType::none;
    return frame;
}

QLabel* styled(const QString& name, int size, int weight, QWidget* parent,
               std::optional<ColorRole> role = std::nullopt) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setProperty("textStyle", textSlotName(TextSlot::bodyMedium));
    label->setProperty("textSize", QString::number(size));
    label->setProperty("textWeight", QString::number(weight));
    if (role)
        label->setProperty("foregroundRole", colorRoleName(*role));
    return label;
}

// A card: the title on the left; the value over the secondary text on the right.
QFrame* detailsTile(const QString& name, const QString& title, QWidget* parent) {
    auto* tile = new QFrame(parent);
    tile->setObjectName(name);
    tile->setProperty("backgroundRole", colorRoleName(ColorRole::surfaceContainer));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 12, 12, 12);
    QLabel* t = styled(QStringLiteral("tile_title"), 16, 500, tile);
    t->setText(title);
    row->addWidget(t, 1);
    auto* right = new QVBoxLayout;
    QLabel* value = styled(QStringLiteral("tile_value"), 18, 600, tile);
    value->setAlignment(Qt::AlignRight);
    QLabel* secondary = styled(QStringLiteral("tile_subvalue"), 10, 600, tile, ColorRole::onSurfaceVariant);
    secondary->setAlignment(Qt::AlignRight);
    right->addWidget(value);
    right->addWidget(secondary);
    row->addLayout(right);
    return tile;
}

void setTile(QWidget* tile, const QString& value, const QString& secondary) {
    tile->findChild<QLabel*>(QStringLiteral("tile_value"))->setText(value);
    auto* s = tile->findChild<QLabel*>(QStringLiteral("tile_subvalue"));
    s->setText(secondary);
    s->setVisible(!secondary.isEmpty());
}

// The trade id; a press copies it.
class CopyableLabel : public QLabel {
public:
    using QLabel::QLabel;
    QString value;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        ClipboardUtil::copyToClipboard(this, value);
        event->accept();
    }
};

// Building, the device states included.
bool isExecuting(const ExecutionState& s) {
    return s.isExecuting();
}

} // namespace

SwapDetailsBottomSheet::SwapDetailsBottomSheet(SwapDetailsSource& source, std::function<void()> onClose,
                                               QWidget* parent)
    : BaseBottomSheet(swapFrame(), parent), m_source(source), m_onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("swap_details_bottom_sheet"));
    setContent(buildContent());
    // Effects start after the first frame, once the sheet is on screen.
    QTimer::singleShot(0, this, [this] {
        if (isMounted())
            installEffects();
    });
}

SwapDetailsBottomSheet::~SwapDetailsBottomSheet() {
    m_stateReaction.dispose();
    m_contentAutorun.dispose();
    m_source.cancelRefresh();
}

bool SwapDetailsBottomSheet::isMounted() const {
    return window() && window()->isVisible();
}

QWidget* SwapDetailsBottomSheet::buildContent() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(8);
    QFrame* send = detailsTile(QStringLiteral("you_send_tile"), tr("You Send"), body);
    QFrame* get = detailsTile(QStringLiteral("you_get_tile"), tr("You Get"), body);
    column->addWidget(send);
    column->addWidget(get);

    auto* addressBox = new QFrame(body);
    addressBox->setObjectName(QStringLiteral("payout_address_box"));
    addressBox->setProperty("backgroundRole", colorRoleName(ColorRole::surfaceContainer));
    auto* addressColumn = new QVBoxLayout(addressBox);
    QLabel* addressTitle = styled(QStringLiteral("tile_title"), 16, 500, addressBox);
    addressTitle->setText(tr("To this Address"));
    addressColumn->addWidget(addressTitle);
    column->addWidget(addressBox);

    auto* provider = new QFrame(body);
    provider->setObjectName(QStringLiteral("provider_row"));
    auto* providerRow = new QHBoxLayout(provider);
    QLabel* providerTitle = styled(QStringLiteral("provider_title"), 16, 500, provider);
    auto* tradeId = new CopyableLabel(provider);
    tradeId->setObjectName(QStringLiteral("trade_id"));
    tradeId->setProperty("textSize", QStringLiteral("18"));
    tradeId->setCursor(Qt::PointingHandCursor);
    providerRow->addWidget(providerTitle, 1);
    providerRow->addWidget(tradeId);
    column->addWidget(provider);

    m_actionArea = new QWidget(body);
    m_actionArea->setObjectName(QStringLiteral("swap_action_area"));
    auto* actionLayout = new QVBoxLayout(m_actionArea);
    actionLayout->setContentsMargins(32, 12, 32, 12);
    column->addWidget(m_actionArea);
    column->addSpacing(32);

    QWidget* providerImage = nullptr;
    QLabel* address = nullptr;
    m_contentAutorun = reactive::autorun(
        [=, this]() mutable {
            const SwapTradeView t = m_source.trade.get();
            setTile(send, t.amount + QLatin1Char(' ') + t.fromTitle, m_source.sendAmountFiatFormatted());
            const QString receive = t.receiveAmount.isEmpty() ? QStringLiteral("0") : t.receiveAmount;
            setTile(get, receive + QLatin1Char(' ') + t.toTitle,
                    m_source.receiveAmountFiatFormatted(t.receiveAmount.isEmpty() ? QStringLiteral("0.0")
                                                                                  : t.receiveAmount));
            delete address;
            address = buildSegmentedAddress(t.payoutAddress, t.toWalletType, addressBox);
            addressColumn->addWidget(address);
            delete providerImage;
            ImageUtil::Options imageOptions;
            imageOptions.width = 36;
            imageOptions.height = 36;
            providerImage = ImageUtil::getImageFromPath(t.providerImagePath, imageOptions, provider);
            providerRow->insertWidget(0, providerImage);
            providerTitle->setText(t.providerTitle);
            tradeId->setText(S::current().id() + t.id);
            tradeId->value = t.id;
            m_source.isSendable.get();
            m_source.sendState.get();
            rebuildActionArea();
        },
        {.name = "SwapDetailsBottomSheet.content"});
    return body;
}

void SwapDetailsBottomSheet::rebuildActionArea() {
    QLayout* layout = m_actionArea->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const SwapTradeView& t = m_source.trade.get();
    const bool executing = isExecuting(m_source.sendState.get());
    if (m_source.isSendable.get() && !t.inputAddress.isEmpty() && !executing) {
        auto* slide =
            new StandardSlideButton(tr("Swipe to swap"), tr("Complete swap"), [this] { executeSwap(); });
        slide->setObjectName(QStringLiteral("swap_details_slide_button"));
        slide->setTrackRole(ColorRole::surfaceContainer);
        slide->setKnobRole(ColorRole::primary);
        layout->addWidget(slide);
        return;
    }
    auto* inert = new QFrame;
    inert->setObjectName(QStringLiteral("swap_inert_box"));
    inert->setFixedHeight(48);
    inert->setProperty("backgroundRole", colorRoleName(ColorRole::surfaceContainer));
    auto* inner = new QVBoxLayout(inert);
    QLabel* label = styled(QStringLiteral("swap_inert_text"), 16, 600, inert, ColorRole::onSurfaceVariant);
    label->setAlignment(Qt::AlignCenter);
    label->setText(executing ? QStringLiteral("\u2026") : tr("Swipe to swap"));
    inner->addWidget(label);
    layout->addWidget(inert);
}

void SwapDetailsBottomSheet::executeSwap() {
    if (!m_source.isSendable.get())
        return;
    try {
        m_source.confirmSending();
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        printV(QStringLiteral("Error executing swap: ") + error);
        if (!isMounted())
            return;
        showPopUp(
            [error](QWidget* window) -> QDialog* {
                const QString key = QStringLiteral("swap_details_execution_error_dialog_button_key");
                auto* alert = new AlertWithOneAction(
                    window,
                    [error] {
                        return kit::AlertTexts{S::current().error(), error, {}, S::current().ok()};
                    },
                    {}, true, key);
                QObject::connect(alert->findChild<QPushButton*>(key), &QPushButton::clicked, alert,
                                 &QDialog::accept);
                return alert;
            },
            this);
    }
}

void SwapDetailsBottomSheet::showFailure(const QString& error, bool closeSheetToo) {
    QTimer::singleShot(0, this, [this, error, closeSheetToo] {
        if (!isMounted()) {
            m_failureDialogShown = false;
            return;
        }
        m_failureDialog = showPopUp(
            [this, error, closeSheetToo](QWidget* window) -> QDialog* {
                auto* alert = new AlertWithOneAction(
                    window,
                    [error] {
                        return kit::AlertTexts{S::current().error(), error, {}, S::current().ok()};
                    },
                    {}, true, QStringLiteral("swap_details_send_failure_dialog_button_key"));
                auto* button = alert->findChild<QPushButton*>(
                    QStringLiteral("swap_details_send_failure_dialog_button_key"));
                QObject::connect(button, &QPushButton::clicked, this, [this, alert, closeSheetToo] {
                    m_failureDialogShown = false;
                    alert->accept();
                    if (closeSheetToo && m_onClose)
                        m_onClose();
                });
                return alert;
            },
            this);
    });
}

void SwapDetailsBottomSheet::installEffects() {
    if (m_effectsInstalled) {
        printV(QStringLiteral("Swap details bottom sheet effects already installed"));
        return;
    }
    const ExecutionState initial = m_source.sendState.get();
    if (initial.kind == ExecutionState::Kind::failure && !m_failureDialogShown) {
        m_failureDialogShown = true;
        printV(QStringLiteral("Initial failure state: ") + initial.text);
        showFailure(initial.text, false);
    }
    m_stateReaction = reactive::reaction([this] { return m_source.sendState.get(); },
                                         [this](const ExecutionState& state) { onState(state); },
                                         {.name = "SwapDetailsBottomSheet.sendState"});
    m_effectsInstalled = true;
}

void SwapDetailsBottomSheet::onState(const ExecutionState& state) {
    if (!isExecuting(state) && state.kind != ExecutionState::Kind::transactionCommitting && m_loadingSheet) {
        closeBottomSheet(m_loadingSheet);
    }
    if (state.kind == ExecutionState::Kind::failure && !m_failureDialogShown) {
        m_failureDialogShown = true;
        showFailure(state.text, true);
    }
    if (isExecuting(state)) {
        QTimer::singleShot(300, this, [this] {
            const ExecutionState::Kind now = m_source.sendState.get().kind;
            if (now == ExecutionState::Kind::executedSuccessfully || now == ExecutionState::Kind::failure)
                return;
            if (!isMounted())
                return;
            auto* loading = new LoadingBottomSheet(S::current().generating_transaction());
            if (showBottomSheet(loading, this, false))
                m_loadingSheet = loading;
        });
    }
    if (state.kind == ExecutionState::Kind::executedSuccessfully) {
        QTimer::singleShot(0, this, [this] {
            if (isMounted())
                m_source.commitTransaction();
        });
    }
    if (state.kind == ExecutionState::Kind::transactionCommitted) {
        QTimer::singleShot(0, this, [this] {
            if (!isMounted())
                return;
            BottomSheetOptions frame;
            frame.titleText = S::current().transaction_sent();
            frame.footerType = FooterType::singleActionButton;
            frame.singleActionButtonText = S::current().close();
            frame.singleActionButtonKey = QStringLiteral("swap_details_sent_dialog_ok_button_key");
            auto* sent = new InfoBottomSheet(QStringLiteral("assets/images/corvane_transaction_success.svg"),
                                             frame, {});
            QPointer<InfoBottomSheet> guard(sent);
            // The button closes the "sent" sheet, then the swap sheet.
            auto* button = sent->findChild<LoadingPrimaryButton*>(
                QStringLiteral("swap_details_sent_dialog_ok_button_key"));
            button->setAction([this, guard] {
                if (guard)
                    closeBottomSheet(guard);
                if (m_onClose)
                    m_onClose();
            });
            if (showBottomSheet(sent, this, true))
                m_sentSheet = sent;
        });
    }
}

} // namespace qv::kit
