#include "ui/classic/settings/nodes/node_editor_pages.h"

#include "core/crypto_currency.h"
#include "l10n/texts.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/list_sections.h"
#include "ui/classic/kit/permission_handler.h"
#include "ui/classic/kit/qr_image.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/page_route.h"
#include "ui/classic/routing/present_qr_scanner.h"
#include "ui/classic/settings/node_form.h"
#include "ui/classic/settings/nodes/node_page_arguments.h"
#include "ui/classic/settings/settings_page_parts.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_top_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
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

void popWith(QWidget* page, std::any result = {}) {
    if (Navigator* navigator = nearestNavigator(page))
        navigator->maybePop(std::move(result));
}

void fillSurface(QWidget* page) {
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, newui::themeColor(kit::ColorRole::surface));
    page->setPalette(palette);
}

newui::ModalTopBarOptions backBar(QWidget* page) {
    newui::ModalTopBarOptions bar;
    bar.leadingIcon = newui::KitIcon::backIos();
    bar.leadingSemanticLabel = S::current().seed_alert_back();
    bar.onLeadingPressed = [page] { popWith(page); };
    return bar;
}

void showError(QWidget* context, const QString& text) {
    QPointer<QWidget> guard(context);
    // After the current frame, and only while the page is still there.
    QTimer::singleShot(0, context, [guard, text] {
        if (!guard)
            return;
        kit::showPopUp(
            [text](QWidget* window) -> QDialog* {
                auto* alert = new kit::AlertWithOneAction(
                    window,
                    [text] {
                        return kit::AlertTexts{S::current().error(), text, {}, S::current().ok()};
                    },
                    {}, true, QStringLiteral("node_error_ok_button"));
                alert->setObjectName(QStringLiteral("node_error_alert"));
                kit::closeOnPress(alert, QStringLiteral("node_error_ok_button"));
                return alert;
            },
            guard);
    });
}

// Failures of the QR import, and of saving, come up in the "Error" alert.
void watchFailures(NodeCreateOrEditViewModel& viewModel, QWidget* page, std::vector<reactive::Disposer>& into,
                   bool includeSave) {
    into.push_back(reactive::reaction([&viewModel] { return viewModel.connectionState.get(); },
                                      [page](const ExecutionState& state) {
                                          if ((state.kind == ExecutionState::Kind::failure))
                                              showError(page, state.text);
                                      }));
    if (includeSave)
        into.push_back(reactive::reaction([&viewModel] { return viewModel.state.get(); },
                                          [page](const ExecutionState& state) {
                                              if ((state.kind == ExecutionState::Kind::failure))
                                                  showError(page, state.text);
                                          }));
}

QWidget* scrolled(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes to the fields, not to the area around them
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

} // namespace

void askToRemoveNode(QWidget* context, std::function<void()> onRemove) {
    kit::showPopUp(
        [onRemove](QWidget* window) -> QDialog* {
            kit::TwoActionsOptions options;
            options.alertLeftActionButtonKey = QStringLiteral("remove_node_cancel_button");
            options.alertRightActionButtonKey = QStringLiteral("remove_node_remove_button");
            auto* alert = new kit::AlertWithTwoActions(
                window,
                [] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.remove_node(), s.remove_node_message(), s.cancel(), s.remove()};
                },
                {}, {}, options);
            alert->setObjectName(QStringLiteral("remove_node_alert"));
            kit::closeOnPress(alert, options.alertLeftActionButtonKey);
            kit::closeOnPress(alert, options.alertRightActionButtonKey, onRemove);
            return alert;
        },
        context);
}

// ---- the normal editor ----

