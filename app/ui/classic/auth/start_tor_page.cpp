#include "ui/classic/auth/start_tor_page.h"

#include "ui/classic/auth/auth_flow_support.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/buttons.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

StartTorPage::StartTorPage(std::shared_ptr<StartTorViewModel> viewModel, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("start_tor_page"));
}

StartTorViewModel::ReplaceRoute StartTorPage::replaceRoute() {
    QPointer<StartTorPage> page(this);
    return [page](const QString& route) {
        if (page)
            replacePageOf(page, route);
    };
}

QWidget* StartTorPage::body() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch();
    auto* indicator = new kit::BusyIndicator(body);
    indicator->setObjectName(QStringLiteral("tor_progress_indicator"));
    column->addWidget(indicator, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(makeAuthText(QStringLiteral("Establishing Tor connection"),
                                   QStringLiteral("tor_establishing_text"), 16, QFont::Bold));

    auto* options = new QWidget(body);
    options->setObjectName(QStringLiteral("tor_options"));
    auto* optionColumn = new QVBoxLayout(options);
    optionColumn->setContentsMargins(0, 0, 0, 0);
    optionColumn->addWidget(makeAuthText(QStringLiteral("Tor connection timeout"),
                                         QStringLiteral("tor_timeout_text"), 16, QFont::Bold));
    struct Choice {
        const char* text;
        const char* key;
        kit::ColorRole background;
        kit::ColorRole foreground;
        void (StartTorViewModel::*choose)(const StartTorViewModel::ReplaceRoute&);
    };
    const Choice choices[] = {
        {"Disable Tor", "disable_tor_button", kit::ColorRole::primary, kit::ColorRole::onPrimary,
         &StartTorViewModel::disableTor},
        {"Ignore", "ignore_tor_button", kit::ColorRole::secondary, kit::ColorRole::onSecondary,
         &StartTorViewModel::ignoreAndLaunchApp},
    };
    int gap = 24;
    for (const Choice& choice : choices) {
        optionColumn->addSpacing(gap);
        gap = 16;
        auto* button =
            new kit::PrimaryButton(QString::fromLatin1(choice.text), choice.background, choice.foreground);
        button->setObjectName(QString::fromLatin1(choice.key));
        button->setAction([this, choose = choice.choose] { (m_viewModel.get()->*choose)(replaceRoute()); });
        optionColumn->addWidget(button);
    }
    column->addWidget(options);
    column->addStretch();

    m_options =
        reactive::autorun([vm = m_viewModel.get(), options] { options->setVisible(vm->showOptions.get()); });
    // Started once the page is on its navigator, so that an early end can replace it.
    QTimer::singleShot(
        0, this, [this] { [[maybe_unused]] QCoro::Task<> starting = m_viewModel->startTor(replaceRoute()); });
    return body;
}

} // namespace qv
