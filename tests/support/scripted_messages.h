#pragma once
// The message service of window tests: records every box, answers questions
// and pickers from queues, never blocks.

#include "ui/message_service.h"

#include <functional>

#include <QList>
#include <QStringList>

class ScriptedMessageService : public MessageService {
public:
    enum class Kind { Message, Question, OpenFile, PickFolder, SaveFile };

    struct Shown {
        Kind kind;
        QString caption;   // as passed: empty means the program's title
        QString text;      // message or question text, picker title
        Icon icon;
        bool defaultYes;   // questions only
        QString filter;    // open-file and save-file only
        QString proposed;  // save-file: the folder and name it starts at; open-file: the folder
    };

    QList<Shown> shown;

    // Queued answers, taken first in first out.  A question with none left
    // takes its default button; a picker with none left is cancelled.
    void answer(bool yes) { answers_ << yes; }
    void answerFile(const QString& path) { files_ << path; }
    void answerFolder(const QString& path) { folders_ << path; }
    void answerSave(const QString& path) { saves_ << path; }
    int pendingAnswers() const { return int(answers_.size() + files_.size() + folders_.size() + saves_.size()); }
    // Runs `meanwhile` while the next question is open, before it is
    // answered: what happens while a user reads a question.
    void whileNextQuestionOpen(std::function<void()> meanwhile) { meanwhile_ = std::move(meanwhile); }

    QStringList texts() const;
    Shown last() const { return shown.isEmpty() ? Shown{} : shown.last(); }
    void clear();

    void message(QWidget* parent, const QString& caption, const QString& text, Icon icon) override;
    bool question(QWidget* parent, const QString& caption, const QString& text, bool defaultYes = true) override;
    QString openFile(QWidget* parent, const QString& title, const QString& filter, const QString& folder = {}) override;
    QString pickFolder(QWidget* parent, const QString& title, const QString& folder = {}) override;
    QString saveFile(QWidget* parent, const QString& title, const QString& filter, const QString& proposed) override;

private:
    QList<bool> answers_;
    std::function<void()> meanwhile_;
    QStringList files_, folders_, saves_;
};
