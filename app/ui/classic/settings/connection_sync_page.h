#pragma once
// "/connection_sync_page": which outside services the application may reach and how: the built-in Tor,
// exchange status updates, the chain's history provider, the mempool fee service, the fiat and swap API
// modes, and the way on to the proof-of-work nodes, the domain look-ups and the rescan. The list is
// rebuilt whenever a value it shows changes; the keyboard focus stays on the row it was on.

#include "app_core/connection_sync_view_model.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/kit/list_sections.h"

#include <qvreactive/reactive.h>

#include <QPointer>

#include <memory>

namespace qv {

namespace newui {
class ModalHeader;
} // namespace newui

class ConnectionSyncPage : public kit::BasePage {
    Q_OBJECT
public:
    struct Options {
        // Whether the built-in Tor can run here (not the disabled placeholder).
        bool torAvailable = true;
        // The application's language code; "ru" shows the BSC row in Russian.
        QString languageCode;
    };

    ConnectionSyncPage(std::shared_ptr<ConnectionSyncViewModel> viewModel, Options options,
                       QWidget* parent = nullptr);
    ~ConnectionSyncPage() override;

    // The list shown now.
    kit::NewListSections* list() const { return m_list; }
    // The keys of its rows, in order.
    QStringList rowKeys() const;

protected:
    bool hidesAppBar() const override { return true; }
    QWidget* body() override;
    void retranslate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    // Builds the list again even when its values did not change: a switch that moved under the finger
    // while its setting stayed goes back.
    void rebuildForced();
    void openModePicker(bool fiat);
    void confirmMempoolOff();

    std::shared_ptr<ConnectionSyncViewModel> m_viewModel;
    Options m_options;
    QWidget* m_listHost = nullptr;
    newui::ModalHeader* m_header = nullptr;
    QPointer<kit::NewListSections> m_list;
    QStringList m_shown;
    QMap<QObject*, std::function<void()>> m_keyActions;
    reactive::Disposer m_autorun;
};

} // namespace qv
