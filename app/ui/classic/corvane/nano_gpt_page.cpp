#include "ui/classic/corvane/nano_gpt_page.h"

#include "ui/classic/auth/corvane_kit.h"
#include "ui/classic/auth/onboarding_frame.h"
#include "ui/classic/corvane/hosted_web_content.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/routing/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace qv {

QUrl nanoGptStartAddress(const QString& host) {
    if (host.trimmed().isEmpty())
        return {};
    QUrl url(QStringLiteral("https://") + host.trimmed());
    if (!url.isValid() || url.host().isEmpty() || !url.path().isEmpty())
        return {};
    return url;
}

NanoGptPage::NanoGptPage(NanoGptPageArguments arguments, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("nano_gpt_page"));
    const bool ru = arguments.russian;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QPointer<NanoGptPage> self = this;
    layout->addWidget(new CorvaneTheme([self, ru](const CorvaneThemeData& theme) -> QWidget* {
        auto* bar = new QWidget;
        bar->setObjectName(QStringLiteral("nano_gpt_bar"));
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(4);
        auto* back = new kit::BackButton;
        back->setObjectName(backKey());
        const QString backText = ru ? QStringLiteral("Вернуться в кошелёк") : QStringLiteral("Back to wallet");
        back->setToolTip(backText);
        back->setAccessibleName(backText);
        QObject::connect(back, &QToolButton::clicked, bar, [self] {
            if (Navigator* navigator = self ? navigatorOf(self) : nullptr)
                navigator->maybePop();
        });
        row->addWidget(back);
        auto* title = corvaneLabel(QStringLiteral("NanoGPT"), theme.appBarTitle, Qt::AlignLeft | Qt::AlignVCenter);
        title->setObjectName(titleKey());
        row->addWidget(title, 1);
        return bar;
    }));

    QString message;
    if (arguments.externalDisabled)
        message = QStringLiteral("NanoGPT is unavailable while external API access is disabled in privacy settings.");
    else if (arguments.torEnabled)
        message = ru ? QStringLiteral("NanoGPT недоступен при включённом Tor: встроенная веб-страница не использует "
                                      "прокси кошелька.")
                     : QStringLiteral("NanoGPT is unavailable while Tor is enabled: embedded pages do not use the "
                                      "wallet proxy.");
    if (message.isEmpty()) {
        m_content = new HostedWebContent(arguments.start, std::move(arguments.openOutside), ru);
        layout->addWidget(m_content, 1);
        return;
    }
    layout->addWidget(new CorvaneTheme([message](const CorvaneThemeData& theme) -> QWidget* {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(24, 24, 24, 24);
        auto* text = corvaneLabel(message, theme.bodyMedium, Qt::AlignCenter);
        text->setObjectName(messageKey());
        text->setWordWrap(true);
        column->addStretch(1);
        column->addWidget(text);
        column->addStretch(1);
        return body;
    }), 1);
}

} // namespace qv
