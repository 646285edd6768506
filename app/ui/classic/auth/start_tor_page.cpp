#include "ui/classic/auth/start_tor_page.h"

#include "l10n/texts.h"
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
    QLabel* establishing = makeAuthText(S::current().establishing_tor_connection(),
                                        QStringLiteral("tor_establishing_text"), 16, QFont::Bold);
    column->addWidget(establishing);

    auto* options = new QWidget(body);
    options->setObjectName(QStringLiteral("tor_options"));
    auto* optionColumn = new QVBoxLayout(options);
    optionColumn->setContentsMargins(0, 0, 0, 0);
    QLabel* timeout = makeAuthText(S::current().tor_connection_timeout(), QStringLiteral("tor_timeout_text"), 16,
                                   QFont::Bold);
    optionColumn->addWidget(timeout);
    struct Choice {
        QString (S::*text)() const;
        const char* key;
        kit::ColorRole background;
        kit::ColorRole foreground;
        void (StartTorViewModel::*choose)(const StartTorViewModel::ReplaceRoute&);
    };
    const Choice choices[] = {
        {&S::disable_tor, "disable_tor_button", kit::ColorRole::primary, kit::ColorRole::onPrimary,
         &StartTorViewModel::disableTor},
        {&S::ignor, "ignore_tor_button", kit::ColorRole::secondary, kit::ColorRole::onSecondary,
         &StartTorViewModel::ignoreAndLaunchApp},
    };
    int gap = 24;
    std::vector<std::pair<kit::PrimaryButton*, QString (S::*)() const>> buttons;
    for (const Choice& choice : choices) {
        optionColumn->addSpacing(gap);
        gap = 16;
        auto* button =
            new kit::PrimaryButton((S::current().*choice.text)(), choice.background, choice.foreground);
        buttons.emplace_back(button, choice.text);
        button->setObjectName(QString::fromLatin1(choice.key));
        button->setAction([this, choose = choice.choose] { (m_viewModel.get()->*choose)(replaceRoute()); });
        optionColumn->addWidget(button);
    }
    column->addWidget(options);
    column->addStretch();
    m_setTexts = [establishing, timeout, buttons] {
        establishing->setText(S::current().establishing_tor_connection());
        timeout->setText(S::current().tor_connection_timeout());
        for (const auto& [button, text] : buttons)
            button->setText((S::current().*text)());
    };

    m_options =
        reactive::autorun([vm = m_viewModel.get(), options] { options->setVisible(vm->showOptions.get()); });
    // Started once the page is on its navigator, so that an early end can replace it.
    QTimer::singleShot(
        0, this, [this] { [[maybe_unused]] QCoro::Task<> starting = m_viewModel->startTor(replaceRoute()); });
    return body;
}

void StartTorPage::retranslate() {
    kit::BasePage::retranslate();
    if (m_setTexts)
        m_setTexts();
}

} // namespace qv
