#include "app_main.h"

#include "core_services/native_utils.h"
#include "core_services/print_v.h"

#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

namespace {

// Shown until the start-up sequence and its root page exist.
QWidget* makeFirstPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("first_page"));
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(QStringLiteral("Corvane Wallet"));
    title->setObjectName(QStringLiteral("first_page_title"));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSize(font.pointSize() * 2);
    font.setBold(true);
    title->setFont(font);
    layout->addStretch();
    layout->addWidget(title);
    layout->addStretch();
    return page;
}

QCoro::Task<> startUp() {
    try {
        co_await qv::setDefaultMinimumWindowSize();
    } catch (const std::exception& e) {
        qv::printV(e, {}, qv::LogLevel::error);
    }
}

} // namespace

extern "C" int qvAppMain(qv::channels::BinaryMessenger* messenger, QMainWindow* window) {
    if (messenger == nullptr || window == nullptr)
        return 1;
    qv::setAppMessenger(messenger);
    window->setWindowTitle(QStringLiteral("Corvane Wallet"));
    window->setCentralWidget(makeFirstPage());
    (void)startUp();
    return 0;
}
