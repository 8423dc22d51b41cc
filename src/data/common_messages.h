#pragma once
// Messages that several services give, written once.

#include <QString>

inline const QString kPickMemberMessage = QStringLiteral("请选择 家庭成员！");
inline const QString kOpenBookNotDeleted = QStringLiteral("不能删除当前打开账簿！");
