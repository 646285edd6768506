#pragma once
// The form in which a node's fields are entered: label, address, path, port, login and password, the SSL
// and trusted switches, and the SOCKS proxy. One text editor per text row stays in step with the view
// model both ways; the rows are checked only when the page asks (validate).

#include "settings/node_create_or_edit_view_model.h"

#include <qvreactive/reactive.h>

#include <QMap>
#include <QWidget>

#include <memory>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace qv {

namespace kit {
class NewListSections;
}

class NodeForm : public QWidget {
    Q_OBJECT
public:
    explicit NodeForm(std::shared_ptr<NodeCreateOrEditViewModel> viewModel, QWidget* parent = nullptr);
    ~NodeForm() override;

    // Shows every row's error; true when all rows are valid, false when one is not or the form is not
    // on screen.
    bool validate();

    // The editor of a text row, by its row key.
    QLineEdit* controller(const QString& key) const { return m_controllers.value(key); }
    kit::NewListSections* sections() const { return m_sections; }

private:
    void rebuild(bool builtin, bool useSSL, bool trusted, bool useSocksProxy);

    std::shared_ptr<NodeCreateOrEditViewModel> m_viewModel;
    QMap<QString, QLineEdit*> m_controllers;
    QVBoxLayout* m_layout;
    kit::NewListSections* m_sections = nullptr;
    std::vector<reactive::Disposer> m_reactions;
};

} // namespace qv
