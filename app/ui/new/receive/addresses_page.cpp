#include "ui/new/receive/addresses_page.h"

#include "app_core/exception_handler.h"
#include "core/card_design.h"
#include "dashboard/balance_view_model.h"
#include "dashboard/dashboard_view_model.h"
#include "l10n/texts.h"
#include "ui/classic/kit/typography.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/long_press_menu.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/receive/receive_parts.h"

#include <QAbstractListModel>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <map>

namespace qv::newui {

bool addressMatchesSearch(const WalletAddressListItem& item, const QString& search) {
    if (search.isEmpty())
        return true;
    if (item.name && !item.name->isEmpty())
        return item.name->contains(search, Qt::CaseInsensitive);
    return item.address.contains(search, Qt::CaseInsensitive);
}

// The shown rows; the page resets it after a refresh or a new search.
class AddressRowModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    std::vector<std::shared_ptr<WalletAddressListItem>> rows;
    QString current;
    WalletType type = WalletType::none;
    bool received = false;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(rows.size()))
            return {};
        const auto& item = rows[std::size_t(index.row())];
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return item->name && !item->name->isEmpty() ? *item->name + QStringLiteral(", ") + item->address
                                                        : item->address;
        if (role == Qt::AccessibleDescriptionRole)
            return S::current().transactions() + QStringLiteral(": ") +
                   QString::number(item->txCount.value_or(0)) + QStringLiteral(", ") +
                   (received ? S::current().received() : S::current().balance()) + QStringLiteral(": ") +
                   item->balanceText();
        return {};
    }
    void reset(std::vector<std::shared_ptr<WalletAddressListItem>> next) {
        beginResetModel();
        rows = std::move(next);
        endResetModel();
    }
};

namespace {

// The address as its groups joined by thin gaps, cut to its first and last groups when a label stands
// before it.
QString groupedAddress(const QString& address, WalletType type, bool shorten) {
    QString out;
    for (const kit::AddressRun& run : kit::segmentedAddressRuns(address, type, shorten))
        out += run.text;
    return out;
}

class AddressRowDelegate : public QStyledItemDelegate {
public:
    explicit AddressRowDelegate(const AddressRowModel* model, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), NewAddressesPage::kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto& item = m_model->rows[std::size_t(index.row())];
        const bool first = index.row() == 0;
        const bool last = index.row() + 1 == m_model->rowCount();
        const bool current = item->address == m_model->current;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(option.rect).adjusted(18, 0, -18, 0);
        const QColor ground =
            themeColor(current ? kit::ColorRole::surfaceContainerHigh : kit::ColorRole::surfaceContainer);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ground);
        painter->drawRoundedRect(box, 16, 16);
        if (!first)
            painter->fillRect(box.adjusted(0, 0, 0, -box.height() / 2), ground);
        if (!last) {
            painter->fillRect(box.adjusted(0, box.height() / 2, 0, 0), ground);
            painter->setPen(themeColor(kit::ColorRole::outlineVariant));
            painter->drawLine(QPointF(box.left() + 16, box.bottom() - 0.5),
                              QPointF(box.right() - 16, box.bottom() - 0.5));
        }
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(themeColor(kit::ColorRole::primary), 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), 14, 14);
        }
        const qreal right = box.right() - (current ? 44 : 16);
        const QRectF line1(box.left() + 16, box.top() + 12, right - box.left() - 16, 24);
        const bool labelled = item->name && !item->name->isEmpty();
        qreal x = line1.left();
        if (labelled) {
            painter->setFont(kitFont(12, 500));
            painter->setPen(themeColor(kit::ColorRole::onSurface));
            const QString label =
                painter->fontMetrics().elidedText(*item->name, Qt::ElideRight, int(line1.width() * 0.45));
            painter->drawText(line1, Qt::AlignLeft | Qt::AlignVCenter, label);
            x += painter->fontMetrics().horizontalAdvance(label) + 10;
        }
        QFont mono(kit::monospaceFontFamilies().front());
        mono.setFamilies(kit::monospaceFontFamilies());
        mono.setPixelSize(13);
        painter->setFont(kit::addressFont(mono));
        painter->setPen(themeColor(kit::ColorRole::onSurface));
        const QRectF addressBox(x, line1.top(), line1.right() - x, line1.height());
        painter->drawText(
            addressBox, Qt::AlignLeft | Qt::AlignVCenter,
            painter->fontMetrics().elidedText(groupedAddress(item->address, m_model->type, labelled),
                                              Qt::ElideMiddle, int(addressBox.width())));
        const QRectF line2(box.left() + 16, line1.bottom() + 4, right - box.left() - 16, 20);
        painter->setFont(kitFont(12, 400));
        painter->setPen(themeColor(kit::ColorRole::onSurfaceVariant));
        painter->drawText(line2, Qt::AlignLeft | Qt::AlignVCenter,
                          S::current().transactions() + QStringLiteral(": ") +
                              QString::number(item->txCount.value_or(0)));
        painter->drawText(line2, Qt::AlignRight | Qt::AlignVCenter,
                          (m_model->received ? S::current().received() : S::current().balance()) +
                              QStringLiteral(": ") + item->balanceText());
        if (current) {
            const QRectF mark(box.right() - 36, box.center().y() - 10, 20, 20);
            painter->setPen(QPen(themeColor(kit::ColorRole::primary), 2.2));
            painter->drawPolyline(QPolygonF{mark.topLeft() + QPointF(3, 10), mark.topLeft() + QPointF(8, 15),
                                            mark.topLeft() + QPointF(17, 5)});
        }
        painter->restore();
    }

