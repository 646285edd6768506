#pragma once
// The sheet in which the user picks, among the wallet's enabled tokens, the one whose balance the
// balance card shows. It stores nothing: a tapped row is handed to the caller, closing hands nothing.

#include "core/crypto_currency.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace qv {

namespace newui {
class ModalSheet;
}

class FavoriteTokenModal : public QWidget {
    Q_OBJECT
public:
    // `close` closes the sheet that holds it; `onChosen` gets the tapped token before that.
    FavoriteTokenModal(std::vector<CryptoCurrency::Ptr> tokens,
                       std::function<void(const CryptoCurrency::Ptr&)> onChosen, std::function<void()> close,
                       QWidget* parent = nullptr);

    // A row's key: the token's title, "_" and its position.
    static QString rowKey(const CryptoCurrency& token, int position);

    static newui::ModalSheet* show(QWidget* context, std::vector<CryptoCurrency::Ptr> tokens,
                                   std::function<void(const CryptoCurrency::Ptr&)> onChosen);
};

} // namespace qv
