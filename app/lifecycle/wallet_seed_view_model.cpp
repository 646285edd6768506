#include "lifecycle/wallet_seed_view_model.h"

#include <QRegularExpression>

#include <algorithm>

namespace qv {

WalletSeedViewModel::WalletSeedViewModel(std::shared_ptr<WalletBase> wallet, std::mt19937 generator)
    : m_walletInfo(wallet ? wallet->walletInfo()
                          : throw std::logic_error("The seed page needs a current wallet")),
      m_generator(generator) {
    name.set(m_walletInfo->name);
    seed.set(wallet->seed());
    walletType.set(m_walletInfo->type);
    setupSeedVerification();
}

std::mt19937 WalletSeedViewModel::randomGenerator() {
    std::random_device device;
    return std::mt19937(device());
}

QStringList WalletSeedViewModel::seedSplit() const {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return seed.get().split(blanks, Qt::SkipEmptyParts);
}

int WalletSeedViewModel::currentWordIndex() const {
    return verificationIndices.at(std::size_t(currentStepIndex.get()));
}

QString WalletSeedViewModel::currentCorrectWord() const {
    return seedSplit().at(currentWordIndex());
}

void WalletSeedViewModel::setupSeedVerification() {
    generateRandomIndices();
    generateOptions();
}

void WalletSeedViewModel::generateRandomIndices() {
    reactive::runInAction([this] {
        verificationIndices.clear();
        if (!hasQuiz())
            return;
        const int n = int(seedSplit().size());
        std::uniform_int_distribution<int> draw(0, n - 1);
        std::vector<int> positions;
        while (int(positions.size()) < verificationWordCount()) {
            const int r = draw(m_generator);
            if (std::find(positions.begin(), positions.end(), r) == positions.end())
                positions.push_back(r);
        }
        verificationIndices.append(std::move(positions));
    });
}

void WalletSeedViewModel::generateOptions() {
    reactive::runInAction([this] {
        currentOptions.clear();
        if (!hasQuiz())
            return;
        const QString correct = currentCorrectWord();
        std::vector<QString> others;
        for (const QString& word : seedSplit())
            if (word != correct)
                others.push_back(word);
        std::shuffle(others.begin(), others.end(), m_generator);
        std::vector<QString> options{correct};
        options.insert(options.end(), others.begin(),
                       others.begin() + std::min<std::ptrdiff_t>(5, others.size()));
        std::shuffle(options.begin(), options.end(), m_generator);
        currentOptions.append(std::move(options));
    });
}

bool WalletSeedViewModel::isChosenWordCorrect(const QString& chosenWord) {
    if (!hasQuiz() || isVerificationComplete.get())
        return false;
    if (chosenWord != currentCorrectWord()) {
        reactive::runInAction([this] { wrongEntries.set(wrongEntries.get() + 1); });
        return false;
    }
    reactive::runInAction([this] { wrongEntries.set(0); });
    if (currentStepIndex.get() + 1 >= verificationWordCount()) {
        reactive::runInAction([this] { isVerificationComplete.set(true); });
        // The reminder's save completes by itself (its failure is handled inside); nothing waits.
        clearReminder();
    } else {
        reactive::runInAction([this] { currentStepIndex.set(currentStepIndex.get() + 1); });
        generateOptions();
    }
    return true;
}

void WalletSeedViewModel::clearReminder() {
    if (m_walletInfo->showSeedBackupReminder)
        m_walletInfo->clearSeedBackupReminder();
}

QCoro::Task<void> WalletSeedViewModel::markSeedVerified() {
    clearReminder();
    co_return;
}

} // namespace qv
