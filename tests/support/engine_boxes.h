#pragma once
// The box store the Bitcoin-family engines keep their coin notes and payjoin sessions in, in a folder
// of the test's own. Its warnings about records it cannot read are what some tests provoke, so they
// stay out of the output.

#include "core/payjoin_session.h"
#include "core/unspent_coins_info.h"

#include <boxstore/box.h>

#include <QString>

#include <memory>

namespace qv::test {

inline std::unique_ptr<qvbox::BoxStore> openEngineBoxes(const QString& folder) {
    qvbox::BoxStore::setWarningHandler([](const std::string&) {});
    auto boxes = std::make_unique<qvbox::BoxStore>(folder.toStdString());
    boxes->registerAdapter(std::make_shared<UnspentCoinsInfoAdapter>());
    boxes->registerAdapter(std::make_shared<PayjoinSessionAdapter>());
    return boxes;
}

} // namespace qv::test
