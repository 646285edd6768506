#include "ui/new/home/assets_history/transaction_details_modal.h"

#include "core_services/service_registry.h"
#include "l10n/texts.h"
#include "ui/classic/kit/typography.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/home/assets_history/history_painter.h"
#include "ui/new/home/assets_history/history_rules.h"
#include "ui/new/home/assets_history/home_actions.h"
#include "ui/new/kit/copy_wrapper.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_top_bar.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

using kit::ColorRole;

void fill(QWidget* widget, ColorRole role) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, roleOrSurface(role));
    widget->setPalette(palette);
}

class ModalIcon : public QWidget {
public:
    ModalIcon(QString path, QString letters, QWidget* parent)
        : QWidget(parent), m_path(std::move(path)), m_letters(std::move(letters)) {
        setFixedSize(64, 64);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintIconOrLetters(painter, m_path, m_letters, QRectF(rect()), 24);
    }

private:
    QString m_path;
    QString m_letters;
};

// A value's widget: the confirmations in two colours, a list of segmented addresses, or plain text.
QWidget* valueWidget(const TransactionDetailsListItem& item, bool below, WalletType walletType,
                     QWidget* parent) {
    const QColor variant = themeColor(ColorRole::onSurfaceVariant);
    if (!below) {
        if (const auto* confirmations = dynamic_cast<const ConfirmationsListItem*>(&item)) {
            QString html = QStringLiteral("<span style=\"color:%1\">%2</span>")
                               .arg(themeColor(ColorRole::primary).name())
                               .arg(confirmations->current);
            if (confirmations->needed > 0)
                html += QStringLiteral("<span style=\"color:%1\">/%2</span>")
                            .arg(variant.name())
                            .arg(confirmations->needed);
            auto* label = new QLabel(html, parent);
            label->setTextFormat(Qt::RichText);
            label->setFont(kitFont(14, QFont::Normal));
            label->setObjectName(QStringLiteral("detail_value"));
            return label;
        }
        return kitLabel(item.value, 14, QFont::Normal, variant, QStringLiteral("detail_value"), parent);
    }
    // Exactly an address row: every address of the value segmented in the monospaced face.
    if (typeid(item) == typeid(AddressListItem)) {
        auto* column = new QWidget(parent);
        column->setObjectName(QStringLiteral("detail_addresses"));
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        QFont mono;
        mono.setFamilies(kit::monospaceFontFamilies());
        mono.setPixelSize(12);
        for (const QString& piece : addressPieces(item.value)) {
            QLabel* address = kit::buildSegmentedAddress(piece, walletType, column);
            address->setObjectName(QStringLiteral("segmented_address"));
            address->setFont(mono);
            address->setWordWrap(true);
            QPalette palette = address->palette();
            palette.setColor(QPalette::WindowText, themeColor(ColorRole::onSurface));
            address->setPalette(palette);
            // The full width, not an aligned one: only then does the layout give the label the height
            // its wrapped lines need.
            layout->addWidget(address);
        }
        return column;
    }
    // Hashes and keys have no blanks to wrap at: a zero-width space every eight characters lets them
    // wrap inside the sheet's width (a copy takes the value itself).
    QString shown;
    for (qsizetype i = 0; i < item.value.size(); i += 8)
        shown += item.value.mid(i, 8) + (i + 8 < item.value.size() ? QString(QChar(0x200B)) : QString());
    auto* label = kitLabel(shown, 12, QFont::Normal, variant, QStringLiteral("detail_value"), parent);
    label->setWordWrap(true);
    return label;
}

// A list row with a label and what it leads to.
class ActionRow : public QPushButton {
public:
    ActionRow(const QString& key, const QString& label, const QString& icon, std::function<void()> onTap,
              QWidget* parent)
        : QPushButton(parent), m_label(label), m_icon(icon) {
        setObjectName(key);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(52);
        setFlat(true);
        connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
            if (onTap)
                onTap();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(hasKeyboardFocus(this) ? QPen(themeColor(ColorRole::primary), 2) : Qt::NoPen);
        painter.setBrush(isDown() ? themeColor(ColorRole::surfaceContainerHigh)
                                  : themeColor(ColorRole::surfaceContainer));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
        painter.setPen(themeColor(ColorRole::onSurface));
        painter.setFont(kitFont(15, QFont::Normal));
        painter.drawText(rect().adjusted(16, 0, -44, 0), Qt::AlignVCenter | Qt::AlignLeft, m_label);
        if (!m_icon.isEmpty())
            paintTintedSvg(painter, m_icon, QRectF(width() - 36, height() / 2.0 - 10, 20, 20),
                           themeColor(ColorRole::primary));
    }

private:
    QString m_label;
    QString m_icon;
};

} // namespace

