#pragma once
// Messages that several places give, written once.  Functions rather than
// globals, so that they can be read while globals are still being made.

#include <QDir>
#include <QString>

inline QString pickMemberMessage() { return QStringLiteral("请选择 家庭成员！"); }
inline QString pickAccountMessage() { return QStringLiteral("请选择 账户名称！"); }
inline QString pickDateMessage() { return QStringLiteral("请选择 日期！"); }
inline QString amountEmptyMessage() { return QStringLiteral("金额不能为空！请重新录入！"); }
inline QString openBookNotDeletedMessage() { return QStringLiteral("不能删除当前打开账簿！"); }
inline QString wrongPasswordMessage() { return QStringLiteral("密码错误，请重新录入！"); }
inline QString balanceOutOfRangeMessage(const QString& account)
{
    return QStringLiteral("账户“%1”的余额将超出可记录的范围，操作未完成！").arg(account);
}

// Imports.
inline QString nothingImportedMessage() { return QStringLiteral("没有导入任何数据。"); }
inline QString importCancelledMessage() { return QStringLiteral("导入已取消，") + nothingImportedMessage(); }
// A cell that cannot be read: the column's title and the cell as quoted.
inline QString cellNotAmountMessage(const QString& title, const QString& quoted)
{
    return QStringLiteral("“%1”列的 %2 不是有效的金额！").arg(title, quoted);
}
inline QString cellNotDateMessage(const QString& title, const QString& quoted)
{
    return QStringLiteral("“%1”列的 %2 不是有效的日期！").arg(title, quoted);
}

// Files and folders, named as the system shows paths.
inline QString cannotWriteFileMessage(const QString& path)
{
    return QStringLiteral("无法写入文件：%1").arg(QDir::toNativeSeparators(path));
}
inline QString cannotCreateFolderMessage(const QString& path)
{
    return QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(path));
}
inline QString certificateUnreadableMessage(const QString& path)
{
    return QStringLiteral("无法读取证书 %1！").arg(QDir::toNativeSeparators(path));
}

// The data file and the book's database.
inline QString databaseNotOpenMessage() { return QStringLiteral("数据库未打开"); }
inline QString serverUnreachableMessage() { return QStringLiteral("无法连接服务器账簿，请确认服务器已开启后再试。"); }
inline QString actionUndoneMessage() { return QStringLiteral("操作未完成，已撤销全部修改"); }
inline QString backupFailedMessage(const QString& detail) { return QStringLiteral("备份失败：%1").arg(detail); }
inline QString cannotCreateDatabaseMessage(const QString& detail) { return QStringLiteral("无法创建数据库：%1").arg(detail); }
inline QString dataFileMissingMessage(const QString& path)
{
    return QStringLiteral("数据库文件不存在：%1").arg(QDir::toNativeSeparators(path));
}
inline QString folderMissingMessage(const QString& path)
{
    return QStringLiteral("文件夹不存在：%1").arg(QDir::toNativeSeparators(path));
}
// The version of a server database and of a data file.
inline QString databaseVersionMismatchMessage(int version, int programVersion)
{
    return QStringLiteral("数据库的版本（%1）与本程序（%2）不符").arg(version).arg(programVersion);
}
inline QString dataFileDamagedMessage(const QString& detail) { return QStringLiteral("数据文件已损坏：%1").arg(detail); }
inline QString fileVersionMismatchMessage(int version, int programVersion)
{
    return QStringLiteral("数据库文件的版本（%1）与本程序（%2）不符").arg(version).arg(programVersion);
}
// What a comparison with the schema finds.
inline QString missingTableMessage(const QString& table) { return QStringLiteral("缺少数据表 %1").arg(table); }
inline QString missingColumnMessage(const QString& table, const QString& column)
{
    return QStringLiteral("数据表 %1 缺少列 %2").arg(table, column);
}
inline QString extraColumnMessage(const QString& table, const QString& column)
{
    return QStringLiteral("数据表 %1 多出列 %2").arg(table, column);
}