private:
    const AddressRowModel* m_model;
};

// The list of rows: a tap, a long press (or a right click, or the menu key) reported by row; the menu's
// entries are also each row's actions for screen readers.
class AddressListView : public QListView {
public:
    std::function<void(int)> onTap;
    std::function<void(int)> onMenu;
    std::function<QStringList(int)> actionNames;
    std::function<void(int, const QString&)> onAction;
    explicit AddressListView(QWidget* parent = nullptr) : QListView(parent), m_hold(new QTimer(this)) {
        setFrameShape(QFrame::NoFrame);
        setUniformItemSizes(true);
        setSelectionMode(QAbstractItemView::NoSelection);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        viewport()->setAutoFillBackground(false);
        setCursor(Qt::PointingHandCursor);
        m_hold->setSingleShot(true);
        m_hold->setInterval(500);
        connect(m_hold, &QTimer::timeout, this, [this] {
            m_held = true;
            if (m_pressed >= 0 && onMenu)
                onMenu(m_pressed);
        });
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        const QModelIndex index = indexAt(event->position().toPoint());
        m_pressed = index.isValid() ? index.row() : -1;
        m_held = false;
        if (event->button() == Qt::LeftButton && m_pressed >= 0)
            m_hold->start();
        QListView::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        m_hold->stop();
        const QModelIndex index = indexAt(event->position().toPoint());
        const bool tapped =
            event->button() == Qt::LeftButton && !m_held && index.isValid() && index.row() == m_pressed;
        m_pressed = -1;
        QListView::mouseReleaseEvent(event);
        if (tapped && onTap)
            onTap(index.row());
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        const QModelIndex index = indexAt(event->pos());
        if (index.isValid() && onMenu)
            onMenu(index.row());
    }
    void keyPressEvent(QKeyEvent* event) override {
        const QModelIndex index = currentIndex();
        if (index.isValid() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && onTap) {
            onTap(index.row());
            return;
        }
        if (index.isValid() && event->key() == Qt::Key_Menu && onMenu) {
            onMenu(index.row());
            return;
        }
        QListView::keyPressEvent(event);
    }

private:
    QTimer* m_hold;
    int m_pressed = -1;
    bool m_held = false;
};