NodeCreateOrEditPage::NodeCreateOrEditPage(std::shared_ptr<NodeCreateOrEditViewModel> viewModel,
                                           std::optional<Node> editingNode, std::optional<bool> isSelected,
                                           WalletType type, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_node(std::move(editingNode)),
      m_selected(isSelected.value_or(false)), m_type(type) {
    setObjectName(QStringLiteral("node_create_or_edit_page"));
    fillSurface(this);
    newui::ModalTopBarOptions bar = backBar(this);
    bar.trailingIcon = newui::KitIcon::check();
    bar.trailingSemanticLabel = S::current().save();
    bar.onTrailingPressed = [this] { save(); };
    m_topBar = new newui::ModalTopBar(m_node ? S::current().edit_node() : S::current().node_new(), bar);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(18, 0, 18, 18);
    column->setSpacing(18);
    m_form = new NodeForm(m_viewModel);
    column->addWidget(m_form);
    if (m_node) {
        QList<kit::ListItem> rows;
        kit::ListItemRegularRow shareRow;
        shareRow.key = QStringLiteral("share");
        shareRow.label = S::current().share_this_node();
        shareRow.labelColor = newui::themeColor(kit::ColorRole::primary);
        shareRow.onTap = [this] { share(); };
        rows.append(shareRow);
        if (m_viewModel->isReady.get() && !m_node->isBuiltin && !m_selected) {
            kit::ListItemRegularRow deleteRow;
            deleteRow.key = QStringLiteral("delete");
            deleteRow.label = S::current().delete_this_node();
            deleteRow.labelColor = newui::themeColor(kit::ColorRole::error);
            deleteRow.onTap = [this] { remove(); };
            rows.append(deleteRow);
        }
        m_actions = new kit::NewListSections({{QString(), rows}});
        column->addWidget(m_actions);
    }
    column->addStretch();
    followTexts(this, [this] {
        m_topBar->setTitle(m_node ? S::current().edit_node() : S::current().node_new());
        if (!m_actions)
            return;
        const std::pair<QString, QString> titles[] = {{QStringLiteral("share"), S::current().share_this_node()},
                                                      {QStringLiteral("delete"), S::current().delete_this_node()}};
        for (const auto& [key, text] : titles)
            if (kit::ListItemStyleWrapper* row = m_actions->row(key))
                if (auto* title = row->findChild<QLabel*>(QStringLiteral("list_item_title")))
                    title->setText(text);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_topBar);
    layout->addWidget(scrolled(content), 1);

    watchFailures(*m_viewModel, this, m_reactions, true);
    const std::weak_ptr<bool> alive = m_alive;
    m_reactions.push_back(reactive::reaction(
        [vm = m_viewModel.get()] { return vm->state.get(); },
        [this, alive](const ExecutionState& state) {
            if (state != ExecutionState::success())
                return;
            QPointer<NodeCreateOrEditPage> self(this);
            QTimer::singleShot(kCloseDelayMs, this, [self, alive] {
                if (!self || !alive.lock() || !self->isVisible())
                    return;
                const std::shared_ptr<Node> saved = self->m_viewModel->editingNode.get();
                if (saved)
                    popWith(self, NodeEditResult{NodeEditResult::Kind::saved, *saved});
                else
                    popWith(self);
            });
        }));
}

NodeCreateOrEditPage::~NodeCreateOrEditPage() {
    *m_alive = false;
}

void NodeCreateOrEditPage::save() {
    if (m_form->isVisible() && !m_form->validate())
        return;
    QCoro::Task<> saving = m_viewModel->save(m_selected);
    (void)saving; // the state reactions close the page or show the failure
}

void NodeCreateOrEditPage::share() {
    Navigator* navigator = nearestNavigator(this);
    if (!navigator || !m_node)
        return;
    const QString uri = m_node->uri().toString();
    const WalletType type = m_type;
    navigator->push(handleRouteWithPlatformAwareness(
        [uri, type](QWidget* parent) { return new NodeSharePage(uri, type, parent); }));
}

void NodeCreateOrEditPage::remove() {
    if (!m_node)
        return;
    QPointer<NodeCreateOrEditPage> self(this);
    const Node node = *m_node;
    askToRemoveNode(this, [self, node] {
        if (!self)
            return;
        QCoro::Task<> deleting = self->m_viewModel->delete_(node);
        (void)deleting; // the node table's delete is done when the call returns
        popWith(self, NodeEditResult{NodeEditResult::Kind::deleted, node});
    });
}

// ---- the proof-of-work editor ----

PowNodeCreateOrEditPage::PowNodeCreateOrEditPage(std::shared_ptr<NodeCreateOrEditViewModel> viewModel,
                                                 std::optional<Node> editingNode, std::optional<bool> isSelected,
                                                 QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_node(std::move(editingNode)),
      m_selected(isSelected.value_or(false)) {
    setObjectName(QStringLiteral("pow_node_create_or_edit_page"));
    fillSurface(this);
    newui::ModalTopBarOptions bar = backBar(this);
    bar.trailingIcon = newui::KitIcon{QStringLiteral("scan"), [](QPainter& p, const QRectF& b, const QColor& c) {
                                          newui::paintTintedSvg(p, QStringLiteral("assets/new-ui/scan.svg"),
                                                                QRectF(b.center() - QPointF(12, 12), QSizeF(24, 24)), c);
                                      }};
    bar.trailingSemanticLabel = S::current().scan();
    bar.onTrailingPressed = [this] { scan(); };
    m_topBar = new newui::ModalTopBar(m_node ? S::current().edit_node() : S::current().node_new(), bar);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(18, 0, 18, 18);
    column->setSpacing(18);
    m_form = new NodeForm(m_viewModel);
    column->addWidget(m_form);
    column->addStretch();

    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(18, 8, 18, 18);
    row->setSpacing(16);
    m_delete = new kit::LoadingPrimaryButton(S::current().delete_(), kit::ColorRole::errorContainer,
                                             kit::ColorRole::onErrorContainer);
    m_delete->setObjectName(QStringLiteral("pow_node_delete_button"));
    m_delete->setAction([this] { remove(); });
    m_save = new kit::PrimaryButton(S::current().save(), kit::ColorRole::primary, kit::ColorRole::onPrimary);
    m_save->setObjectName(QStringLiteral("pow_node_save_button"));
    m_save->setAction([this] { save(); });
    row->addWidget(m_delete, 1);
    row->addWidget(m_save, 1);
    followTexts(this, [this] {
        m_topBar->setTitle(m_node ? S::current().edit_node() : S::current().node_new());
        m_delete->setLabel(S::current().delete_());
        m_save->setText(S::current().save());
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_topBar);
    layout->addWidget(scrolled(content), 1);
    layout->addWidget(buttons);

    watchFailures(*m_viewModel, this, m_reactions, true);
    m_reactions.push_back(reactive::autorun([this] {
        const bool ready = m_viewModel->isReady.get();
        m_save->setDisabledState(!ready);
        m_delete->setDisabledState(!(m_node && ready && !m_selected));
    }));
}

PowNodeCreateOrEditPage::~PowNodeCreateOrEditPage() {
    *m_alive = false;
}

void PowNodeCreateOrEditPage::save() {
    if (m_form->isVisible() && !m_form->validate())
        return;
    QPointer<PowNodeCreateOrEditPage> self(this);
    const std::weak_ptr<bool> alive = m_alive;
    QCoro::Task<> saving = m_viewModel->save(m_selected);
    saving.then([self, alive] {
        // A failed save stays open with its "Error" alert; a saved one closes.
        if (!self || !alive.lock() || self->m_viewModel->state.get().kind == ExecutionState::Kind::failure)
            return;
        popWith(self);
    });
}

void PowNodeCreateOrEditPage::scan() {
    QPointer<PowNodeCreateOrEditPage> self(this);
    NodeQrScanner scanner;
    scanner.checkPermission = [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        co_return co_await kit::PermissionHandler::checkPermission(self);
    };
    scanner.scan = [self]() -> QCoro::Task<std::optional<QString>> {
        Navigator* navigator = self ? nearestNavigator(self) : nullptr;
        if (!navigator)
            co_return std::nullopt;
        co_return co_await presentQRScanner(*navigator);
    };
    QCoro::Task<> scanning = m_viewModel->scanQRCodeForNewNode(std::move(scanner));
    (void)scanning;
}

void PowNodeCreateOrEditPage::remove() {
    if (!m_node)
        return;
    QPointer<PowNodeCreateOrEditPage> self(this);
    const Node node = *m_node;
    askToRemoveNode(this, [self, node] {
        if (!self)
            return;
        node.delete_();
        popWith(self, NodeEditResult{NodeEditResult::Kind::deleted, node});
    });
}

// ---- sharing ----

NodeSharePage::NodeSharePage(const QString& uri, WalletType type, QWidget* parent)
    : QWidget(parent), m_uri(uri), m_type(type) {
    setObjectName(QStringLiteral("node_share_page"));
    fillSurface(this);
    auto* topBar = new newui::ModalTopBar(S::current().share(), backBar(this));
    m_qrHolder = new QWidget;
    auto* holderLayout = new QHBoxLayout(m_qrHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(S::current().node_share_desc());
    followTexts(this, [topBar, text] {
        topBar->setTitle(S::current().share());
        text->setText(S::current().node_share_desc());
    });
    text->setObjectName(QStringLiteral("node_share_hint"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    QFont font = text->font();
    font.setWeight(QFont::Medium);
    text->setFont(font);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, newui::themeColor(kit::ColorRole::onSurfaceVariant));
    text->setPalette(palette);

    auto* middle = new QVBoxLayout;
    middle->setContentsMargins(24, 0, 24, 0);
    middle->setSpacing(40);
    middle->addStretch();
    middle->addWidget(m_qrHolder, 0, Qt::AlignHCenter);
    middle->addWidget(text);
    middle->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(topBar);
    layout->addLayout(middle, 1);
    placeQr();
}

void NodeSharePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeQr();
}

void NodeSharePage::placeQr() {
    // 0.786 of the width less 32, bounded by the room under the bar so the code stays whole.
    const int byWidth = static_cast<int>(kQrWidthShare * width()) - 32;
    const int byHeight = height() - 72 - 40 - 80;
    const int side = std::max(120, std::min(byWidth, byHeight));
    if (m_qr && side == m_qrSide)
        return;
    m_qrSide = side;
    delete m_qr;
    kit::QrImageOptions options;
    options.size = side;
    options.embeddedImagePath = QStringLiteral("assets/new-ui/node-qr-icon.svg");
    if (const CryptoCurrency::Ptr currency = walletTypeToCryptoCurrency(m_type); currency && currency->iconPath())
        options.badgeImageOnEmbeddedImagePath = *currency->iconPath();
    options.semanticsLabel = QStringLiteral("Node QR code");
    m_qr = new kit::QrImage(m_uri, options, m_qrHolder);
    m_qr->setObjectName(QStringLiteral("node_share_qr"));
    m_qrHolder->layout()->addWidget(m_qr);
    m_qrHolder->setFixedSize(side, side);
}

} // namespace qv
