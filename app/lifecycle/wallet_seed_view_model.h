#pragma once
// The seed page and its quiz: two positions of the phrase asked one after the other, each among six
// words of the same phrase; passing it clears the wallet's seed-backup reminder. A phrase of fewer
// than two words gets no quiz and never counts as verified. Words are never logged.

#include "core/wallet_base.h"
#include "core/wallet_info.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <random>

namespace qv {

class WalletSeedViewModel {
public:
    // The generator draws positions and shuffles options; the app seeds it unpredictably.
    explicit WalletSeedViewModel(std::shared_ptr<WalletBase> wallet,
                                 std::mt19937 generator = randomGenerator());

    reactive::Observable<QString> name;
    reactive::Observable<QString> seed;
    reactive::Observable<WalletType> walletType{WalletType::none};
    reactive::Observable<int> currentStepIndex{0};
    reactive::Observable<int> wrongEntries{0};
    reactive::Observable<bool> isVerificationComplete{false};
    reactive::ObservableList<int> verificationIndices;
    reactive::ObservableList<QString> currentOptions;

    QStringList seedSplit() const;
    int currentWordIndex() const;
    QString currentCorrectWord() const;
    bool shouldPerformVerification() const { return true; }
    int verificationWordCount() const { return shouldPerformVerification() ? 2 : 0; }
    // Whether the phrase has enough words for the quiz.
    bool hasQuiz() const { return seedSplit().size() >= verificationWordCount(); }

    void setupSeedVerification();
    void generateRandomIndices();
    void generateOptions();
    bool isChosenWordCorrect(const QString& chosenWord);
    QCoro::Task<void> markSeedVerified();

    static std::mt19937 randomGenerator();

private:
    void clearReminder();

    std::shared_ptr<WalletInfo> m_walletInfo;
    std::mt19937 m_generator;
};

} // namespace qv
