// account-tool pinyin TEXT... : the initials stored for each name, one line each.

#include "command.h"

#include "data/pinyin.h"

namespace {

int runPinyin(const QStringList& args);

const ToolCommand kPinyin{"pinyin", "pinyin TEXT...", runPinyin};
const ToolCommandRegistrar registrar(kPinyin);

int runPinyin(const QStringList& args)
{
    if (args.isEmpty())
        return toolUsageError(kPinyin);
    for (const QString& text : args)
        toolOut() << PinyinInitials(text) << '\n';
    return ToolOk;
}

} // namespace
