#include "ui/classic/settings/nodes/manage_nodes_page.h"

#include "core_services/print_v.h"
#include "l10n/texts.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/settings/nodes/node_page_arguments.h"
#include "ui/classic/settings/settings_page_parts.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_header.h"
#include "ui/new/kit/modal_page_wrapper.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/modern_button.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {
namespace {

Navigator* nearestNavigator(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w))
            return navigator;
    }
    return nullptr;
}

// The rounded box the other nodes sit in.
class RoundedBox : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 16, 16);
        p.fillPath(path, newui::themeColor(kit::ColorRole::surfaceContainer));
    }
};

// A list that is as tall as its rows, inside the page's own scrolling; one pixel line between rows.
class NodeRowsView : public QListView {
public:
    explicit NodeRowsView(QWidget* parent) : QListView(parent) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSelectionMode(QAbstractItemView::NoSelection);
        setMouseTracking(true);
        setUniformItemSizes(true);
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setAutoFillBackground(false);
        setAttribute(Qt::WA_TranslucentBackground);
        setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
        newui::trackKeyboardFocus(this);
    }
    void fitRows() {
        const int rows = model() ? model()->rowCount() : 0;
        setFixedHeight(rows * NodeListRow::kHeight);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QListView::paintEvent(event);
        QPainter p(viewport());
        p.setPen(newui::withAlpha(newui::themeColor(kit::ColorRole::outlineVariant), 160));
        const int rows = model() ? model()->rowCount() : 0;
        for (int i = 1; i < rows; ++i)
            p.drawLine(16, i * NodeListRow::kHeight, viewport()->width() - 16, i * NodeListRow::kHeight);
    }
};

newui::KitIcon refreshIcon(std::shared_ptr<bool> testing, std::shared_ptr<int> angle) {
    return {QStringLiteral("refresh"), [testing, angle](QPainter& p, const QRectF& b, const QColor& c) {
                const qreal w = b.width();
                p.save();
                p.setPen(QPen(c, std::max(1.5, w / 11), Qt::SolidLine, Qt::RoundCap));
                const QRectF ring = b.adjusted(w * 0.18, w * 0.18, -w * 0.18, -w * 0.18);
                if (*testing) {
                    // An activity indicator: a turning arc.
                    p.drawArc(ring, -*angle * 16, 270 * 16);
                } else {
                    p.drawArc(ring, 60 * 16, 290 * 16);
                    const QPointF tip(ring.center().x() + ring.width() / 2 * 0.5,
                                      ring.top() + ring.height() * 0.067);
                    p.drawLine(tip, tip + QPointF(-w * 0.16, -w * 0.05));
                    p.drawLine(tip, tip + QPointF(-w * 0.03, w * 0.16));
                }
                p.restore();
            }};
}

newui::KitIcon plusIcon() {
    return {QStringLiteral("plus"), [](QPainter& p, const QRectF& b, const QColor& c) {
                const qreal w = b.width();
                p.setPen(QPen(c, std::max(1.5, w / 10), Qt::SolidLine, Qt::RoundCap));
                p.drawLine(QPointF(b.center().x(), b.top() + w * 0.2), QPointF(b.center().x(), b.bottom() - w * 0.2));
                p.drawLine(QPointF(b.left() + w * 0.2, b.center().y()), QPointF(b.right() - w * 0.2, b.center().y()));
            }};
}

newui::KitIcon backIcon() {
    return newui::KitIcon::backIos();
}

} // namespace

