#include "ui/new/home/assets_history/history_section.h"

#include "app_core/exception_handler.h"
#include "core/sync_status.h"
#include "dashboard/transaction_list_item.h"
#include "l10n/texts.h"
#include "proxies/proxy_globals.h"
#include "ui/new/home/assets_history/history_painter.h"
#include "ui/new/home/assets_history/home_actions.h"
#include "ui/new/kit/kit_style.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

using kit::ColorRole;

} // namespace

QLocale historyLocale(const DashboardViewModel& dashboard) {
    const auto& settings = dashboard.services().settingsStore;
    const QString code = settings ? settings->languageCode.get() : QString();
    return code.isEmpty() ? QLocale() : QLocale(code);
}

// ---- model ----

void HistoryListModel::setItems(std::vector<ActionListItemPtr> items, bool roundFirstRow,
                                HistoryRowContext context, int footer) {
    beginResetModel();
    m_items = std::move(items);
    m_footer = m_items.empty() ? 0 : footer;
    m_roundFirstRow = roundFirstRow;
    m_context = std::move(context);
    m_views.assign(m_items.size(), std::nullopt);
    m_built = 0;
    endResetModel();
}

const HistoryRowView& HistoryListModel::view(int row) const {
    auto& slot = m_views[std::size_t(row)];
    if (!slot) {
        slot = historyRowView(m_items, std::size_t(row), m_roundFirstRow, m_context);
        ++m_built;
    }
    return *slot;
}

void HistoryListModel::forgetViews() {
    m_views.assign(m_items.size(), std::nullopt);
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1));
}

int HistoryListModel::height(int row) const {
    if (isFooter(row))
        return m_footer;
    const auto index = std::size_t(row);
    if (m_views[index])
        return historyRowHeight(*m_views[index]);
    const bool header = isDateHeader(m_items[index].get());
    return historyRowHeight(header, row == 0,
                            !header && rowJoinAt(m_items, index, m_roundFirstRow).showDivider);
}

int HistoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_items.size()) + (m_footer > 0 ? 1 : 0);
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (isFooter(index.row()))
        return role == HeightRole ? QVariant(m_footer) : QVariant();
    switch (role) {
    case KeyRole:
        return view(index.row()).key;
    case HeightRole:
        return height(index.row());
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        const HistoryRowView& v = view(index.row());
        return QStringList{v.title, v.subtitle, v.amount, v.status}.join(QLatin1Char(' ')).simplified();
    }
    default:
        return {};
    }
}

QModelIndex HistoryListModel::indexOfKey(const QString& key) const {
    for (int row = 0; row < int(m_items.size()); ++row) {
        if (view(row).key == key)
            return index(row);
    }
    return {};
}

void HistoryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const auto* model = qobject_cast<const HistoryListModel*>(index.model());
    if (!model || model->isFooter(index.row()))
        return;
    const HistoryRowView& view = model->view(index.row());
    paintHistoryRow(*painter, option.rect, view);
    if (option.state & QStyle::State_HasFocus && view.kind != HistoryRowKind::header) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(themeColor(ColorRole::primary), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(
            QRectF(option.rect)
                .adjusted(kHistoryHorizontalPadding + 1, 1, -kHistoryHorizontalPadding - 1, -1),
            8, 8);
        painter->restore();
    }
}

QSize HistoryRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const HistoryListModel*>(index.model());
    return {option.rect.width(), model ? model->height(index.row()) : kHistoryTileHeight};
}

HistoryListView::HistoryListView(QWidget* parent) : QListView(parent), m_model(new HistoryListModel(this)) {
    setModel(m_model);
    setItemDelegate(new HistoryRowDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(this, &QListView::clicked, this,
            [this](const QModelIndex& index) { emit rowTapped(index.row()); });
}

bool HistoryListView::tapKey(const QString& key) {
    const QModelIndex index = m_model->indexOfKey(key);
    if (!index.isValid())
        return false;
    scrollTo(index);
    emit rowTapped(index.row());
    return true;
}

void HistoryListView::changeEvent(QEvent* event) {
    // The headers and statuses come from the text table.
    if (event->type() == QEvent::LanguageChange)
        m_model->forgetViews();
    QListView::changeEvent(event);
}

void HistoryListView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        currentIndex().isValid()) {
        emit rowTapped(currentIndex().row());
        return;
    }
    QListView::keyPressEvent(event);
}

// ---- section ----

