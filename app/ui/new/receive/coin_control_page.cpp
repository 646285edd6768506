#include "ui/new/receive/coin_control_page.h"

#include "app_core/exception_handler.h"
#include "l10n/texts.h"
#include "ui/classic/routing/navigator.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_header.h"
#include "ui/new/kit/modal_page_wrapper.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/select_deselect_all_bar.h"

#include <QAbstractListModel>
#include <QCoroTimer>
#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace qv::newui {

QString shortCoinAddress(const QString& address) {
    if (address.size() <= 13)
        return address;
    return address.left(5) + QStringLiteral("...") + address.right(5);
}

// One section's coins as rows; the page refreshes it when the view model's lists or a coin change.
class CoinListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    std::vector<std::shared_ptr<UnspentCoinsItem>> coins;
    QMap<QString, QString> fiat;
    bool selection = false;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(coins.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(coins.size()))
            return {};
        const auto& coin = coins[std::size_t(index.row())];
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return coin->amount + QLatin1Char(' ') + shortCoinAddress(coin->address());
        return {};
    }
    void reset(std::vector<std::shared_ptr<UnspentCoinsItem>> next, QMap<QString, QString> amounts) {
        beginResetModel();
        coins = std::move(next);
        fiat = std::move(amounts);
        endResetModel();
    }
};

namespace {

constexpr int kCheckArea = 48;

class CoinRowDelegate : public QStyledItemDelegate {
public:
    explicit CoinRowDelegate(const CoinListModel* model, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), NewCoinControlPage::kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto& coin = m_model->coins[std::size_t(index.row())];
        const bool first = index.row() == 0;
        const bool last = index.row() + 1 == m_model->rowCount();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(option.rect).adjusted(0, 0, 0, last ? 0 : -1);
        // Rounded at the top of the section's first row and the bottom of its last.
        const QColor ground = themeColor(kit::ColorRole::surfaceContainer);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ground);
        painter->drawRoundedRect(box, 12, 12);
        if (!first)
            painter->fillRect(box.adjusted(0, 0, 0, -box.height() / 2), ground);
        if (!last)
            painter->fillRect(box.adjusted(0, box.height() / 2, 0, 0), ground);
        if (!last) {
            painter->setPen(themeColor(kit::ColorRole::surfaceContainerHigh));
            painter->drawLine(box.bottomLeft() + QPointF(0, 0.5), box.bottomRight() + QPointF(0, 0.5));
        }
        // Leading: saving, frozen, the check box, or nothing.
        const QRectF lead(box.left() + 16, box.center().y() - 10, 20, 20);
        qreal textLeft = box.left() + 16;
        if (coin->isBeingSaved.get()) {
            painter->setPen(QPen(themeColor(kit::ColorRole::primary), 2));
            painter->drawArc(lead, 90 * 16, 270 * 16);
            textLeft = box.left() + kCheckArea;
        } else if (coin->isFrozen.get()) {
            painter->setPen(themeColor(kit::ColorRole::primary));
            painter->setFont(kitFont(18, 500));
            painter->drawText(lead, Qt::AlignCenter, QStringLiteral("\u2744")); // frozen
            textLeft = box.left() + kCheckArea;
        } else if (m_model->selection) {
            painter->setPen(QPen(themeColor(kit::ColorRole::primary), 2));
            painter->setBrush(coin->isSending.get() ? themeColor(kit::ColorRole::primary) : Qt::transparent);
            painter->drawRoundedRect(lead, 4, 4);
            if (coin->isSending.get()) {
                painter->setPen(QPen(themeColor(kit::ColorRole::onPrimary), 2));
                painter->drawPolyline(QPolygonF{lead.topLeft() + QPointF(4, 10),
                                                lead.topLeft() + QPointF(8, 14),
                                                lead.topLeft() + QPointF(16, 6)});
            }
            textLeft = box.left() + kCheckArea;
        }
        const QString fiat = m_model->fiat.value(coin->amount);
        const QRectF trailing(box.right() - 140, box.top(), 120, box.height());
        painter->setPen(themeColor(kit::ColorRole::onSurfaceVariant));
        painter->setFont(kitFont(14, 400));
        painter->drawText(trailing, Qt::AlignRight | Qt::AlignVCenter, fiat);
        // The arrow to the coin's details.
        const QPointF tip(box.right() - 12, box.center().y());
        painter->drawPolyline(QPolygonF{tip + QPointF(-5, -5), tip, tip + QPointF(-5, 5)});
        QString amount = coin->amount;
        if (coin->address().contains(QLatin1String("mweb"), Qt::CaseInsensitive))
            amount += QStringLiteral("  MWEB");
        if (coin->isSilentPayment)
            amount += QStringLiteral("  SP");
        painter->setPen(themeColor(kit::ColorRole::onSurface));
        painter->setFont(kitFont(16, 500));
        const QRectF middle(textLeft, box.top() + 12, trailing.left() - textLeft - 8, 24);
        painter->drawText(middle, Qt::AlignLeft | Qt::AlignVCenter, amount);
        painter->setPen(themeColor(kit::ColorRole::onSurfaceVariant));
        painter->setFont(kitFont(13, 400));
        painter->drawText(middle.translated(0, 24), Qt::AlignLeft | Qt::AlignVCenter,
                          shortCoinAddress(coin->address()));
        painter->restore();
    }

