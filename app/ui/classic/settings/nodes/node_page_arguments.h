#pragma once
// What the node pages hand each other through their routes.

#include "core/node.h"
#include "core/wallet_type.h"

#include <optional>

namespace qv {

// The editors' argument: none of it to add a node; the node and whether it is the current one to edit
// it; the wallet type the list works for (the chain's for an EVM wallet), so a node is saved and made
// current for the type it is listed under.
struct NodeEditorArguments {
    std::optional<Node> editingNode;
    std::optional<bool> isSelected;
    std::optional<WalletType> type;
};

} // namespace qv
