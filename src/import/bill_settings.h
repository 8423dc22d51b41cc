#pragma once
// What the bill import remembers for the user between runs: the last mapping
// of each layout of titles (with the sign of its amounts) with the account and
// member chosen for it, and
// the category rules.  Kept in the user's
// settings (not in the data file): they describe the user's bills, not a book.

#include "import/bill_import_service.h"

#include <optional>
#include <vector>

class BillSettings {
public:
    // The user's settings; an .ini file instead when given (tests).
    explicit BillSettings(const QString& iniFile = QString());

    std::optional<BillMapping> mapping(const QStringList& titles) const;
    void setMapping(const QStringList& titles, const BillMapping& mapping);

    // The account and family member last chosen for a layout.
    struct Target {
        QString account, member;
    };
    std::optional<Target> target(const QStringList& titles) const;
    void setTarget(const QStringList& titles, const Target& target);

    std::vector<BillRule> rules() const;
    void setRules(const std::vector<BillRule>& rules);

private:
    QString iniFile_;
};
