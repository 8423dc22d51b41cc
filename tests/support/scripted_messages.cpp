/*
 * Answers the message service from queues filled by the test and records each call in shown.
 * Message boxes only record. Questions and the pickers take the first queued answer of their kind,
 * or fall back to the default button or to cancel. clear() resets both the record and every queue.
 */
#include "support/scripted_messages.h"

#include <utility>

QStringList ScriptedMessageService::texts() const
{
    QStringList out;
    for (const Shown& s : shown)
        out << s.text;
    return out;
}

void ScriptedMessageService::clear()
{
    shown.clear();
    answers_.clear();
    files_.clear();
    folders_.clear();
    saves_.clear();
    meanwhile_ = {};
}

void ScriptedMessageService::message(QWidget*, const QString& caption, const QString& text, Icon icon)
{
    shown.append({Kind::Message, caption, text, icon, false, {}});
}

bool ScriptedMessageService::question(QWidget*, const QString& caption, const QString& text, bool defaultYes)
{
    shown.append({Kind::Question, caption, text, Icon::Question, defaultYes, {}});
    // Exchanging empties the slot before the callback runs. The callback therefore runs once, and
    // any answer it queues is taken by this same question.
    if (auto meanwhile = std::exchange(meanwhile_, {}))
        meanwhile();
    return answers_.isEmpty() ? defaultYes : answers_.takeFirst();
}

QString ScriptedMessageService::openFile(QWidget*, const QString& title, const QString& filter, const QString& folder)
{
    // The folder passed in is stored in the proposed field.
    shown.append({Kind::OpenFile, {}, title, Icon::None, false, filter, folder});
    return files_.isEmpty() ? QString() : files_.takeFirst();
}

QString ScriptedMessageService::pickFolder(QWidget*, const QString& title, const QString&)
{
    shown.append({Kind::PickFolder, {}, title, Icon::None, false, {}});
    return folders_.isEmpty() ? QString() : folders_.takeFirst();
}

QString ScriptedMessageService::saveFile(QWidget*, const QString& title, const QString& filter, const QString& proposed)
{
    shown.append({Kind::SaveFile, {}, title, Icon::None, false, filter, proposed});
    return saves_.isEmpty() ? QString() : saves_.takeFirst();
}
