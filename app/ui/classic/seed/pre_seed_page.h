#pragma once
// Stand-in for the newer interface's pre-seed page: its warning and its one way on to the phrase, without
// the three acknowledgements and the skip step.

#include "ui/classic/kit/base_page.h"

namespace qv {

// "/pre_seed_page". Its route refuses every back request.
class PreSeedPage : public kit::BasePage {
    Q_OBJECT
public:
    static QString showPhraseButtonKey() { return QStringLiteral("pre_seed_page_button_key"); }

    explicit PreSeedPage(QWidget* parent = nullptr);

protected:
    QString title() const override { return QStringLiteral("Recovery Phrase"); }
    QWidget* leading() override { return nullptr; }
    QWidget* body() override;
};

} // namespace qv
