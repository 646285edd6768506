#include "ui/classic/auth/auth_flow_support.h"

#include "core/qova_exception.h"
#include "core_services/print_v.h"
#include "ui/classic/auth/page_navigation.h"

#include <QCoroTimer>
#include <QDesktopServices>
#include <QUrl>

#include <chrono>

namespace qv {

namespace {
constexpr std::chrono::milliseconds kClosePause{50};
const char* const kDocumentationSite = "https://docs.corvanewallet.com";
} // namespace

QLabel* makeAuthText(const QString& text, const QString& objectName, int pointSize, QFont::Weight weight,
                     Qt::Alignment alignment, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

AuthPageCloser::AuthPageCloser(QWidget* page, std::vector<std::function<void()>> steps)
    : m_page(page), m_steps(std::move(steps)) {}

QCoro::Task<> AuthPageCloser::close(std::optional<QString> route, std::any arguments) {
    if (!m_page || !navigatorOf(m_page))
        throw ArgumentException(QStringLiteral("Key context is null. Should be not happened"));
    // The closer belongs to the page, which may be gone after any pause.
    const QPointer<QWidget> page = m_page;
    const std::vector<std::function<void()>> steps = m_steps;
    co_await QCoro::sleepFor(kClosePause);
    for (const auto& step : steps) {
        if (!page)
            co_return;
        step();
        co_await QCoro::sleepFor(kClosePause);
    }
    // Only the page itself goes: never a route that was pushed over it meanwhile.
    Navigator* navigator = page && isOnTopPage(page) ? navigatorOf(page) : nullptr;
    if (!navigator)
        co_return;
    if (route)
        navigator->pushReplacementNamed(*route, std::move(arguments));
    else
        navigator->pop();
}

void AuthPageCloser::replaceWith(const QString& route, std::any arguments) {
    [[maybe_unused]] QCoro::Task<> closing = [](AuthPageCloser* self, QString r,
                                                std::any a) -> QCoro::Task<> {
        try {
            co_await self->close(std::move(r), std::move(a));
        } catch (const std::exception& error) {
            printV(QString::fromUtf8(error.what()), {}, LogLevel::error);
        }
    }(this, route, std::move(arguments));
}

void openProductGuide(const QString& pathAndAnchor) {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kDocumentationSite) + pathAndAnchor));
}

} // namespace qv
