#include "ui/classic/seed/pre_seed_page.h"

#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/info_boxes.h"
#include "ui/classic/kit/responsive_layout.h"

#include <QVBoxLayout>

namespace qv {

PreSeedPage::PreSeedPage(QWidget* parent) : kit::BasePage(parent) {
    setObjectName(QStringLiteral("pre_seed_page"));
}

QWidget* PreSeedPage::body() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch();
    column->addWidget(new kit::WarningBox(
        QStringLiteral("On the next page you will see a series of words. This is your unique and private "
                       "Recovery Phrase and it is the ONLY way to recover your wallet in case of loss or "
                       "malfunction. It is YOUR responsibility to write it down and store it in a safe place "
                       "outside of the Corvane Wallet app. Never share it with anyone."),
        true, true));
    column->addStretch();
    auto* show = new kit::PrimaryButton(QStringLiteral("Show me my Recovery Phrase"), kit::ColorRole::primary,
                                        kit::ColorRole::onPrimary);
    show->setObjectName(showPhraseButtonKey());
    // No authentication: the wallet was made a moment ago.
    show->setAction([this] { pushFrom(this, QStringLiteral("/seed"), true); });
    setDefaultButton(show);
    column->addWidget(kit::ResponsiveLayoutUtil::centredRow(show, 400));
    return body;
}

} // namespace qv
