#pragma once
// The node list: the current node under the header, the others in a rounded box, a speed test started
// shortly after the page opens and again by its button, an alert before another node is made current,
// and the editors for adding and editing.

#include "app_core/node_list_view_model.h"
#include "ui/classic/settings/nodes/node_list_row.h"

#include <qvreactive/reactive.h>

#include <QWidget>

#include <memory>
#include <vector>

class QListView;
class QTimer;

namespace qv {

namespace newui {
class ModernButton;
class ModalPageWrapper;
} // namespace newui

class ManageNodesPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFirstTestDelayMs = 300;

    ManageNodesPage(std::shared_ptr<NodeListViewModel> viewModel, bool isPow, QWidget* parent = nullptr);
    ~ManageNodesPage() override;

    NodeListViewModel& viewModel() const { return *m_viewModel; }
    QListView* currentView() const { return m_currentView; }
    QListView* othersView() const { return m_othersView; }
    NodeListModel* currentModel() const { return m_currentModel; }
    NodeListModel* othersModel() const { return m_othersModel; }
    newui::ModernButton* testButton() const { return m_testButton; }
    newui::ModernButton* addButton() const { return m_addButton; }

    // What a tap on a row and on its "more" mark do.
    void askToMakeCurrent(const Node& node);
    void openEditor(const Node& node, bool selected);
    void addNode();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void startSpeedTest();
    QString editorRoute() const;

    std::shared_ptr<NodeListViewModel> m_viewModel;
    const bool m_isPow;
    NodeListModel* m_currentModel;
    NodeListModel* m_othersModel;
    QListView* m_currentView = nullptr;
    QListView* m_othersView = nullptr;
    newui::ModernButton* m_testButton = nullptr;
    newui::ModernButton* m_addButton = nullptr;
    newui::ModalPageWrapper* m_frame = nullptr;
    QTimer* m_spin = nullptr;
    std::shared_ptr<int> m_spinAngle = std::make_shared<int>(0);
    std::shared_ptr<bool> m_testing = std::make_shared<bool>(false);
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::vector<reactive::Disposer> m_reactions;
};

} // namespace qv
