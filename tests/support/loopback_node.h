#pragma once
// A node of a wallet type at a test server on this machine's loopback, in plain TCP as the fakes and
// litecoind's Electrum stand-in speak it.

#include "core/node.h"

#include <QString>
#include <QUrl>

namespace qv::test {

inline Node loopbackNode(quint16 port, WalletType type) {
    Node node = Node::fromUri(QUrl(QStringLiteral("tcp://127.0.0.1:%1").arg(port)), type);
    node.useSSL = false;
    return node;
}

} // namespace qv::test
