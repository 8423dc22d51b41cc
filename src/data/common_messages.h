#pragma once
// Messages that several services give, written once.  Functions rather than
// globals, so that they can be read while globals are still being made.

#include <QString>

inline QString pickMemberMessage() { return QStringLiteral("请选择 家庭成员！"); }
inline QString openBookNotDeletedMessage() { return QStringLiteral("不能删除当前打开账簿！"); }