TransactionDetailsModal::TransactionDetailsModal(std::shared_ptr<TransactionDetailsViewModel> viewModel,
                                                 bool focusNote, std::shared_ptr<HomeActions> actions,
                                                 QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_focusNote(focusNote),
      m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("transaction_details_modal"));
    fill(this, ColorRole::surface);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    ModalTopBarOptions bar;
    bar.leadingIcon = KitIcon::close();
    bar.leadingSemanticLabel = S::current().close();
    bar.onLeadingPressed = [this] { closeModal(); };
    outer->addWidget(new ModalTopBar(S::current().transaction(), bar, this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // It holds the rows' copy and explorer controls: Tab goes to them, and a stop of its own shows nothing.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* body = new QWidget(scroll);
    fill(body, ColorRole::surface);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(0);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    TransactionDetailsViewModel& vm = *m_viewModel;
    const CryptoCurrency::Ptr asset = vm.transactionAsset();
    auto* icon = new ModalIcon(asset ? asset->iconPath().value_or(QString()) : QString(),
                               asset ? leadingLetters(asset->name()) : QString(), body);
    icon->setObjectName(QStringLiteral("transaction_details_icon"));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(10);
    auto* title =
        kitLabel(vm.formattedTitle() + vm.formattedStatus(), 20, QFont::Medium,
                 themeColor(ColorRole::onSurface), QStringLiteral("transaction_details_title"), body);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    CopyWrapper::Options copy;
    copy.clipboardData = vm.transactionCopyAmount.get();
    copy.longPressToCopy = true;
    const QString amount = vm.transactionAmount.get();
    copy.builder = [amount](bool copied) -> QWidget* {
        auto* label = kitLabel(copied ? S::current().copied() : amount, 28, QFont::Normal,
                               themeColor(copied ? ColorRole::primary : ColorRole::onSurface),
                               QStringLiteral("transaction_details_amount"));
        label->setAlignment(Qt::AlignCenter);
        return label;
    };
    auto* amountWrapper = new CopyWrapper(std::move(copy), body);
    amountWrapper->setObjectName(QStringLiteral("transaction_details_amount_copy"));
    amountWrapper->setAccessibleDescription(S::current().long_press_to_copy());
    column->addWidget(amountWrapper, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    buildRows(column);
    column->addSpacing(12);

    auto* noteCard = new QWidget(body);
    noteCard->setObjectName(QStringLiteral("transaction_details_note_card"));
    noteCard->setAttribute(Qt::WA_StyledBackground);
    noteCard->setStyleSheet(
        QStringLiteral("#transaction_details_note_card { background: %1; border-radius: 20px; }")
            .arg(roleOrSurface(ColorRole::surfaceContainer).name()));
    auto* noteLayout = new QVBoxLayout(noteCard);
    noteLayout->setContentsMargins(12, 12, 12, 12);
    noteLayout->setSpacing(8);
    noteLayout->addWidget(kitLabel(S::current().note(), 14, QFont::Medium, themeColor(ColorRole::onSurface),
                                   QStringLiteral("transaction_details_note_label"), noteCard));
    m_note = new QLineEdit(noteCard);
    m_note->setObjectName(QStringLiteral("transaction_details_note_field"));
    m_note->setPlaceholderText(S::current().add_a_note());
    m_note->setFrame(false);
    m_note->setTextMargins(0, 0, 0, 0);
    m_note->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    m_note->setText(vm.note());
    m_note->installEventFilter(this);
    noteLayout->addWidget(m_note);
    column->addWidget(noteCard);
    column->addSpacing(12);

    m_actionsList = new QWidget(body);
    m_actionsList->setObjectName(QStringLiteral("transaction_details_actions"));
    auto* actionsLayout = new QVBoxLayout(m_actionsList);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(12);
    column->addWidget(m_actionsList);
    column->addStretch(1);
    // A press anywhere outside the field takes the focus from it, and so saves the note.
    body->installEventFilter(this);
    scroll->viewport()->installEventFilter(this);
    m_rbfReaction = reactive::autorun([this] {
        m_viewModel->canReplaceByFee.get();
        reactive::untracked([this] { buildActions(); });
    });
}

TransactionDetailsModal::~TransactionDetailsModal() {
    m_rbfReaction = {};
    m_viewModel->cancel();
}

void TransactionDetailsModal::buildRows(QVBoxLayout* column) {
    const WalletType walletType = m_viewModel->wallet ? m_viewModel->wallet->type() : WalletType::none;
    auto* list = new QWidget(column->parentWidget());
    list->setObjectName(QStringLiteral("transaction_details_rows"));
    list->setAttribute(Qt::WA_StyledBackground);
    list->setStyleSheet(QStringLiteral("#transaction_details_rows { background: %1; border-radius: 16px; }")
                            .arg(themeColor(ColorRole::surfaceContainer).name()));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);
    for (const DetailRow& item : m_viewModel->items) {
        if (!item || item->value.isEmpty())
            continue;
        const bool below = item->value.size() >= kInlineValueLimit;
        const DetailRow kept = item;
        CopyWrapper::Options copy;
        copy.clipboardData = item->value;
        copy.builder = [kept, below, walletType](bool copied) -> QWidget* {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("detail_row_body"));
            QBoxLayout* layout = below ? static_cast<QBoxLayout*>(new QVBoxLayout(row))
                                       : static_cast<QBoxLayout*>(new QHBoxLayout(row));
            layout->setContentsMargins(16, 8, 16, 8);
            layout->setSpacing(below ? 4 : 12);
            auto* label = kitLabel(kept->title, 14, QFont::Normal, themeColor(ColorRole::onSurface),
                                   QStringLiteral("detail_label"), row);
            layout->addWidget(label);
            if (!below)
                layout->addStretch(1);
            if (copied) {
                layout->addWidget(kitLabel(S::current().copied(), 14, QFont::Normal,
                                           themeColor(ColorRole::primary), QStringLiteral("detail_copied"),
                                           row));
            } else {
                QWidget* value = valueWidget(*kept, below, walletType, row);
                value->setContentsMargins(0, below ? 0 : 4, 0, below ? 0 : 4);
                layout->addWidget(value);
            }
            return row;
        };
        auto* wrapper = new CopyWrapper(std::move(copy), list);
        wrapper->setObjectName(item->key.value_or(item->title));
        wrapper->setAccessibleName(item->title);
        rows->addWidget(wrapper);
    }
    column->addWidget(list);
}

