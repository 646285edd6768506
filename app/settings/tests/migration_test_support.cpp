#include "migration_test_support.h"

#include "core/app_database.h"
#include "core/app_directory.h"
#include "core/node.h"
#include "core/node_password.h"
#include "core/wallet_info.h"

#include "app_directory_scope.h"

#include <QDateTime>
#include <QDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace qv::test {
namespace {

QString valueText(const qvprefs::Value& value) {
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return v ? QStringLiteral("true") : QStringLiteral("false");
            else if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, double>)
                return QString::number(v);
            else if constexpr (std::is_same_v<T, QString>)
                return v;
            else
                return v.join(QLatin1Char('|'));
        },
        value);
}

QStringList rows(const QString& table, const QStringList& skipped, const QString& dir) {
    QStringList out;
    for (const QVariantMap& row : appDatabase().query(table)) {
        QStringList cells;
        for (auto it = row.begin(); it != row.end(); ++it) {
            if (!skipped.contains(it.key()))
                cells << it.key() + QLatin1Char('=') +
                             it.value().toString().replace(dir, QStringLiteral("<dir>"));
        }
        out << table + QLatin1Char(' ') + cells.join(QLatin1Char(' '));
    }
    return out;
}

} // namespace

Installation::Installation(const QString& appDirName)
    : m_appDir(appDirName.isEmpty() ? m_dir.path() : m_dir.path() + QLatin1Char('/') + appDirName) {
    // Without its temporary folder the directory would be named at the root of the disk.
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary directory: " + m_dir.errorString().toStdString());
    EXPECT_TRUE(QDir().mkpath(m_appDir));
    if (auto named = nameAppDirectory(m_appDir); !named)
        throw std::invalid_argument(named.message());
    setNodePasswordKeyStore(std::make_shared<InMemoryNodePasswordKeyStore>());
    initDb();
    prefs = qvprefs::Preferences::inMemory();
    auto backend = std::make_unique<qvsecure::MemorySecureStore>();
    secureBackend = backend.get();
    secure = std::move(backend);
}

Installation::~Installation() {
    closeAppDatabase();
    setNodePasswordKeyStore(nullptr);
    test::leaveAppDirectory();
}

MigrationEnvironment Installation::environment() {
    MigrationEnvironment env;
    env.preferences = prefs.get();
    env.secureStorage = secure.get();
    env.coins = &coins;
    env.endpoints = &endpoints;
    env.onBackgroundError = [this](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            backgroundErrors << QString::fromUtf8(e.what());
        }
    };
    return env;
}

QStringList Installation::snapshot() const {
    QStringList out;
    for (const QString& key : prefs->keys()) {
        QString value = valueText(*prefs->get(key));
        if (key.startsWith(QStringLiteral("current_node_id"))) {
            const auto node = Node::get(prefs->getInt(key).value_or(-1));
            value = node ? QStringLiteral("%1 type %2").arg(node->uriRaw()).arg(node->typeRaw())
                         : QStringLiteral("no node");
        }
        out << QStringLiteral("pref %1=%2").arg(key, value);
    }
    out << rows(QStringLiteral("Node"), {QStringLiteral("NodeId"), QStringLiteral("password")}, dir());
    out << rows(QStringLiteral("WalletInfo"), {QStringLiteral("walletInfoId"), QStringLiteral("timestamp")},
                dir());
    out << rows(QStringLiteral("Erc20Token"), {QStringLiteral("Erc20TokenId")}, dir());
    out << rows(QStringLiteral("SPLToken"), {QStringLiteral("SPLTokenId")}, dir());
    out << rows(QStringLiteral("ChartsAssets"), {}, dir());
    for (auto it = secureBackend->entries().begin(); it != secureBackend->entries().end(); ++it)
        out << QStringLiteral("secure %1").arg(it.key());
    out.sort();
    return out;
}

void Installation::addWallet(const QString& name, WalletType type) {
    const QString typeName = walletTypeToDisplayName(type).toLower();
    const QString walletDir = dir() + QStringLiteral("/wallets/") + typeName + QLatin1Char('/') + name;
    WalletInfo::external(typeName + QLatin1Char('_') + name, name, type, false, 0,
                         QDateTime::fromMSecsSinceEpoch(0), walletDir, walletDir + QLatin1Char('/') + name,
                         false)
        ->save();
}

qint64 Installation::addNode(const QString& uriRaw, WalletType type) {
    Node node;
    node.setUriRaw(uriRaw);
    node.setTypeRaw(serializeToInt(type));
    return node.save();
}

} // namespace qv::test
