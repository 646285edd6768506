#include "ui/classic/kit/no_route_page.h"

#include "ui/classic/kit/theme_definitions.h"
#include "ui/classic/routing/navigator.h"
#include "ui/classic/routing/route_table.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

// Referenced by the kit's link options, so that every program that links the kit has this file and with
// it the no-route page below, also where nothing else names it.
extern "C" {
extern const int qv_kit_no_route_page;
const int qv_kit_no_route_page = 1;
}

namespace qv::kit {

namespace {

Navigator* enclosingNavigator(const QWidget* page) {
    for (QWidget* w = page->parentWidget(); w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w))
            return navigator;
    }
    return nullptr;
}

QWidget* makeKitNoRoutePage(const std::optional<QString>& name, QWidget* parent) {
    return new NoRoutePage(name, parent);
}

const bool kInstalled = [] {
    setNoRoutePageMaker(&makeKitNoRoutePage);
    return true;
}();

} // namespace

NoRoutePage::NoRoutePage(const std::optional<QString>& name, QWidget* parent)
    : BasePage(parent), m_name(name) {
    (void)kInstalled;
    setObjectName(QStringLiteral("no_route_page"));
    // Built at once: the text is there for whoever looks before the page is first shown.
    ensureBuilt();
}

bool NoRoutePage::backLeadsSomewhere() const {
    const Navigator* navigator = enclosingNavigator(this);
    return navigator && (!navigator->isOnFirstRoute(this) || navigator->leavesFromLast());
}

QWidget* NoRoutePage::leading() {
    auto* back = new BackButton;
    connect(back, &QToolButton::clicked, this, [this] { onClose(); });
    m_back = back;
    return back;
}

QWidget* NoRoutePage::body() {
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 0, 24, 60);
    auto* text = new QLabel(body);
    m_textLabel = text;
    text->setObjectName(QStringLiteral("no_route_text"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setProperty("textStyle", textSlotName(TextSlot::bodyLarge));
    layout->addWidget(text);
    return body;
}

void NoRoutePage::retranslate() {
    BasePage::retranslate();
    m_textLabel->setText(routerNoRoute(m_name));
}

void NoRoutePage::onClose() {
    // Later: the back control that asks is a child of this page, which the pop deletes.
    QTimer::singleShot(0, this, [this] {
        Navigator* navigator = enclosingNavigator(this);
        QWidget* top = navigator ? navigator->currentPage() : nullptr;
        if (top && (top == this || top->isAncestorOf(this)))
            navigator->maybePop();
    });
}

void NoRoutePage::showEvent(QShowEvent* event) {
    // Where the page stands is known once it is in place: a page that stands in for a part of another
    // page (a tab) has nothing to go back to.
    if (m_back)
        m_back->setVisible(backLeadsSomewhere());
    BasePage::showEvent(event);
}

} // namespace qv::kit