// A row for screen readers: its label and address, its counts, whether it is the receive address, and
// the tap and the menu's entries as its actions.
class AddressRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AddressRowAccessible(AddressListView* view, int row) : m_view(view), m_row(row) {}

    int row() const { return m_row; }
    bool isValid() const override { return m_view && m_view->model() && m_row < m_view->model()->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return index().data(Qt::AccessibleTextRole).toString();
        if (t == QAccessible::Description)
            return index().data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect r = m_view->visualRect(index());
        return {m_view->viewport()->mapToGlobal(r.topLeft()), r.size()};
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.focused = m_view->hasFocus() && m_view->currentIndex().row() == m_row;
        s.invisible = !m_view->viewport()->rect().intersects(m_view->visualRect(index()));
        s.selected = isCurrent();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override {
        if (!isValid())
            return {};
        QStringList names{pressAction()};
        if (m_view->actionNames)
            names << m_view->actionNames(m_row);
        return names;
    }
    void doAction(const QString& name) override {
        if (!isValid())
            return;
        if (name == pressAction()) {
            if (m_view->onTap)
                m_view->onTap(m_row);
        } else if (m_view->onAction) {
            m_view->onAction(m_row, name);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QModelIndex index() const { return m_view->model()->index(m_row, 0); }
    bool isCurrent() const;

    QPointer<AddressListView> m_view;
    int m_row;
};

// The list for screen readers: one child per shown row, in place of the view's scroll bars and viewport.
class AddressListAccessible : public QAccessibleWidget {
public:
    explicit AddressListAccessible(AddressListView* view) : QAccessibleWidget(view, QAccessible::List) {}
    ~AddressListAccessible() override {
        for (const auto& [row, id] : m_rows)
            QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (const auto known = m_rows.find(index); known != m_rows.end())
            return QAccessible::accessibleInterface(known->second);
        auto* row = new AddressRowAccessible(view(), index);
        m_rows.emplace(index, QAccessible::registerAccessibleInterface(row));
        return row;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* row = dynamic_cast<const AddressRowAccessible*>(child);
        return row && row->isValid() ? row->row() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? child(index.row()) : nullptr;
    }

private:
    AddressListView* view() const { return static_cast<AddressListView*>(widget()); }
    // Rows keep their node while the list lives; a node stands for whatever row is at its place.
    mutable std::map<int, QAccessible::Id> m_rows;
};

bool AddressRowAccessible::isCurrent() const {
    const auto* model = static_cast<const AddressRowModel*>(m_view->model());
    return model->rows[std::size_t(m_row)]->address == model->current;
}

QAccessibleInterface* addressListFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("QListView"))
        return nullptr;
    if (auto* view = dynamic_cast<AddressListView*>(object))
        return new AddressListAccessible(view);
    return nullptr;
}

QWidget* popupBox(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("address_popup_box"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#address_popup_box { background: %1; border-radius: 20px; }")
                           .arg(themeColor(kit::ColorRole::surfaceContainer).name()));
    return box;
}

void centreBox(QWidget* box, const QSize& area) {
    const int width = std::min(400, area.width() - 36);
    box->setFixedWidth(width);
    box->adjustSize();
    box->move((area.width() - width) / 2, (area.height() - box->height()) / 2);
}

} // namespace

