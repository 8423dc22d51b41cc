#pragma once
// The maker's web address, printed at the foot of reports and exported sheets.

#include <QString>

inline QString makerWebAddress()
{
    return QStringLiteral("www.quorvel.com");
}