ManageNodesPage::ManageNodesPage(std::shared_ptr<NodeListViewModel> viewModel, bool isPow, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_isPow(isPow), m_currentModel(new NodeListModel(this)),
      m_othersModel(new NodeListModel(this)) {
    setObjectName(QStringLiteral("manage_nodes_page"));
    auto* delegate = new NodeListRow(this);

    auto* trailing = new QWidget;
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(8);
    newui::ModernButtonOptions testOptions;
    testOptions.icon = refreshIcon(m_testing, m_spinAngle);
    testOptions.semanticLabel = S::current().test_node_speeds();
    testOptions.onPressed = [this] { startSpeedTest(); };
    m_testButton = new newui::ModernButton(36, testOptions);
    m_testButton->setObjectName(QStringLiteral("manage_nodes_test_speeds_button"));
    m_testButton->setToolTip(S::current().test_node_speeds());
    newui::ModernButtonOptions addOptions;
    addOptions.icon = plusIcon();
    addOptions.semanticLabel = S::current().add_new_node();
    addOptions.onPressed = [this] { addNode(); };
    m_addButton = new newui::ModernButton(36, addOptions);
    m_addButton->setObjectName(QStringLiteral("manage_nodes_add_button"));
    m_addButton->setToolTip(S::current().add_new_node());
    trailingRow->addWidget(m_testButton);
    trailingRow->addWidget(m_addButton);

    newui::ModalTopBarOptions bar;
    bar.leadingIcon = backIcon();
    bar.leadingSemanticLabel = S::current().seed_alert_back();
    bar.onLeadingPressed = [this] {
        if (Navigator* navigator = nearestNavigator(this))
            navigator->maybePop();
    };
    bar.trailingWidget = trailing;
    auto* topBar = new newui::ModalTopBar(S::current().manage_nodes(), bar);

    m_currentView = new NodeRowsView(nullptr);
    m_currentView->setObjectName(QStringLiteral("manage_nodes_current_node"));
    m_currentView->setModel(m_currentModel);
    m_currentView->setItemDelegate(delegate);
    m_currentView->setAccessibleName(QStringLiteral("Current node"));
    auto* header = new newui::ModalHeader(QStringLiteral("assets/new-ui/settings_row_icons/nodes.svg"),
                                          S::current().nodes(),
                                          S::current().nodes_desc(), m_currentView);
    followTexts(this, [topBar, header] {
        topBar->setTitle(S::current().manage_nodes());
        header->titleLabel()->setText(S::current().nodes());
        header->descriptionLabel()->setText(S::current().nodes_desc());
    });

    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 12, 0, 18); // the frame pads the sides
    auto* box = new RoundedBox(body);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    m_othersView = new NodeRowsView(box);
    m_othersView->setObjectName(QStringLiteral("manage_nodes_other_nodes"));
    m_othersView->setModel(m_othersModel);
    m_othersView->setItemDelegate(delegate);
    m_othersView->setAccessibleName(QStringLiteral("Other nodes"));
    boxLayout->addWidget(m_othersView);
    bodyLayout->addWidget(box);
    bodyLayout->addStretch();

    m_frame = new newui::ModalPageWrapper(body, topBar, header, nullptr, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    for (QListView* view : {m_currentView, m_othersView}) {
        view->viewport()->installEventFilter(this);
        view->installEventFilter(this);
    }
    setTabOrder(m_testButton, m_addButton);
    setTabOrder(m_addButton, m_currentView);
    setTabOrder(m_currentView, m_othersView);

    m_spin = new QTimer(this);
    m_spin->setInterval(40);
    connect(m_spin, &QTimer::timeout, this, [this] {
        *m_spinAngle = (*m_spinAngle + 18) % 360;
        m_testButton->update();
    });

    m_reactions.push_back(reactive::autorun([this] { refresh(); }));

    // The first test a moment after opening, on the reactive scheduler.
    const std::weak_ptr<bool> alive = m_alive;
    QPointer<ManageNodesPage> self(this);
    auto first = [alive, self] {
        if (alive.lock() && self)
            self->startSpeedTest();
    };
    if (reactive::Scheduler* scheduler = reactive::defaultScheduler())
        scheduler->schedule(std::chrono::milliseconds(kFirstTestDelayMs), first);
    else
        QTimer::singleShot(kFirstTestDelayMs, this, first);
}

ManageNodesPage::~ManageNodesPage() {
    *m_alive = false;
}

QString ManageNodesPage::editorRoute() const {
    return m_isPow ? QStringLiteral("/new_pow_node_list") : QStringLiteral("/new_node_list");
}

void ManageNodesPage::refresh() {
    std::optional<Node> current;
    try {
        current = m_viewModel->currentNode();
    } catch (const std::exception& error) {
        printV(QStringLiteral("Node list: ") + QString::fromUtf8(error.what()));
    }
    const std::vector<Node> others = m_viewModel->nonCurrentNodes();
    (void)m_viewModel->nodeSpeeds.size(); // the badges follow every test
    const bool testing = m_viewModel->isTestingNodeSpeed.get();
    std::vector<NodeRowData> currentRows;
    if (current)
        currentRows.push_back({*current, true, m_viewModel->nodeSpeedFor(*current)});
    std::vector<NodeRowData> otherRows;
    for (const Node& node : others)
        otherRows.push_back({node, false, m_viewModel->nodeSpeedFor(node)});
    m_currentModel->setRows(std::move(currentRows));
    m_othersModel->setRows(std::move(otherRows));
    static_cast<NodeRowsView*>(m_currentView)->fitRows();
    static_cast<NodeRowsView*>(m_othersView)->fitRows();
    m_othersView->parentWidget()->setVisible(!m_othersModel->rows().empty());
    *m_testing = testing;
    if (testing)
        m_spin->start();
    else
        m_spin->stop();
    m_testButton->update();
}

void ManageNodesPage::startSpeedTest() {
    QCoro::Task<> run = m_viewModel->speedTestNodes();
    (void)run; // not awaited: the flag shows the progress
}

bool ManageNodesPage::eventFilter(QObject* watched, QEvent* event) {
    for (QListView* view : {m_currentView, m_othersView}) {
        if (!view)
            continue;
        auto* model = static_cast<NodeListModel*>(view->model());
        const bool isCurrent = view == m_currentView;
        if (watched == view->viewport() && event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = view->indexAt(mouse->position().toPoint());
            if (!index.isValid() || mouse->button() != Qt::LeftButton)
                return false;
            const Node node = model->rows()[static_cast<size_t>(index.row())].node;
            if (NodeListRow::onMore(view->visualRect(index), mouse->position().toPoint()))
                openEditor(node, isCurrent);
            else if (!isCurrent)
                askToMakeCurrent(node);
            return true;
        }
        if (watched == view && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            QModelIndex index = view->currentIndex();
            if (!index.isValid() && model->rowCount() > 0)
                index = model->index(0);
            if (!index.isValid())
                return false;
            const Node node = model->rows()[static_cast<size_t>(index.row())].node;
            // Enter is the row's tap; the menu key (or E) is its "more" mark.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space) {
                if (!isCurrent)
                    askToMakeCurrent(node);
                return true;
            }
            if (key->key() == Qt::Key_Menu || key->key() == Qt::Key_E) {
                openEditor(node, isCurrent);
                return true;
            }
        }
        if (watched == view && event->type() == QEvent::FocusIn && !view->currentIndex().isValid() &&
            model->rowCount() > 0)
            view->setCurrentIndex(model->index(0));
    }
    return QWidget::eventFilter(watched, event);
}