NewAddressesPage::NewAddressesPage(AddressesPageInputs inputs, QWidget* parent)
    : QWidget(parent), m_in(std::move(inputs)) {
    static const bool accessible = [] {
        QAccessible::installFactory(addressListFactory);
        return true;
    }();
    (void)accessible;
    setObjectName(QStringLiteral("new_addresses_page"));
    const bool hidden = m_in.args.hiddenMode;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(10);
    ModalTopBarOptions bar;
    bar.leadingIcon = KitIcon::backIos();
    bar.leadingSemanticLabel = S::current().seed_alert_back();
    bar.onLeadingPressed = [this] {
        if (Navigator* navigator = navigatorAbove(this))
            navigator->maybePop();
    };
    m_topBar = new ModalTopBar(QString(), bar);
    column->addWidget(m_topBar);
    if (!hidden) {
        if (m_in.dashboard && m_in.dashboard->isMultiAccountsEnabled.get())
            column->addWidget(accountPreview(), 0, Qt::AlignHCenter);
        auto* hint = kitLabel(QString(), 10, 400, themeColor(kit::ColorRole::onSurfaceVariant),
                              QStringLiteral("addresses_long_press_hint"));
        hint->setAlignment(Qt::AlignCenter);
        column->addWidget(hint);
        if (!m_in.args.pickMode) {
            auto* showHidden = new Tappable;
            showHidden->setObjectName(QStringLiteral("show_hidden_addresses"));
            showHidden->setFixedHeight(48);
            showHidden->onTap = [this] {
                if (Navigator* navigator = navigatorAbove(this))
                    navigator->pushNamed(QStringLiteral("/receive_addresses"), true);
            };
            auto* row = new QHBoxLayout(showHidden);
            row->setContentsMargins(34, 0, 34, 0);
            row->addWidget(kitLabel(QString(), 14, 500, themeColor(kit::ColorRole::onSurface),
                                    QStringLiteral("show_hidden_addresses_text")));
            row->addStretch();
            row->addWidget(kitLabel(QStringLiteral("\u25B8"), 14, 600, themeColor(kit::ColorRole::onSurface),
                                    QStringLiteral("show_hidden_addresses_arrow")));
            column->addWidget(showHidden);
            auto* divider = new QWidget;
            divider->setFixedHeight(1);
            divider->setAttribute(Qt::WA_StyledBackground);
            divider->setStyleSheet(
                QStringLiteral("background: %1;").arg(themeColor(kit::ColorRole::outlineVariant).name()));
            auto* dividerRow = new QHBoxLayout;
            dividerRow->setContentsMargins(18, 0, 18, 0);
            dividerRow->addWidget(divider);
            column->addLayout(dividerRow);
        }
    }
    m_model = new AddressRowModel(this);
    m_model->type = m_in.addresses->type.get();
    m_model->received = m_in.addresses->isReceivedAvailable.get();
    auto* list = new AddressListView;
    list->setObjectName(QStringLiteral("addresses_list"));
    list->setModel(m_model);
    list->setItemDelegate(new AddressRowDelegate(m_model, list));
    list->onTap = [this](int row) { tapRow(row); };
    list->onMenu = [this](int row) { openMenu(row); };
    list->actionNames = [this](int row) {
        QStringList names;
        if (row >= 0 && row < int(m_model->rows.size()))
            for (const RowAction& action : rowActions(m_model->rows[std::size_t(row)]))
                names << action.name;
        return names;
    };
    list->onAction = [this](int row, const QString& name) {
        if (row < 0 || row >= int(m_model->rows.size()))
            return;
        for (const RowAction& action : rowActions(m_model->rows[std::size_t(row)]))
            if (action.name == name)
                action.run(*this);
    };
    m_list = list;
    column->addWidget(list, 1);

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("addresses_search"));
    m_search->setFixedHeight(44);
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: none; "
                       "border-radius: 22px; padding: 0 16px; font-size: 14px; }"
                       "QLineEdit:focus { border: 2px solid %3; }")
            .arg(withAlpha(themeColor(kit::ColorRole::surfaceContainerHigh), 230).name(QColor::HexArgb),
                 themeColor(kit::ColorRole::onSurface).name(), themeColor(kit::ColorRole::primary).name()));
    connect(m_search, &QLineEdit::textChanged, this, [this] { refilter(); });
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(18, 0, 18, 0);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);
    retranslate();

    for (const ListItem& row : m_in.addresses->items.get())
        if (row.item && row.item->isHidden == hidden)
            m_items.push_back(row.item);
    refilter();
    // The mark follows the current address live.
    m_disposers.push_back(reactive::autorun([this] {
        if (!m_in.addresses->wallet.get())
            return; // the wallet closed under the page
        m_model->current = m_in.addresses->address.get().address;
        m_list->viewport()->update();
    }));
    if (m_in.dashboard) {
        const std::shared_ptr<bool> alive = m_alive;
        const QPointer<NewAddressesPage> self(this);
        const auto dashboard = m_in.dashboard;
        [](QPointer<NewAddressesPage> page, std::shared_ptr<DashboardViewModel> model) -> QCoro::Task<> {
            try {
                co_await model->loadCardDesigns();
            } catch (const std::exception&) {
                co_return; // the default design stays
            }
            if (page)
                page->update();
        }(self, dashboard);
    }
}