HistorySection::HistorySection(std::shared_ptr<DashboardViewModel> dashboard,
                               std::shared_ptr<HomeActions> actions, HistorySectionOptions options,
                               QWidget* parent)
    : QWidget(parent), m_dashboard(std::move(dashboard)), m_actions(std::move(actions)), m_options(options) {
    setObjectName(QStringLiteral("history_section"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, options.shortList && options.roundFirstRow ? 18 : 0, 0, 0);
    layout->setSpacing(0);
    // The EVM history notice's place: the notice's module fills it, empty while none registered it.
    m_evmPlace = new QWidget(this);
    m_evmPlace->setObjectName(QStringLiteral("evm_history_notice_place"));
    auto* evmColumn = new QVBoxLayout(m_evmPlace);
    evmColumn->setContentsMargins(0, 0, 0, 0);
    m_evmPlace->hide();
    layout->addWidget(m_evmPlace);
    m_emptySpace = new QWidget(this);
    m_emptySpace->setFixedHeight(24);
    layout->addWidget(m_emptySpace);
    m_empty = kitLabel(S::current().transactions_will_appear_here(), 14, QFont::Normal,
                       themeColor(ColorRole::onSurfaceVariant),
                       QStringLiteral("transactions_will_appear_here"), this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    layout->addWidget(m_empty);
    m_list = new HistoryListView(this);
    m_list->setObjectName(options.shortList ? QStringLiteral("history_short_list")
                                            : QStringLiteral("history_full_list"));
    if (options.shortList) {
        m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    layout->addWidget(m_list, options.shortList ? 0 : 1);
    if (options.shortList)
        layout->addStretch(1);
    connect(m_list, &HistoryListView::rowTapped, this, &HistorySection::tap);
    m_reaction = reactive::autorun([this] { refresh(); });
}

HistorySection::~HistorySection() = default;

void HistorySection::refresh() {
    DashboardViewModel& vm = *m_dashboard;
    std::vector<ActionListItemPtr> items = m_options.shortList ? vm.itemsShort.get() : vm.items.get();
    const std::shared_ptr<WalletBase> wallet = vm.wallet.get();
    const SyncStatusPtr status = vm.status.get();
    HistoryRowContext context;
    context.wallet = wallet;
    context.balancesHidden = isHiddenBalance(vm.balanceDisplayMode.get());
    if (vm.services().appStore)
        context.amountProxy = vm.services().appStore->amountParsingProxy.get();
    context.dates = HistoryDateFormat::forLocale(historyLocale(vm));
    // One "now" for the whole list, as the items' date headers were made against one.
    const QDateTime now = QDateTime::currentDateTime();
    context.now = [now] { return now; };
    vm.price.get(); // the fiat texts follow the price
    m_evm.reset();
    if (wallet && isEvmWalletType(wallet->type()) && evm()) {
        EvmHistoryNoticeInputs inputs;
        inputs.status = evm()->historyStatus(*wallet);
        inputs.hasMore = evm()->historyHasMore(*wallet);
        inputs.hasEntries = !items.empty();
        inputs.explorerPage = explorerAddressPage(wallet->chainId(), vm.address.get());
        m_evm = inputs;
    }
    placeEvmNotice();
    const bool empty = items.empty();
    const bool waiting =
        isSyncStatus<SyncingSyncStatus>(status) || (m_evm && m_evm->status != EvmHistoryStatus::ready);
    m_emptySpace->setVisible(empty);
    m_empty->setVisible(empty && !waiting);
    m_list->setVisible(!empty);
    // The full sheet leaves room under the last row for its floating Filters button.
    m_list->historyModel()->setItems(std::move(items), m_options.roundFirstRow, std::move(context),
                                     m_options.shortList ? 0 : 144);
    if (m_options.shortList)
        fitShortList();
}

void HistorySection::fitShortList() {
    const HistoryListModel* model = m_list->historyModel();
    int height = 0;
    for (int row = 0; row < model->rowCount(); ++row)
        height += model->height(row);
    m_list->setFixedHeight(height);
}

void HistorySection::tap(int row) {
    const HistoryListModel* model = m_list->historyModel();
    if (row < 0 || row >= int(model->items().size()) || !m_actions)
        return;
    const ActionListItemPtr& item = model->items()[std::size_t(row)];
    if (const auto* tx = dynamic_cast<const TransactionListItem*>(item.get())) {
        m_actions->openTransaction(this, tx->transaction, m_options.openDetailsAsPage);
    } else if (const auto* trade = dynamic_cast<const TradeListItem*>(item.get())) {
        m_actions->pushRoute(this, QStringLiteral("/trade_details"), trade->trade);
    } else if (const auto* order = dynamic_cast<const OrderListItem*>(item.get())) {
        m_actions->pushRoute(this, QStringLiteral("/order_details"), order->order);
    } else if (const auto* payjoin = dynamic_cast<const PayjoinTransactionListItem*>(item.get())) {
        m_actions->pushRoute(this, QStringLiteral("/transaction_info/payjoin"),
                             std::make_pair(payjoin->sessionId, payjoin->transaction));
    } else if (const auto* invoice = dynamic_cast<const AnonpayTransactionListItem*>(item.get())) {
        m_actions->pushRoute(this, QStringLiteral("/anon_pay_details_page"), invoice->transaction);
    }
}

void HistorySection::placeEvmNotice() {
    const auto& settings = m_dashboard->services().settingsStore;
    const QString language = settings ? settings->languageCode.get() : QString();
    std::optional<std::pair<EvmHistoryNoticeInputs, QString>> wanted;
    if (m_evm)
        wanted.emplace(*m_evm, language);
    if (wanted == m_evmBuiltFor)
        return;
    m_evmBuiltFor = wanted;
    // Later, as a press on the notice itself may have led here.
    if (m_evmNotice) {
        m_evmNotice->hide();
        m_evmNotice->deleteLater();
    }
    m_evmNotice = nullptr;
    if (m_evm && m_actions) {
        EvmHistoryNoticeArguments arguments;
        arguments.inputs = *m_evm;
        arguments.languageCode = language;
        QPointer<HistorySection> self = this;
        arguments.retry = [self] {
            if (self)
                self->retryEvmHistory();
        };
        if (m_evm->explorerPage)
            arguments.openExplorer = [self] {
                if (self)
                    self->openEvmExplorer();
            };
        m_evmNotice = m_actions->buildPart(evmHistoryNoticeType(), arguments, m_evmPlace);
        if (m_evmNotice)
            m_evmPlace->layout()->addWidget(m_evmNotice);
    }
    m_evmPlace->setVisible(m_evmNotice != nullptr);
}

void HistorySection::retryEvmHistory() {
    if (const std::shared_ptr<WalletBase> wallet = m_dashboard->wallet.get())
        ExceptionHandler::runGuarded(wallet->updateTransactionsHistory());
}

void HistorySection::openEvmExplorer() {
    if (m_evm && m_evm->explorerPage && m_actions)
        m_actions->openUrl(*m_evm->explorerPage);
}

// ---- top bar ----

HistoryTopBar::HistoryTopBar(std::function<void()> onTap, bool isEmpty, QWidget* parent)
    : QAbstractButton(parent), m_empty(isEmpty) {
    setObjectName(QStringLiteral("history_top_bar_key"));
    setAccessibleName(S::current().history());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

void HistoryTopBar::setEmpty(bool isEmpty) {
    if (m_empty == isEmpty)
        return;
    m_empty = isEmpty;
    updateGeometry();
    update();
}

QSize HistoryTopBar::sizeHint() const {
    // 20 above; inside 4 + 12 + the 24 title row + 12 + the line (1) or spacer (2) + 4.
    return {320, 20 + 4 + 12 + 24 + 12 + (m_empty ? 2 : 1) + 4};
}

void HistoryTopBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(16, 20, -16, 0);
    QPainterPath path;
    const qreal r = 18;
    path.addRoundedRect(card, r, r);
    if (!m_empty) {
        // Square bottom corners: the first history tile joins the header.
        QPainterPath bottom;
        bottom.addRect(QRectF(card.left(), card.bottom() - r, card.width(), r));
        path = path.united(bottom);
    }
    painter.fillPath(path, themeColor(ColorRole::surfaceContainer));
    const QRectF row(card.left() + 12, card.top() + 16, card.width() - 24, 24);
    painter.setPen(themeColor(ColorRole::onSurface));
    painter.setFont(kitFont(16, QFont::Medium));
    painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, S::current().history());
    paintTintedSvg(painter, QStringLiteral("assets/new-ui/arrow_right.svg"),
                   QRectF(row.right() - 20, row.top() + 2, 20, 20), themeColor(ColorRole::onSurfaceVariant));
    if (!m_empty) {
        QColor line = themeColor(ColorRole::outlineVariant);
        if (!line.isValid())
            line = themeColor(ColorRole::onBackground);
        painter.fillRect(QRectF(card.left() + 12, row.bottom() + 12, card.width() - 24, 1),
                         withAlpha(line, 175));
    }
    if (hasKeyboardFocus(this)) {
        painter.setPen(QPen(themeColor(ColorRole::primary), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(card.adjusted(1, 1, -1, -1), r, r);
    }
}

} // namespace qv::newui