void TransactionDetailsModal::buildActions() {
    auto* layout = static_cast<QVBoxLayout*>(m_actionsList->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            discardWidget(w);
        delete item;
    }
    const std::shared_ptr<TransactionDetailsViewModel> vm = m_viewModel;
    layout->addWidget(new ActionRow(
        QStringLiteral("view tx on"), vm->explorerDescription(),
        QStringLiteral("assets/new-ui/link_arrow.svg"), [vm] { vm->launchExplorer(); }, m_actionsList));
    if (vm->canReplaceByFee.get()) {
        layout->addWidget(new ActionRow(
            QStringLiteral("replace by fee"), S::current().bump_fee(), QString(),
            [this, vm] {
                if (m_actions)
                    m_actions->pushRoute(
                        this, QStringLiteral("/bump_fee_page"),
                        std::make_pair(vm->transactionInfo, vm->rawTransaction.value_or(QString())));
            },
            m_actionsList));
    }
}

void TransactionDetailsModal::closeModal() {
    saveNote();
    if (Navigator* navigator = navigatorOf(this); navigator && navigator->currentPage() &&
                                                  navigator->currentPage()->isAncestorOf(this) &&
                                                  navigator->canPop()) {
        navigator->maybePop();
        return;
    }
    if (m_close)
        m_close();
}

void TransactionDetailsModal::saveNote() {
    if (m_note && m_note->text() != m_viewModel->note())
        m_viewModel->updateNote(m_note->text());
}

void TransactionDetailsModal::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_focusNote && !m_focusRequested) {
        m_focusRequested = true;
        m_note->setFocus(Qt::OtherFocusReason);
    }
}

bool TransactionDetailsModal::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_note && event->type() == QEvent::FocusOut) {
        // Leaving the field saves it: there is no save button.
        m_viewModel->updateNote(m_note->text());
    } else if (event->type() == QEvent::MouseButtonPress && watched != m_note && m_note->hasFocus()) {
        m_note->clearFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void registerTransactionDetailsModal(ServiceRegistry& registry, std::shared_ptr<HomeActions> actions) {
    registry.registerFactoryParam<TransactionDetailsModal, std::shared_ptr<TransactionInfo>, bool>(
        [&registry, actions](std::optional<std::shared_ptr<TransactionInfo>> tx,
                             std::optional<bool> focusNote) {
            if (!tx || !*tx)
                throw std::invalid_argument("The transaction sheet needs a transaction");
            auto viewModel = registry.get<TransactionDetailsViewModel>(*tx, false);
            // The widget belongs to whoever shows it; the owner handed out deletes only one never shown.
            return std::shared_ptr<TransactionDetailsModal>(
                new TransactionDetailsModal(std::move(viewModel), focusNote.value_or(false), actions),
                [](TransactionDetailsModal* modal) {
                    if (!modal->parent())
                        delete modal;
                });
        });
}

} // namespace qv::newui