NewAddressesPage::~NewAddressesPage() {
    *m_alive = false;
    m_disposers.clear();
}

MiniatureBalanceCard::MiniatureBalanceCard(std::function<CardDesign()> design, QWidget* parent)
    : BalanceCard(parent) {
    setObjectName(QStringLiteral("addresses_account_card"));
    // A picture of the account's card only: the preview row is what takes taps.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_follow = reactive::autorun([this, design = std::move(design)] {
        BalanceCardData data;
        const double full = data.width;
        data.width = 50;
        data.cornerRadius = data.cornerRadius * data.width / full;
        data.design = design();
        setFixedSize(int(data.width), int(std::lround(data.height())));
        setData(std::move(data));
    });
}

QWidget* NewAddressesPage::accountPreview() {
    DashboardViewModel& dashboard = *m_in.dashboard;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("addresses_account_preview"));
    box->setFixedHeight(64);
    box->setMinimumWidth(300);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(10);
    // A miniature card in the account's design: the default one until the designs are loaded.
    const std::weak_ptr<DashboardViewModel> model = m_in.dashboard;
    auto* card = new MiniatureBalanceCard([model] {
        const auto dashboard = model.lock();
        return dashboard ? dashboard->currentCardDesign() : CardDesign::brandedDesign();
    });
    row->addWidget(card);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    QString account;
    if (const auto accounts = dashboard.accountListViewModel.get())
        if (const auto selected = accounts->selectedAccount())
            account = selected->label;
    m_previewTitle = kitLabel(account, 12, 500, themeColor(kit::ColorRole::primary),
                              QStringLiteral("addresses_account_label"));
    names->addWidget(m_previewTitle);
    names->addWidget(kitLabel(m_in.addresses->wallet.get()->walletInfo()->name, 14, 600,
                              themeColor(kit::ColorRole::onSurface),
                              QStringLiteral("addresses_wallet_name")));
    row->addLayout(names, 1);
    auto* divider = new QWidget;
    divider->setFixedSize(1, 36);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(
        QStringLiteral("background: %1;").arg(themeColor(kit::ColorRole::outlineVariant).name()));
    row->addWidget(divider);
    const auto balances = dashboard.balanceViewModel().balances.get();
    row->addWidget(kitLabel(balances.empty() ? QString() : balances.front().availableBalance, 14, 500,
                            themeColor(kit::ColorRole::onSurface),
                            QStringLiteral("addresses_account_balance")));
    return box;
}

std::vector<std::shared_ptr<WalletAddressListItem>> NewAddressesPage::shownItems() const {
    return m_model->rows;
}

void NewAddressesPage::refilter() {
    const QString search = m_search->text();
    std::vector<std::shared_ptr<WalletAddressListItem>> shown;
    shown.reserve(m_items.size());
    for (const auto& item : m_items)
        if (addressMatchesSearch(*item, search))
            shown.push_back(item);
    m_model->reset(std::move(shown));
}

void NewAddressesPage::updateItems() {
    m_items.clear();
    for (const ListItem& row : m_in.addresses->forceRecomputeItems())
        if (row.item && row.item->isHidden == m_in.args.hiddenMode)
            m_items.push_back(row.item);
    refilter();
}

void NewAddressesPage::tapRow(int row) {
    if (row < 0 || row >= int(m_model->rows.size()))
        return;
    const auto item = m_model->rows[std::size_t(row)];
    if (m_in.args.pickMode) {
        // From the event loop: the pop deletes the list whose event is still being handled.
        const QString address = item->address;
        QTimer::singleShot(0, this, [this, address] {
            if (Navigator* navigator = navigatorAbove(this))
                navigator->pop(std::any(address));
        });
        return;
    }
    m_in.addresses->setAddress(*item);
}

