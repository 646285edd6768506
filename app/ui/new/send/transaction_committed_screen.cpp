#include "ui/new/send/transaction_committed_screen.h"

#include "l10n/texts.h"
#include "send/view_model/send_view_model.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/new_primary_button.h"
#include "ui/new/send/committed_action_button.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qv::newui {

using kit::ColorRole;

TransactionCommitedScreen::TransactionCommitedScreen(SendViewModel* viewModel,
                                                     TransactionCommittedActions actions, QWidget* parent)
    : QWidget(parent), m_viewModel(viewModel), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("transaction_committed_screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 24, 18, 24);
    column->setSpacing(20);
    column->addStretch(1);
    auto* title =
        kitLabel(S::current().transaction_sent(), 26, QFont::DemiBold, themeColor(ColorRole::onSurface),
                 QStringLiteral("transaction_committed_title"), this);
    title->setAlignment(Qt::AlignHCenter);
    title->setAccessibleName(title->text());
    column->addWidget(title);
    column->addStretch(1);
    QWidget* picture =
        assetIcon(QStringLiteral("assets/images/corvane_transaction_success.svg"), 180, QColor(), this);
    picture->setObjectName(QStringLiteral("transaction_committed_image"));
    column->addWidget(picture, 0, Qt::AlignHCenter);
    column->addStretch(1);

    auto* bottom = new QVBoxLayout;
    bottom->setSpacing(12);
    if (m_viewModel) {
        auto* tiles = new QWidget(this);
        tiles->setObjectName(QStringLiteral("transaction_committed_tiles"));
        m_tileRow = new QHBoxLayout(tiles);
        m_tileRow->setContentsMargins(0, 0, 0, 0);
        m_tileRow->setSpacing(12);
        bottom->addWidget(tiles);
        showTiles(reactive::untracked([&] { return tilesNow(); }));
        m_tilesReaction = reactive::reaction([this] { return tilesNow(); },
                                             [this](const Tiles& shown) { showTiles(shown); });
    }
    auto* done = new NewPrimaryButton(
        S::current().done(), themeColor(ColorRole::primary), themeColor(ColorRole::onPrimary),
        [this] {
            if (m_actions.done)
                m_actions.done();
        },
        this);
    done->setObjectName(QStringLiteral("transaction_committed_done"));
    bottom->addWidget(done);
    column->addLayout(bottom);
    column->addStretch(1);
}

TransactionCommitedScreen::~TransactionCommitedScreen() = default;

TransactionCommitedScreen::Tiles TransactionCommitedScreen::tilesNow() const {
    Tiles tiles;
    const auto outputs = m_viewModel->outputs.values();
    if (!outputs.empty()) {
        const auto& first = outputs.front();
        tiles.saveContact =
            !first->isParsedAddress.get() && !m_viewModel->checkIfAddressIsAContact(first->address.get());
    }
    // A Lightning payment reaches the history later; its tile waits for it when tapped.
    tiles.addNote = m_viewModel->transactionInfo.get() != nullptr ||
                    CryptoCurrencyPtrEqual{}(m_viewModel->currency(), SendViewModel::lightningCurrency());
    return tiles;
}

void TransactionCommitedScreen::showTiles(const Tiles& tiles) {
    const auto place = [this](TransactionCommittedScreenActionButton*& tile, bool wanted,
                              const QString& title, const QString& icon, const QString& name,
                              std::function<void()> onTap) {
        if (wanted && !tile) {
            tile = new TransactionCommittedScreenActionButton(title, icon, std::move(onTap), m_isLoading,
                                                              m_tileRow->parentWidget());
            tile->setObjectName(name);
            // Each tile takes at most an equal share of the row.
            tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            m_tileRow->addWidget(tile, 1);
        } else if (!wanted && tile) {
            tile->hide();
            tile->deleteLater();
            tile = nullptr;
        }
    };
    place(m_saveContact, tiles.saveContact, S::current().save_contact(),
          QStringLiteral("assets/new-ui/save_contact.svg"),
          QStringLiteral("transaction_committed_save_contact"), [this] {
              const auto outputs = m_viewModel->outputs.values();
              if (outputs.empty() || !m_actions.saveContact)
                  return;
              const auto wallet = m_viewModel->wallet.get();
              m_actions.saveContact(outputs.front()->address.get(), wallet ? wallet->currency() : nullptr);
          });
    place(m_addNote, tiles.addNote, S::current().add_a_note(), QStringLiteral("assets/new-ui/add_note.svg"),
          QStringLiteral("transaction_committed_add_note"), [this] { addNote(); });
    // The add-note tile goes after save-contact whichever came first.
    if (m_addNote)
        m_tileRow->addWidget(m_addNote, 1);
}

void TransactionCommitedScreen::addNote() {
    if (m_isLoading)
        return;
    m_isLoading = true;
    if (m_addNote)
        m_addNote->setLoading(true);
    // The wait ends with the screen: the disposer goes with it.
    m_noteWait = reactive::when([this] { return m_viewModel->transactionInfo.get() != nullptr; },
                                [this] {
                                    m_isLoading = false;
                                    if (m_addNote)
                                        m_addNote->setLoading(false);
                                    const auto transaction = reactive::untracked(
                                        [&] { return m_viewModel->transactionInfo.get(); });
                                    if (m_actions.openNote)
                                        m_actions.openNote(transaction);
                                });
}

void TransactionCommitedScreen::retranslate() {
    const S& s = S::current();
    if (auto* title = findChild<QLabel*>(QStringLiteral("transaction_committed_title"))) {
        title->setText(s.transaction_sent());
        title->setAccessibleName(title->text());
    }
    if (auto* done = findChild<NewPrimaryButton*>(QStringLiteral("transaction_committed_done")))
        done->setText(s.done());
    for (auto [tile, text] :
         {std::pair{m_saveContact, s.save_contact()}, std::pair{m_addNote, s.add_a_note()}})
        if (tile) {
            tile->setText(text);
            tile->setAccessibleName(text);
        }
}

void TransactionCommitedScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
