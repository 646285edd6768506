#include "ui/classic/settings/node_form.h"

#include "forms/node_validators.h"
#include "l10n/texts.h"
#include "ui/classic/kit/list_sections.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace qv {

namespace {

bool hasPathRow(WalletType type) {
    switch (type) {
    case WalletType::monero:
    case WalletType::none:
    case WalletType::bitcoin:
    case WalletType::litecoin:
    case WalletType::haven:
    case WalletType::bitcoinCash:
    case WalletType::wownero:
    case WalletType::zano:
    case WalletType::decred:
    case WalletType::dogecoin:
    case WalletType::zcash:
        return false;
    default:
        return true;
    }
}

bool hasLoginRows(WalletType type) {
    return type == WalletType::monero || type == WalletType::wownero || type == WalletType::haven;
}

template <class V> std::function<std::optional<QString>(const QString&)> check() {
    return [validator = std::make_shared<V>()](const QString& text) { return (*validator)(text); };
}

} // namespace

NodeForm::NodeForm(std::shared_ptr<NodeCreateOrEditViewModel> viewModel, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)), m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("node_form"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    NodeCreateOrEditViewModel* vm = m_viewModel.get();
    for (const QString& key : NodeCreateOrEditViewModel::textFieldKeys()) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(key);
        if (key == node_row_key::password)
            edit->setEchoMode(QLineEdit::Password);
        edit->setText(vm->getTextValue(key));
        edit->hide();
        connect(edit, &QLineEdit::textChanged, this,
                [vm, key](const QString& text) { vm->updateViewModelFromText(key, text); });
        m_controllers.insert(key, edit);
    }
    // A change made elsewhere (a scanned node) shows up in the editors.
    const auto follow = [this](const QString& key, reactive::Observable<QString>& field) {
        QLineEdit* edit = m_controllers.value(key);
        m_reactions.push_back(reactive::reaction([&field] { return field.get(); },
                                                 [edit](const QString& text) {
                                                     if (edit->text() != text)
                                                         edit->setText(text);
                                                 }));
    };
    follow(node_row_key::label, vm->label);
    follow(node_row_key::address, vm->address);
    follow(node_row_key::port, vm->port);
    follow(node_row_key::path, vm->path);
    if (hasLoginRows(vm->walletType)) {
        follow(node_row_key::username, vm->login);
        follow(node_row_key::password, vm->password);
    }
    follow(node_row_key::socksProxyAddress, vm->socksProxyAddress);

    m_reactions.push_back(reactive::autorun([this, vm] {
        const std::shared_ptr<Node> node = vm->editingNode.get();
        const bool builtin = node && node->isBuiltin;
        const bool ssl = vm->useSSL.get();
        const bool trusted = vm->trusted.get();
        const bool socks = vm->useSocksProxy.get();
        // The labels come from the text table: a language change builds the form again.
        static_cast<void>(S::current());
        reactive::untracked([&] { rebuild(builtin, ssl, trusted, socks); });
    }));
}

NodeForm::~NodeForm() {
    m_reactions.clear();
}

void NodeForm::rebuild(bool builtin, bool useSSL, bool trusted, bool useSocksProxy) {
    NodeCreateOrEditViewModel* vm = m_viewModel.get();
    const WalletType type = vm->walletType;
    using kit::ListItem;
    using kit::ListItemCheckbox;
    using kit::ListItemTextField;
    kit::NewListSections::Sections sections;
    if (!builtin) {
        QList<ListItem> fields;
        fields << ListItemTextField{node_row_key::label, QStringLiteral("Node label")};
        fields << ListItemTextField{node_row_key::address, S::current().node_address(),
                                    type == WalletType::decred
                                        ? check<NodeAddressValidatorDecredBlankException>()
                                        : check<NodeAddressValidator>()};
        if (hasPathRow(type))
            fields << ListItemTextField{node_row_key::path, QStringLiteral("/path"),
                                        check<NodePathValidator>()};
        fields << ListItemTextField{node_row_key::port, S::current().node_port(),
                                    check<NodePortValidator>()};
        if (hasLoginRows(type)) {
            fields << ListItemTextField{node_row_key::username, S::current().login()};
            fields << ListItemTextField{node_row_key::password, S::current().password()};
        }
        sections.append({QString(), fields});
        QList<ListItem> switches;
        switches << ListItemCheckbox{node_row_key::useSSL, S::current().use_ssl(), useSSL,
                                     [vm](bool value) { vm->setSSL(value); }};
        switches << ListItemCheckbox{node_row_key::trusted, S::current().trusted(), trusted,
                                     [vm](bool value) { vm->setTrusted(value); }};
        if (vm->usesEmbeddedProxy())
            switches << ListItemCheckbox{node_row_key::embeddedTorProxy,
                                         QStringLiteral("Embedded Tor SOCKS Proxy"), true, [](bool) {}};
        sections.append({QString(), switches});
    }
    QList<ListItem> proxy;
    proxy << ListItemCheckbox{node_row_key::useSocksProxy, QStringLiteral("Use SOCKS Proxy"), useSocksProxy,
                              [vm](bool value) {
                                  reactive::runInAction([&] {
                                      vm->socksProxyAddress.set(QString());
                                      vm->useSocksProxy.set(value);
                                  });
                              }};
    if (useSocksProxy)
        proxy << ListItemTextField{node_row_key::socksProxyAddress, QStringLiteral("host:port"),
                                   check<SocksProxyNodeAddressValidator>()};
    sections.append({QString(), proxy});

    // The editors outlive the rows that show them.
    QMap<QString, QLineEdit*> shown;
    for (const auto& section : sections) {
        for (const ListItem& item : section.second) {
            if (const auto* field = std::get_if<ListItemTextField>(&item))
                shown.insert(field->key, m_controllers.value(field->key));
        }
    }
    for (QLineEdit* edit : std::as_const(m_controllers)) {
        if (!shown.values().contains(edit)) {
            edit->setParent(this);
            edit->hide();
        }
    }
    if (m_sections) {
        for (QLineEdit* edit : std::as_const(m_controllers)) {
            if (m_sections->isAncestorOf(edit)) {
                edit->setParent(this);
                edit->hide();
            }
        }
        m_sections->hide();
        m_sections->deleteLater();
    }
    m_sections = new kit::NewListSections(sections, shown, {}, false, this);
    m_layout->addWidget(m_sections);
    for (QLineEdit* edit : std::as_const(shown))
        edit->show();
}

bool NodeForm::validate() {
    if (!m_sections || !isVisible())
        return false;
    bool valid = true;
    for (const QString& key : NodeCreateOrEditViewModel::textFieldKeys()) {
        if (auto* row = qobject_cast<kit::ListItemTextFieldWidget*>(m_sections->row(key)))
            valid = row->showValidation() && valid;
    }
    return valid;
}

} // namespace qv