private:
    const CoinListModel* m_model;
};

// A list that lays out all its rows (the page scrolls, not the section) and reports row clicks with the
// point, so that the check box area is told apart.
class SectionView : public QListView {
public:
    std::function<void(int row, QPoint at)> onClick;
    explicit SectionView(QWidget* parent = nullptr) : QListView(parent) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFrameShape(QFrame::NoFrame);
        setUniformItemSizes(true);
        setSelectionMode(QAbstractItemView::NoSelection);
        setMouseTracking(true);
        viewport()->setAutoFillBackground(false);
        setCursor(Qt::PointingHandCursor);
    }
    void fitRows() {
        const int rows = model() ? model()->rowCount() : 0;
        setFixedHeight(rows * NewCoinControlPage::kRowHeight);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && onClick)
            onClick(index.row(), event->position().toPoint());
        QListView::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && currentIndex().isValid() &&
            onClick) {
            onClick(currentIndex().row(),
                    event->key() == Qt::Key_Space ? QPoint(1, 1) : QPoint(width() - 1, 1));
            return;
        }
        QListView::keyPressEvent(event);
    }
};

} // namespace

NewCoinControlPage::NewCoinControlPage(std::shared_ptr<UnspentCoinsListViewModel> viewModel,
                                       bool isSelectionMode, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_selection(isSelectionMode) {
    setObjectName(QStringLiteral("coin_control_page"));
    m_states = new QStackedWidget;

    auto* loading =
        kitLabel(S::current().loading() + QStringLiteral("..."), 16, 500,
                 themeColor(kit::ColorRole::onSurfaceVariant), QStringLiteral("coin_control_loading"));
    loading->setAlignment(Qt::AlignCenter);
    auto* failed =
        kitLabel(S::current().coin_control_load_failed(), 16, 500, themeColor(kit::ColorRole::onSurface),
                 QStringLiteral("coin_control_load_failed"));
    failed->setAlignment(Qt::AlignCenter);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(18, 0, 18, 18);
    column->setSpacing(12);
    column->addWidget(new ModalHeader(QStringLiteral("assets/new-ui/settings_row_icons/coin-control.svg"),
                                      S::current().coin_control_settings(),
                                      m_selection ? S::current().coin_control_desc()
                                                  : S::current().coin_control_desc_no_edit()));
    m_selectButtons =
        new SelectDeselectAllBar(QString(), [this](bool all) { m_viewModel->toggleSelectAll(all); });
    column->addWidget(m_selectButtons);
    m_empty = kitLabel(S::current().no_unspent_coins(), 16, 500, themeColor(kit::ColorRole::onSurfaceVariant),
                       QStringLiteral("no_unspent_coins"));
    m_empty->setAlignment(Qt::AlignCenter);
    column->addWidget(m_empty);

    const auto section = [this, column](const QString& key, CoinListModel*& model, QListView*& view,
                                        const QString& caption) {
        auto* holder = new QWidget;
        auto* lines = new QVBoxLayout(holder);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(8);
        if (!caption.isEmpty())
            lines->addWidget(kitLabel(caption, 14, 500, themeColor(kit::ColorRole::onSurfaceVariant),
                                      key + QStringLiteral("_caption")));
        model = new CoinListModel(this);
        model->selection = m_selection;
        auto* list = new SectionView;
        list->setObjectName(key);
        list->setModel(model);
        list->setItemDelegate(new CoinRowDelegate(model, list));
        CoinListModel* shown = model;
        list->onClick = [this, shown](int row, QPoint at) {
            const auto coin = shown->coins[std::size_t(row)];
            if (at.x() < kCheckArea && m_selection && !coin->isFrozen.get())
                toggleCoin(coin);
            else
                openDetails(coin);
        };
        lines->addWidget(list);
        view = list;
        column->addWidget(holder);
        return holder;
    };
    m_spendableSection = section(QStringLiteral("coin_control_spendable"), m_spendableModel, m_spendable, {});
    m_frozenSection =
        section(QStringLiteral("coin_control_frozen"), m_frozenModel, m_frozen, S::current().frozen());
    column->addStretch();
    // The wrapper scrolls the page; the sections lay out every row.
    content->setObjectName(QStringLiteral("coin_control_scroll"));
    m_states->addWidget(loading);
    m_states->addWidget(failed);
    m_states->addWidget(content);

    auto* done = new QPushButton(S::current().done());
    done->setObjectName(QStringLiteral("coin_control_done"));
    done->setCursor(Qt::PointingHandCursor);
    done->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border-radius: 14px; "
                                       "padding: 4px 14px; font-weight: 600; }")
                            .arg(themeColor(kit::ColorRole::primary).name(),
                                 themeColor(kit::ColorRole::surfaceContainerHigh).name()));
    connect(done, &QPushButton::clicked, this, [this] {
        // Done closes at once, also while a save runs; the list's last refresh still happens.
        ExceptionHandler::runGuarded(m_viewModel->dispose());
        closePage();
    });
    ModalTopBarOptions bar;
    bar.trailingWidget = done;
    auto* wrapper = new ModalPageWrapper(m_states, new ModalTopBar(QString(), bar));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(wrapper);
}

