#include "ui/classic/giftcards/qova_pay_account_page.h"

#include "l10n/texts.h"

#include "app_core/exception_handler.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/standard_list.h"
#include "ui/classic/kit/theme_definitions.h"

#include <QVBoxLayout>

namespace qv {

QovaPayTile::QovaPayTile(const QString& caption, const QString& value, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_caption = new QLabel(caption, this);
    m_caption->setObjectName(QStringLiteral("qova_pay_tile_caption"));
    m_caption->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodySmall));
    m_caption->setProperty("foregroundRole", kit::colorRoleName(kit::ColorRole::onSurfaceVariant));
    m_value = new QLabel(value, this);
    m_value->setObjectName(QStringLiteral("qova_pay_tile_value"));
    m_value->setProperty("textStyle", kit::textSlotName(kit::TextSlot::titleMedium));
    m_value->setProperty("textWeight", QStringLiteral("600"));
    // A long address wraps anywhere rather than running off the page; it can be selected and copied.
    m_value->setWordWrap(true);
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_caption, 0, Qt::AlignLeft);
    column->addWidget(m_value);
}

void QovaPayTile::setValue(const QString& value) {
    m_value->setText(value);
}

void QovaPayTile::setCaption(const QString& caption) {
    m_caption->setText(caption);
}

QovaPayAccountPage::QovaPayAccountPage(std::shared_ptr<QovaPayAccountViewModel> viewModel, QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("qova_pay_account_page"));
}

QString QovaPayAccountPage::title() const {
    return S::current().account();
}

void QovaPayAccountPage::retranslate() {
    kit::BasePage::retranslate();
    m_texts.apply();
}

QWidget* QovaPayAccountPage::body() {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(12);

    auto* content = new QWidget(body);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    auto* tile = new QovaPayTile(QString(), QString(), content);
    tile->setObjectName(QString::fromLatin1(kEmailTileName));
    rows->addWidget(tile);
    rows->addWidget(new kit::SectionDivider({}, content));
    column->addWidget(kit::ResponsiveLayoutUtil::desktopWidthColumn(content));
    column->addStretch(1);

    auto* logout =
        new kit::PrimaryButton(QString(), kit::ColorRole::primary, kit::ColorRole::onPrimary, body);
    m_texts.add([tile, logout] {
        tile->setCaption(S::current().email_address());
        logout->setText(S::current().logout());
    });
    logout->setObjectName(QString::fromLatin1(kLogoutButtonName));
    connect(logout, &QPushButton::clicked, this, [this] { onLogout(); });
    column->addWidget(kit::ResponsiveLayoutUtil::centredRow(logout, 400));
    setDefaultButton(logout);

    m_emailAutorun = reactive::autorun([this, tile] { tile->setValue(m_viewModel->email.get()); });
    return body;
}

void QovaPayAccountPage::onLogout() {
    // Not awaited: the dashboard opens at once, the sign-out finishes on its own.
    ExceptionHandler::runGuarded(m_viewModel->logout());
    changeNavigatorLater(this, [](Navigator& navigator) {
        navigator.pushNamedAndRemoveUntil(QStringLiteral("/dashboard"), {}, {});
    });
}

} // namespace qv
