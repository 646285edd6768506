#include "ui/classic/kit/file_dialogs.h"

#include <QDir>
#include <QFileDialog>

namespace qv::kit {

namespace {

std::shared_ptr<FileDialogs>& installed() {
    static std::shared_ptr<FileDialogs> dialogs = std::make_shared<PlatformFileDialogs>();
    return dialogs;
}

std::optional<QString> chosen(const QString& path) {
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

} // namespace

std::optional<QString> PlatformFileDialogs::saveFile(QWidget* parent, const QString& title,
                                                     const QString& suggestedName) {
    return chosen(QFileDialog::getSaveFileName(parent, title, QDir::home().filePath(suggestedName)));
}

std::optional<QString> PlatformFileDialogs::openFile(QWidget* parent, const QString& title) {
    return chosen(QFileDialog::getOpenFileName(parent, title, QDir::homePath()));
}

std::optional<QString> ScriptedFileDialogs::next() {
    if (answers.empty())
        return std::nullopt;
    const bool given = answers.front().has_value();
    const QString path = given ? *answers.front() : QString();
    answers.erase(answers.begin());
    return given ? std::optional<QString>(path) : std::nullopt;
}

std::optional<QString> ScriptedFileDialogs::saveFile(QWidget*, const QString& title,
                                                     const QString& suggestedName) {
    requests.push_back({true, title, suggestedName});
    return next();
}

std::optional<QString> ScriptedFileDialogs::openFile(QWidget*, const QString& title) {
    requests.push_back({false, title, {}});
    return next();
}

FileDialogs& fileDialogs() {
    return *installed();
}

void setFileDialogs(std::shared_ptr<FileDialogs> dialogs) {
    installed() = dialogs ? std::move(dialogs) : std::make_shared<PlatformFileDialogs>();
}

} // namespace qv::kit
