#pragma once
// "/domain_lookups_page": one switch per name service that a typed name may be looked up with, in a fixed
// order, each with the service's label and icon (a blank square where it has none).

#include "app_core/connection_sync_view_model.h"
#include "l10n/texts.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QList>

#include <memory>

namespace qv {

class SettingsSwitcherCell;

class DomainLookupsPage : public kit::BasePage {
    Q_OBJECT
public:
    explicit DomainLookupsPage(std::shared_ptr<ConnectionSyncViewModel> viewModel, QWidget* parent = nullptr);

    // One per look-up source, in the page's order.
    const QList<SettingsSwitcherCell*>& cells() const { return m_cells; }

protected:
    QString title() const override { return S::current().domain_looks_up(); }
    QWidget* body() override;

private:
    std::shared_ptr<ConnectionSyncViewModel> m_viewModel;
    QList<SettingsSwitcherCell*> m_cells;
    reactive::Disposer m_autorun;
};

} // namespace qv
