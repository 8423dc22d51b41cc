#pragma once
// The plan reminder sound is the file Music/1.mp3 of the program folder.

#include <QString>

// Copies `source` over the reminder sound `target`, making its folder when
// missing.  The old sound stays whole until the copy is complete.  False
// when the copy failed.
bool replaceReminderSound(const QString& source, const QString& target);

// The reminder sound of a program folder: <folder>/Music/1.mp3.
QString reminderSoundPath(const QString& programFolder);
