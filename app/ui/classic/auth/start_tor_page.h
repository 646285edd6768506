#pragma once
// The first page while the built-in Tor client starts: a turning indicator, and after the time-out the
// choice to switch Tor off or to go on while it keeps starting.

#include "auth/start_tor_view_model.h"
#include "l10n/texts.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <functional>
#include <memory>

namespace qv {

class StartTorPage : public kit::BasePage {
    Q_OBJECT
public:
    explicit StartTorPage(std::shared_ptr<StartTorViewModel> viewModel, QWidget* parent = nullptr);

    StartTorViewModel& viewModel() { return *m_viewModel; }

protected:
    QString title() const override { return S::current().tor_connection(); }
    QWidget* leading() override { return nullptr; }
    QWidget* body() override;
    void retranslate() override;

private:
    StartTorViewModel::ReplaceRoute replaceRoute();

    std::shared_ptr<StartTorViewModel> m_viewModel;
    reactive::Disposer m_options;
    std::function<void()> m_setTexts;
};

} // namespace qv
