// Starts the first Tor implementation with the given torrc, prints "TOR_PID <pid>" once its SOCKS
// listener is open, then either quits normally ("exit") or waits until it is killed ("wait").

#include "tor/tor_library.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

QCoro::Task<> run(QString torrc, bool quit) {
    const auto implementations = co_await qvtor::torImplementations();
    if (implementations.empty()) {
        QCoreApplication::exit(2);
        co_return;
    }
    const auto& tor = implementations.front();
    tor->start({QStringLiteral("owner"), QStringLiteral("-f"), torrc});
    const bool listening = co_await tor->waitForSocksListener(std::chrono::seconds(30));
    if (!listening) {
        QCoreApplication::exit(3);
        co_return;
    }
    std::printf("TOR_PID %lld\n", static_cast<long long>(tor->processId()));
    std::fflush(stdout);
    if (quit)
        QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 1;
    auto task = run(QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]) == "exit");
    return app.exec();
}
