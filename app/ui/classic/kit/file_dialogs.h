#pragma once
// The platform's file-open and file-save dialogs, behind one replaceable facility: the application
// uses Qt's dialogs, tests install scripted answers.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace qv::kit {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen path, or none when the user cancelled.
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& title,
                                            const QString& suggestedName) = 0;
    // One file of any kind.
    virtual std::optional<QString> openFile(QWidget* parent, const QString& title) = 0;
};

// Qt's dialogs.
class PlatformFileDialogs : public FileDialogs {
public:
    std::optional<QString> saveFile(QWidget* parent, const QString& title,
                                    const QString& suggestedName) override;
    std::optional<QString> openFile(QWidget* parent, const QString& title) override;
};

// Answers from a script, in order; an empty script answers "cancelled". Remembers what was asked.
class ScriptedFileDialogs : public FileDialogs {
public:
    struct Request {
        bool save;
        QString title;
        QString suggestedName;
    };
    std::vector<std::optional<QString>> answers;
    std::vector<Request> requests;

    std::optional<QString> saveFile(QWidget* parent, const QString& title,
                                    const QString& suggestedName) override;
    std::optional<QString> openFile(QWidget* parent, const QString& title) override;

private:
    std::optional<QString> next();
};

// The installed facility; Qt's dialogs until another is installed.
FileDialogs& fileDialogs();
// Installs a facility (none puts Qt's dialogs back).
void setFileDialogs(std::shared_ptr<FileDialogs> dialogs);

} // namespace qv::kit
