#pragma once

#include <QDate>
#include <QString>

// The date in the Chinese lunar calendar, e.g. "农历二零二四年一月初一" or
// "农历二零二零年四月(闰)初一". Covers 1990-01-27 to 2051-02-10 (lunar years
// 1990 to 2050); any other date, and an invalid one, gives "输入越界".
QString LunarDateText(const QDate& date);
