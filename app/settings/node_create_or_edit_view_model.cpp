#include "settings/node_create_or_edit_view_model.h"

#include "core_services/qova_tor_instance.h"

#include <QCoroTimer>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>

namespace qv {

namespace {

QString hostOf(const Node& node) {
    return node.hasUriRaw() && node.hasTypeRaw() ? node.uri().host() : QString();
}

QString portOf(const Node& node) {
    const int port = node.hasUriRaw() && node.hasTypeRaw() ? node.uri().port() : -1;
    return port < 0 ? QString() : QString::number(port);
}

} // namespace

NodeCreateOrEditViewModel::NodeCreateOrEditViewModel(WalletType type, SettingsStore& settingsStore, bool pow,
                                                     std::shared_ptr<Node> node,
                                                     std::function<bool()> embeddedProxyUp)
    : walletType(type), isPow(pow), editingNode(node), state(ExecutionState::initialState()),
      connectionState(ExecutionState::initialState()),
      label(node ? node->label.value_or(QString()) : QString()), address(node ? hostOf(*node) : QString()),
      path(node ? node->path : QString()), port(node ? portOf(*node) : QString()),
      login(node ? node->login.value_or(QString()) : QString()),
      password(node ? node->password.value_or(QString()) : QString()),
      useSSL(node ? node->useSSL.value_or(false) : false), trusted(node ? node->trusted : false),
      useSocksProxy(node ? node->useSocksProxy() : false),
      socksProxyAddress(node ? node->socksProxyAddress.value_or(QString()) : QString()),
      isReady([this] { return !address.get().isEmpty() || walletType == WalletType::decred; }),
      m_settingsStore(settingsStore),
      m_embeddedProxyUp(embeddedProxyUp ? std::move(embeddedProxyUp) : std::function<bool()>(torStarted)) {}

const QStringList& NodeCreateOrEditViewModel::textFieldKeys() {
    static const QStringList keys{node_row_key::label,
                                  node_row_key::address,
                                  node_row_key::path,
                                  node_row_key::port,
                                  node_row_key::username,
                                  node_row_key::password,
                                  node_row_key::socksProxyAddress};
    return keys;
}

QString NodeCreateOrEditViewModel::uri() const {
    const QString p = port.get();
    return p.isEmpty() ? address.get() : address.get() + QLatin1Char(':') + p;
}

void NodeCreateOrEditViewModel::setLabel(const QString& value) {
    reactive::runInAction([&] { label.set(value); });
}
void NodeCreateOrEditViewModel::setAddress(const QString& value) {
    reactive::runInAction([&] { address.set(value); });
}
void NodeCreateOrEditViewModel::setPath(const QString& value) {
    reactive::runInAction([&] { path.set(value); });
}
void NodeCreateOrEditViewModel::setPort(const QString& value) {
    reactive::runInAction([&] { port.set(value); });
}
void NodeCreateOrEditViewModel::setLogin(const QString& value) {
    reactive::runInAction([&] { login.set(value); });
}
void NodeCreateOrEditViewModel::setPassword(const QString& value) {
    reactive::runInAction([&] { password.set(value); });
}
void NodeCreateOrEditViewModel::setSocksProxyAddress(const QString& value) {
    reactive::runInAction([&] { socksProxyAddress.set(value); });
}
void NodeCreateOrEditViewModel::setSSL(bool value) {
    reactive::runInAction([&] { useSSL.set(value); });
}
void NodeCreateOrEditViewModel::setTrusted(bool value) {
    reactive::runInAction([&] { trusted.set(value); });
}

Node NodeCreateOrEditViewModel::setAsCurrent(const Node& node) {
    const bool pow = reactive::untracked([&] { return isPow.get(); });
    reactive::runInAction([&] {
        if (pow)
            m_settingsStore.powNodes.set(walletType, node);
        else
            m_settingsStore.nodes.set(walletType, node);
    });
    return node;
}

QCoro::Task<> NodeCreateOrEditViewModel::save(bool saveAsCurrent) {
    std::shared_ptr<Node> node = reactive::untracked([&] { return editingNode.get(); });
    if (!node) {
        node = std::make_shared<Node>();
        node->useSSL = false;
        reactive::runInAction([&] { editingNode.set(node); });
    }
    reactive::untracked([&] {
        node->setTypeRaw(serializeToInt(walletType));
        node->label = label.get();
        node->setUriRaw(uri());
        node->path = path.get();
        node->login = login.get();
        node->password = password.get();
        node->isPow = isPow.get();
        node->useSSL = useSSL.get();
        node->trusted = trusted.get();
        node->socksProxyAddress = socksProxyAddress.get();
    });
    try {
        reactive::runInAction([&] { state.set(ExecutionState{ExecutionState::Kind::isExecuting, {}}); });
        node->save();
        if (saveAsCurrent)
            setAsCurrent(*node);
        reactive::runInAction([&] { state.set(ExecutionState::success()); });
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        reactive::runInAction([&] { state.set(ExecutionState::failure(text)); });
    }
    co_return;
}

QCoro::Task<> NodeCreateOrEditViewModel::delete_(Node node) {
    node.delete_();
    co_return;
}

QCoro::Task<> NodeCreateOrEditViewModel::scanQRCodeForNewNode(NodeQrScanner scanner) {
    try {
        if (!scanner.checkPermission)
            co_return;
        const bool permitted = co_await scanner.checkPermission();
        if (!permitted)
            co_return;
        // Not a conditional expression: g++ 12 destroys the awaited value's temporaries twice there.
        std::optional<QString> scanned;
        if (scanner.scan)
            scanned = co_await scanner.scan();
        if (!scanned)
            throw NodeScanValueException("Unexpected QR code value: aborted");
        if (scanned->isEmpty())
            throw NodeScanValueException("Unexpected scan QR code value: value is empty");
        QString text = *scanned;
        if (text.startsWith(QLatin1String("monero_node:")))
            text.replace(0, int(qstrlen("monero_node:")), QStringLiteral("tcp://"));
        if (!text.contains(QLatin1String("://")))
            text.prepend(QStringLiteral("tcp://"));
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            throw NodeScanValueException("Invalid QR code: Unable to parse or missing host.");
        const QUrlQuery query(url);
        const auto parameter = [&query](const char* name) {
            return query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
        };
        QString port = url.port() < 0 ? QString() : QString::number(url.port());
        QString login;
        QString password;
        if (const QStringList parts = url.userInfo().split(QLatin1Char(':')); parts.size() == 2) {
            login = parts[0];
            password = parts[1];
        }
        if (login.isEmpty() && password.isEmpty()) {
            login = parameter("username");
            password = parameter("password");
        }
        if (port.isEmpty())
            port = parameter("port");
        if (parameter("protocol") == QLatin1String("https"))
            setSSL(true);
        if (parameter("trusted") == QLatin1String("true"))
            setTrusted(true);
        co_await QCoro::sleepFor(std::chrono::milliseconds(345));
        setAddress(url.host());
        setPath(url.path());
        setPassword(password);
        setLogin(login);
        setPort(port);
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        reactive::runInAction([&] { connectionState.set(ExecutionState::failure(text)); });
    }
}

QString NodeCreateOrEditViewModel::getTextValue(const QString& key) const {
    return reactive::untracked([&]() -> QString {
        if (key == node_row_key::label)
            return label.get();
        if (key == node_row_key::address)
            return address.get();
        if (key == node_row_key::port)
            return port.get();
        if (key == node_row_key::path)
            return path.get();
        if (key == node_row_key::username)
            return login.get();
        if (key == node_row_key::password)
            return password.get();
        if (key == node_row_key::socksProxyAddress)
            return socksProxyAddress.get();
        return {};
    });
}

void NodeCreateOrEditViewModel::updateViewModelFromText(const QString& key, const QString& text) {
    if (key == node_row_key::label)
        setLabel(text);
    else if (key == node_row_key::address)
        setAddress(text);
    else if (key == node_row_key::port)
        setPort(text);
    else if (key == node_row_key::path)
        setPath(text);
    else if (key == node_row_key::username)
        setLogin(text);
    else if (key == node_row_key::password)
        setPassword(text);
    else if (key == node_row_key::socksProxyAddress)
        setSocksProxyAddress(text);
}

} // namespace qv
