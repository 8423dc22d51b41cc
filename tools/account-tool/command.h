#pragma once
// account-tool sub-commands register themselves here, one file per command,
// so that adding a command never touches the dispatcher.

#include <QStringList>
#include <QTextStream>
#include <memory>
#include <vector>

class SingleInstance;

struct ToolCommand {
    const char* name;
    const char* usage;                        // e.g. "init PATH"
    int (*run)(const QStringList& args);      // args exclude the command name
};

std::vector<ToolCommand>& toolCommands();

struct ToolCommandRegistrar {
    explicit ToolCommandRegistrar(ToolCommand c) { toolCommands().push_back(c); }
};

// Exit codes shared by every command.
enum ToolExit { ToolOk = 0, ToolFailed = 1, ToolUsage = 2 };

QTextStream& toolOut();   // UTF-8 stdout
QTextStream& toolErr();   // UTF-8 stderr

// Prints "usage: account-tool <usage>" on stderr and returns ToolUsage.
int toolUsageError(const ToolCommand& c);

// A command that writes to a data file holds the lock the program holds
// beside it (in `holder`) for as long as it runs.  False, with the program's
// message on stderr, when a program has the file open.
bool lockDataFile(const QString& dataFile, const ToolCommand& c, std::unique_ptr<SingleInstance>& holder);