void ManageNodesPage::askToMakeCurrent(const Node& node) {
    const QString content = m_viewModel->getAlertContent(node.uriRaw());
    const std::weak_ptr<NodeListViewModel> weakViewModel = m_viewModel;
    kit::showPopUp(
        [content, node, weakViewModel](QWidget* window) -> QDialog* {
            kit::TwoActionsOptions options;
            options.alertLeftActionButtonKey = QStringLiteral("change_node_cancel_button");
            options.alertRightActionButtonKey = QStringLiteral("change_node_change_button");
            auto* alert = new kit::AlertWithTwoActions(
                window,
                [content] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.change_current_node_title(), content, s.cancel(), s.change()};
                },
                {}, {}, options);
            alert->setObjectName(QStringLiteral("change_node_alert"));
            kit::closeOnPress(alert, options.alertLeftActionButtonKey);
            kit::closeOnPress(alert, options.alertRightActionButtonKey, [node, weakViewModel] {
                if (const auto viewModel = weakViewModel.lock()) {
                    try {
                        viewModel->setAsCurrent(node);
                    } catch (const std::exception& error) {
                        printV(QStringLiteral("The node could not be made current: ") + QString::fromUtf8(error.what()));
                    }
                }
            });
            return alert;
        },
        this);
}

void ManageNodesPage::openEditor(const Node& node, bool selected) {
    Navigator* navigator = nearestNavigator(this);
    if (!navigator)
        return;
    NodeEditorArguments arguments{node, selected, m_viewModel->listWalletType()};
    const std::weak_ptr<NodeListViewModel> weakViewModel = m_viewModel;
    navigator->pushNamed(editorRoute(), arguments, [weakViewModel](const std::any& result) {
        const auto viewModel = weakViewModel.lock();
        if (!viewModel)
            return;
        if (const auto* edit = std::any_cast<NodeEditResult>(&result))
            viewModel->applyEditResult(*edit);
    });
}

void ManageNodesPage::addNode() {
    Navigator* navigator = nearestNavigator(this);
    if (!navigator)
        return;
    NodeEditorArguments arguments{std::nullopt, std::nullopt, m_viewModel->listWalletType()};
    const std::weak_ptr<NodeListViewModel> weakViewModel = m_viewModel;
    navigator->pushNamed(editorRoute(), arguments, [weakViewModel](const std::any& result) {
        const auto viewModel = weakViewModel.lock();
        if (!viewModel)
            return;
        if (const auto* edit = std::any_cast<NodeEditResult>(&result);
            edit && edit->kind == NodeEditResult::Kind::saved)
            viewModel->appendNode(edit->node);
    });
}

} // namespace qv