NewCoinControlPage::~NewCoinControlPage() {
    *m_alive = false;
}

void NewCoinControlPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_setupStarted)
        startSetup();
}

void NewCoinControlPage::startSetup() {
    m_setupStarted = true;
    const QPointer<NewCoinControlPage> self(this);
    const auto vm = m_viewModel;
    [](QPointer<NewCoinControlPage> page, std::shared_ptr<UnspentCoinsListViewModel> model) -> QCoro::Task<> {
        bool ok = true;
        try {
            co_await model->initialSetup();
        } catch (const std::exception&) {
            ok = false;
        }
        if (!page)
            co_return;
        if (!ok) {
            page->m_states->setCurrentIndex(1);
            co_return;
        }
        page->showLists();
    }(self, vm);
}

void NewCoinControlPage::showLists() {
    m_states->setCurrentIndex(2);
    m_disposers.push_back(reactive::autorun([this] {
        auto spendable = m_viewModel->nonFrozenItems.get();
        auto frozen = m_viewModel->frozenItems.get();
        auto fiat = m_viewModel->fiatAmounts.get();
        for (const auto* list : {&spendable, &frozen})
            for (const auto& coin : *list) {
                (void)coin->isSending.get(); // each row follows its coin
                (void)coin->isBeingSaved.get();
            }
        const bool none = spendable.empty() && frozen.empty();
        m_selectButtons->setVisible(m_selection && !none);
        m_empty->setVisible(none);
        m_spendableSection->setVisible(!spendable.empty());
        m_frozenSection->setVisible(!frozen.empty());
        m_spendableModel->reset(std::move(spendable), fiat);
        m_frozenModel->reset(std::move(frozen), fiat);
        static_cast<SectionView*>(m_spendable)->fitRows();
        static_cast<SectionView*>(m_frozen)->fitRows();
    }));
}

void NewCoinControlPage::toggleCoin(const std::shared_ptr<UnspentCoinsItem>& item) {
    if (!m_selection || item->isFrozen.get() || item->isBeingSaved.get())
        return;
    item->isSending.set(!item->isSending.get());
    ExceptionHandler::runGuarded(m_viewModel->saveUnspentCoinInfo(item));
}

void NewCoinControlPage::openDetails(const std::shared_ptr<UnspentCoinsItem>& item) {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w)) {
            navigator->pushNamed(QStringLiteral("/unspent_coins_details"),
                                 RouteList{std::any(item), std::any(m_viewModel)});
            return;
        }
    }
}

bool NewCoinControlPage::requestLeave() {
    const bool allowed = !m_viewModel->isSavingItems.get();
    const QPointer<NewCoinControlPage> self(this);
    [](QPointer<NewCoinControlPage> page, std::shared_ptr<UnspentCoinsListViewModel> model,
       bool allowedNow) -> QCoro::Task<> {
        co_await model->dispose();
        // Never inside the navigator's own back request: close from the event loop.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!allowedNow && page)
            page->closePage(); // the saves ended while the list refreshed
    }(self, m_viewModel, allowed);
    return allowed;
}

void NewCoinControlPage::closePage() {
    if (m_closing)
        return;
    m_closing = true;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w)) {
            navigator->pop();
            return;
        }
    }
}

void NewCoinControlPage::retranslate() {
    const S& s = S::current();
    const std::pair<const char*, QString> texts[] = {
        {"coin_control_loading", s.loading() + QStringLiteral("...")},
        {"coin_control_load_failed", s.coin_control_load_failed()},
        {"modal_header_title", s.coin_control_settings()},
        {"modal_header_description", m_selection ? s.coin_control_desc() : s.coin_control_desc_no_edit()},
        {"no_unspent_coins", s.no_unspent_coins()},
        {"coin_control_frozen_caption", s.frozen()},
    };
    for (const auto& [name, text] : texts)
        if (auto* label = findChild<QLabel*>(QLatin1String(name)))
            label->setText(text);
    if (auto* done = findChild<QPushButton*>(QStringLiteral("coin_control_done")))
        done->setText(s.done());
    // The kit's select bar takes its texts once.
    if (auto* none = findChild<QPushButton*>(QStringLiteral("unselect_all_button")))
        none->setText(s.unselect_all());
}

void NewCoinControlPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
