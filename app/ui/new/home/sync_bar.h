#pragma once
// The sync state of the current wallet in the top bar: a full pill (icon, title; the way to the node
// list) or a few compact indicators. It follows the view model by itself; the top bar only says whether
// the wallet is sync-heavy and whether the synced message shows.

#include "ui/new/home/home_rules.h"

#include <qvreactive/reactive.h>

#include <QWidget>

#include <functional>
#include <typeindex>
#include <typeinfo>

namespace qv {

class DashboardViewModel;
class SettingsStore;

namespace newui {

class SyncBar : public QWidget {
    Q_OBJECT
public:
    static QString fullKey() { return QStringLiteral("home_page_sync_bar_key"); }
    static QString compactKey() { return QStringLiteral("home_page_sync_indicators_key"); }

    // `onOpenNodes` runs from a tap on the full bar.
    SyncBar(DashboardViewModel& viewModel, SettingsStore& settings, std::function<void()> onOpenNodes,
            QWidget* parent = nullptr);

    void setSyncHeavy(bool heavy);
    void setShowSyncedMessage(bool show);

    const SyncBarForm& form() const { return m_form; }
    // How often the bar re-read the view model.
    int runs() const { return m_runs; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void update(SyncBarInputs inputs);
    void apply(SyncBarInputs inputs);
    void relayout();

    DashboardViewModel& m_viewModel;
    SettingsStore& m_settings;
    std::function<void()> m_onOpenNodes;
    reactive::Observable<bool> m_heavy{false};
    reactive::Observable<bool> m_showSynced{false};
    SyncBarForm m_form;
    SyncGroup m_group = SyncGroup::none;
    // The concrete type of the status shown: a new one cross-fades the pill.
    std::type_index m_kind = typeid(void);
    int m_runs = 0;
    int m_spinnerAngle = 0;
    class QTimer* m_spinner;
    reactive::Disposer m_autorun;
};

} // namespace newui
} // namespace qv