LongPressPopup* NewAddressesPage::openMenu(int row) {
    if (row < 0 || row >= int(m_model->rows.size()))
        return nullptr;
    const auto item = m_model->rows[std::size_t(row)];
    QWidget* w = window();
    if (!w || !w->isVisible())
        return nullptr;
    const QPointer<NewAddressesPage> self(this);
    QList<LongPressMenuItem> entries;
    for (RowAction& action : rowActions(item)) {
        // Each entry lets the menu close first, then runs.
        auto later = [self, run = std::move(action.run)] {
            QTimer::singleShot(0, [self, run] {
                if (self)
                    run(*self);
            });
        };
        entries.append({action.name, QString(), std::move(later), action.color});
    }
    auto* menu = new LongPressMenu(entries);
    menu->setObjectName(QStringLiteral("address_row_menu"));
    const QRect rowRect = m_list->visualRect(m_model->index(row));
    const QRect inWindow(m_list->viewport()->mapTo(w, rowRect.topLeft()), rowRect.size());
    QPixmap copy(rowRect.size() * w->devicePixelRatioF());
    copy.setDevicePixelRatio(w->devicePixelRatioF());
    copy.fill(Qt::transparent);
    m_list->viewport()->render(&copy, QPoint(), QRegion(rowRect), QWidget::DrawChildren);
    auto* popup = new LongPressPopup(w, inWindow, copy, menu, nullptr);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setOpenedFrom(this);
    popup->open();
    return popup;
}

std::vector<NewAddressesPage::RowAction>
NewAddressesPage::rowActions(const std::shared_ptr<WalletAddressListItem>& item) const {
    std::vector<RowAction> actions;
    actions.push_back(
        {S::current().set_label(), std::nullopt, [item](NewAddressesPage& p) { p.editLabel(item); }});
    actions.push_back({item->isHidden ? S::current().unhide_address() : S::current().hide_address(),
                       themeColor(kit::ColorRole::error),
                       [item](NewAddressesPage& p) { ExceptionHandler::runGuarded(p.toggleHide(item)); }});
    actions.push_back({S::current().info(), std::nullopt, [item](NewAddressesPage& p) { p.showInfo(item); }});
    return actions;
}

QCoro::Task<void> NewAddressesPage::toggleHide(std::shared_ptr<WalletAddressListItem> item) {
    const QPointer<NewAddressesPage> self(this);
    const auto vm = m_in.addresses;
    co_await vm->toggleHideAddress(std::move(item));
    if (self)
        self->updateItems();
}

QDialog* NewAddressesPage::editLabel(std::shared_ptr<WalletAddressListItem> item) {
    if (!m_in.editorFactory)
        return nullptr;
    const auto editor = m_in.editorFactory(*item);
    QDialog* dialog = kit::showPopUp(
        [editor](QWidget* window) -> QDialog* { return new AddressLabelInputPopup(editor, window); }, this);
    if (auto* popup = qobject_cast<AddressLabelInputPopup*>(dialog)) {
        const QPointer<NewAddressesPage> self(this);
        connect(popup, &QDialog::finished, this, [self, popup] {
            if (self && popup->result())
                self->updateItems();
        });
    }
    return dialog;
}

QDialog* NewAddressesPage::showInfo(std::shared_ptr<WalletAddressListItem> item) {
    if (!m_in.editorFactory)
        return nullptr;
    const auto editor = m_in.editorFactory(*item);
    return kit::showPopUp(
        [editor](QWidget* window) -> QDialog* { return new AddressInfoPopup(editor, window); }, this);
}

// ---- pop-ups ----

