#pragma once
// The node editors (normal nodes and Nano's proof-of-work servers) over the node form, and the page
// that shows a node's address as a QR code for another installation to import.

#include "core/node.h"
#include "app_core/node_list_view_model.h"
#include "settings/node_create_or_edit_view_model.h"

#include <qvreactive/reactive.h>

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

class NodeForm;

namespace kit {
class LoadingPrimaryButton;
class NewListSections;
class PrimaryButton;
class QrImage;
} // namespace kit

namespace newui {
class ModalTopBar;
}

// The removal question of both editors; onRemove runs only when the user chose "Remove".
void askToRemoveNode(QWidget* context, std::function<void()> onRemove);

class NodeCreateOrEditPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCloseDelayMs = 100;

    NodeCreateOrEditPage(std::shared_ptr<NodeCreateOrEditViewModel> viewModel, std::optional<Node> editingNode,
                         std::optional<bool> isSelected, WalletType type, QWidget* parent = nullptr);
    ~NodeCreateOrEditPage() override;

    NodeCreateOrEditViewModel& viewModel() const { return *m_viewModel; }
    NodeForm* form() const { return m_form; }
    newui::ModalTopBar* topBar() const { return m_topBar; }
    kit::NewListSections* actions() const { return m_actions; }

    void save();

private:
    void share();
    void remove();

    std::shared_ptr<NodeCreateOrEditViewModel> m_viewModel;
    std::optional<Node> m_node;
    bool m_selected;
    WalletType m_type;
    NodeForm* m_form = nullptr;
    newui::ModalTopBar* m_topBar = nullptr;
    kit::NewListSections* m_actions = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::vector<reactive::Disposer> m_reactions;
};

class PowNodeCreateOrEditPage : public QWidget {
    Q_OBJECT
public:
    PowNodeCreateOrEditPage(std::shared_ptr<NodeCreateOrEditViewModel> viewModel, std::optional<Node> editingNode,
                            std::optional<bool> isSelected, QWidget* parent = nullptr);
    ~PowNodeCreateOrEditPage() override;

    NodeCreateOrEditViewModel& viewModel() const { return *m_viewModel; }
    NodeForm* form() const { return m_form; }
    newui::ModalTopBar* topBar() const { return m_topBar; }
    kit::LoadingPrimaryButton* deleteButton() const { return m_delete; }
    kit::PrimaryButton* saveButton() const { return m_save; }

    void save();
    void scan();

private:
    void remove();

    std::shared_ptr<NodeCreateOrEditViewModel> m_viewModel;
    std::optional<Node> m_node;
    bool m_selected;
    NodeForm* m_form = nullptr;
    newui::ModalTopBar* m_topBar = nullptr;
    kit::LoadingPrimaryButton* m_delete = nullptr;
    kit::PrimaryButton* m_save = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::vector<reactive::Disposer> m_reactions;
};

// Only the node's address: no label, login, password or proxy setting is shared.
class NodeSharePage : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kQrWidthShare = 0.786;

    NodeSharePage(const QString& uri, WalletType type, QWidget* parent = nullptr);
    kit::QrImage* qrImage() const { return m_qr; }
    const QString& uri() const { return m_uri; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeQr();

    QString m_uri;
    WalletType m_type;
    QWidget* m_qrHolder = nullptr;
    kit::QrImage* m_qr = nullptr;
    int m_qrSide = 0;
};

} // namespace qv
