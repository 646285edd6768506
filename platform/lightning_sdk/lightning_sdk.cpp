#include "lightning_sdk.h"

namespace qv::lightning_sdk {
namespace {

class UnavailableSdk final : public Sdk {
public:
    void initialize() override {}
    bool servesNetwork(Network) const override { return false; }
    Config defaultConfig(Network network) const override {
        Config config;
        config.network = network;
        return config;
    }
    QCoro::Task<std::shared_ptr<Connection>> connect(Config, Seed, QString) override {
        throw SdkError(SdkError::Kind::generic,
                       QStringLiteral("The Lightning SDK is not available on this machine"));
        co_return std::shared_ptr<Connection>();
    }
    Subscription subscribeLogs(std::function<void(const LogEntry&)>,
                               std::function<void(const QString&)>) override {
        return {};
    }
};

} // namespace

std::shared_ptr<Sdk> applicationSdk() {
    static const auto sdk = std::make_shared<UnavailableSdk>();
    return sdk;
}

} // namespace qv::lightning_sdk