AddressLabelInputPopup::AddressLabelInputPopup(std::shared_ptr<WalletAddressEditOrCreateViewModel> editor,
                                               QWidget* window)
    : kit::ModalOverlay(window), m_editor(std::move(editor)), m_box(popupBox(this)) {
    setObjectName(QStringLiteral("address_label_popup"));
    setPanel(m_box);
    auto* column = new QVBoxLayout(m_box);
    column->setContentsMargins(16, 16, 16, 16);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("label"));
    retranslate();
    m_field->setFixedHeight(48);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: none; "
                                          "border-radius: 14px; padding: 0 14px; font-size: 15px; }")
                               .arg(themeColor(kit::ColorRole::surfaceContainerHigh).name(),
                                    themeColor(kit::ColorRole::onSurface).name()));
    connect(m_field, &QLineEdit::returnPressed, this, [this] { submit(); });
    column->addWidget(m_field);
    m_state = reactive::reaction([this] { return m_editor->state.get(); },
                                 [this](AddressEditOrCreateState state) {
                                     if (state != AddressEditOrCreateState::AddressSavedSuccessfully)
                                         return;
                                     m_result = m_editor->label.get();
                                     QTimer::singleShot(0, this, [this] { accept(); });
                                 });
}

AddressLabelInputPopup::~AddressLabelInputPopup() {
    m_state.dispose();
}

void AddressLabelInputPopup::showEvent(QShowEvent* event) {
    kit::ModalOverlay::showEvent(event);
    centreBox(m_box, size());
    m_field->setFocus();
    if (m_filled)
        return;
    m_filled = true;
    m_field->setText(m_editor->label.get());
}

void AddressLabelInputPopup::resizeEvent(QResizeEvent* event) {
    kit::ModalOverlay::resizeEvent(event);
    centreBox(m_box, size());
}

void AddressLabelInputPopup::retranslate() {
    m_field->setPlaceholderText(S::current().label());
    m_field->setAccessibleName(S::current().label());
}

void AddressLabelInputPopup::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    kit::ModalOverlay::changeEvent(event);
}

void AddressLabelInputPopup::submit() {
    if (m_editor->state.get() == AddressEditOrCreateState::AddressIsSaving)
        return;
    m_editor->label.set(m_field->text());
    ExceptionHandler::runGuarded(m_editor->save());
}

AddressInfoPopup::AddressInfoPopup(std::shared_ptr<WalletAddressEditOrCreateViewModel> editor,
                                   QWidget* window)
    : kit::ModalOverlay(window), m_box(popupBox(this)) {
    setObjectName(QStringLiteral("address_info_popup"));
    setPanel(m_box);
    auto* column = new QVBoxLayout(m_box);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(8);
    const QColor text = themeColor(kit::ColorRole::onSurface);
    m_index = kitLabel(QStringLiteral("Index: ") + editor->index(), 14, 500, text,
                       QStringLiteral("address_info_index"));
    const QString path = editor->item ? editor->item->derivationPath.value_or(QString()) : QString();
    m_path = kitLabel(QStringLiteral("Derivation Path: ") + path, 14, 500, text,
                      QStringLiteral("address_info_path"));
    m_path->setWordWrap(true);
    m_path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_index);
    column->addWidget(m_path);
}

QString AddressInfoPopup::text() const {
    return m_index->text() + QLatin1Char('\n') + m_path->text();
}

void AddressInfoPopup::resizeEvent(QResizeEvent* event) {
    kit::ModalOverlay::resizeEvent(event);
    centreBox(m_box, size());
}

void NewAddressesPage::retranslate() {
    const S& s = S::current();
    m_topBar->setTitle(m_in.args.hiddenMode ? s.hidden_addresses() : s.addresses());
    if (auto* hint = findChild<QLabel*>(QStringLiteral("addresses_long_press_hint")))
        hint->setText(s.long_press_edit_address());
    if (auto* showHidden = findChild<QWidget*>(QStringLiteral("show_hidden_addresses")))
        showHidden->setAccessibleName(s.show_hidden_addresses());
    if (auto* showHidden = findChild<QLabel*>(QStringLiteral("show_hidden_addresses_text")))
        showHidden->setText(s.show_hidden_addresses());
    m_search->setPlaceholderText(QStringLiteral("\u2315  ") + s.search());
    m_search->setAccessibleName(s.search());
    m_list->viewport()->update();
}

void NewAddressesPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
