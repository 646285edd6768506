#include "corvane/corvane_config.h"

namespace qv {

namespace {

QStringList listSetting(const char* text) {
    return QString::fromLatin1(text).split(u',', Qt::SkipEmptyParts);
}

CorvaneConfig& stored() {
    static CorvaneConfig config{
        QStringLiteral(QV_CORVANE_PROGRAMME),
        listSetting(QV_CORVANE_RETIRED),
        QStringLiteral(QV_CORVANE_DEFAULT_SPONSOR),
        QStringLiteral(QV_CORVANE_WEB_HOST),
        QStringLiteral(QV_EVM_KVN_CONTRACT),
        QStringLiteral(QV_CORVANE_USDT_TOKEN),
        QStringLiteral(QV_CORVANE_WBNB_TOKEN),
        QStringLiteral(QV_CORVANE_ROUTER),
        QStringLiteral(QV_CORVANE_PAIR),
        QStringLiteral(QV_CORVANE_USDT_ORDER_CONTRACT),
        QStringLiteral(QV_CORVANE_WBNB_ORDER_CONTRACT),
        QStringLiteral(QV_CORVANE_USDT_TWAP_CONTRACT),
        QStringLiteral(QV_CORVANE_WBNB_TWAP_CONTRACT),
        QStringLiteral(QV_CORVANE_ZAP),
        QStringLiteral(QV_CORVANE_POSITION_MANAGER),
        QStringLiteral(QV_CORVANE_POOL_MANAGER),
        QStringLiteral(QV_CORVANE_RANGE_EXIT),
        QStringLiteral(QV_CORVANE_POOL_KEY_CONTRACT),
        QStringLiteral(QV_CORVANE_BACKEND_HOST),
        QStringLiteral(QV_CORVANE_EXPLORER_HOST),
        QStringLiteral(QV_CORVANE_MARKET_DATA_HOST),
        QStringLiteral(QV_CORVANE_AI_CHAT_HOST),
        QStringLiteral(QV_CORVANE_RANGE_POOL_ID),
        2500,
        QStringLiteral("0x") + QString(58, u'0') + QStringLiteral("320cc1"),
    };
    return config;
}

} // namespace

const CorvaneConfig& CorvaneConfig::current() {
    return stored();
}

void CorvaneConfig::replace(CorvaneConfig config) {
    stored() = std::move(config);
}

} // namespace qv
