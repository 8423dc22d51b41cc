/*
 * Stores the bill import's remembered choices in QSettings: per title layout, the column mapping
 * with its sign flag and the chosen account and member, plus one ordered array of category rules.
 * Each call opens its own QSettings on the native user store, or on the given .ini file, and every
 * setter calls sync before the object is destroyed. Layout keys are built from billLayoutKey of
 * the titles, so the same titles in another file find the same saved values.
 */
#include "import/bill_settings.h"

#include <QSettings>
#include <memory>

namespace {

std::unique_ptr<QSettings> open(const QString& iniFile)
{
    if (iniFile.isEmpty())
        return std::make_unique<QSettings>(QStringLiteral("Quorvel"), QStringLiteral("Account"));
    return std::make_unique<QSettings>(iniFile, QSettings::IniFormat);
}

QString mappingKey(const QStringList& titles)
{
    // The three key prefixes keep the mapping, the sign flag and the target of one layout apart
    // under the same layout key.
    return QStringLiteral("BillImport/Mapping_") + billLayoutKey(titles);
}

QString flipKey(const QStringList& titles)
{
    return QStringLiteral("BillImport/FlipSign_") + billLayoutKey(titles);
}

QString targetKey(const QStringList& titles)
{
    return QStringLiteral("BillImport/Target_") + billLayoutKey(titles);
}

} // namespace

BillSettings::BillSettings(const QString& iniFile) : iniFile_(iniFile) {}

std::optional<BillMapping> BillSettings::mapping(const QStringList& titles) const
{
    const auto s = open(iniFile_);
    const QStringList stored = s->value(mappingKey(titles)).toStringList();
    // A mapping kept before the later roles: those stay unmapped.
    if (stored.size() != kBillRoleCount && stored.size() != kBillOldRoleCount)
        return std::nullopt;
    BillMapping m;
    for (int i = 0; i < int(stored.size()); ++i) {
        bool ok = false;
        const int c = stored[i].toInt(&ok);
        // Any entry that is not an integer, or that names a column the titles do not have,
        // discards the whole mapping; -1 is accepted alongside real column indices.
        if (!ok || c < -1 || c >= titles.size())
            return std::nullopt;
        // With the shorter old list, the roles after it keep the values BillMapping starts with.
        m.columns[size_t(i)] = c;
    }
    // Kept before the sign could be turned round: as the titles suggest.
    m.flipSign = s->value(flipKey(titles), creditCardLayout(titles)).toBool();
    return m;
}

void BillSettings::setMapping(const QStringList& titles, const BillMapping& mapping)
{
    QStringList stored;
    for (int c : mapping.columns)
        stored << QString::number(c);
    auto s = open(iniFile_);
    s->setValue(mappingKey(titles), stored);
    s->setValue(flipKey(titles), mapping.flipSign);
    s->sync();
}

std::optional<BillSettings::Target> BillSettings::target(const QStringList& titles) const
{
    const QStringList stored = open(iniFile_)->value(targetKey(titles)).toStringList();
    // Anything but exactly an account and a member counts as nothing stored.
    if (stored.size() != 2)
        return std::nullopt;
    return Target{stored[0], stored[1]};
}

void BillSettings::setTarget(const QStringList& titles, const Target& target)
{
    auto s = open(iniFile_);
    s->setValue(targetKey(titles), QStringList{target.account, target.member});
    s->sync();
}

std::vector<BillRule> BillSettings::rules() const
{
    auto s = open(iniFile_);
    std::vector<BillRule> rules;
    const int n = s->beginReadArray(QStringLiteral("BillImportRules"));
    for (int i = 0; i < n; ++i) {
        s->setArrayIndex(i);
        BillRule r{s->value(QStringLiteral("text")).toString(), s->value(QStringLiteral("category")).toString(),
                   s->value(QStringLiteral("kind")).toString(), s->value(QStringLiteral("field")).toString()};
        // Entries without text or category are dropped on reading, as the dialog drops them on
        // saving.
        if (!r.text.isEmpty() && !r.category.isEmpty())
            rules.push_back(r);
    }
    s->endArray();
    return rules;
}

void BillSettings::setRules(const std::vector<BillRule>& rules)
{
    auto s = open(iniFile_);
    // Removing the group first means a shorter list leaves no old entries behind past its new
    // size.
    s->remove(QStringLiteral("BillImportRules"));
    s->beginWriteArray(QStringLiteral("BillImportRules"), int(rules.size()));
    for (int i = 0; i < int(rules.size()); ++i) {
        s->setArrayIndex(i);
        s->setValue(QStringLiteral("text"), rules[size_t(i)].text);
        s->setValue(QStringLiteral("category"), rules[size_t(i)].category);
        s->setValue(QStringLiteral("kind"), rules[size_t(i)].kind);
        s->setValue(QStringLiteral("field"), rules[size_t(i)].field);
    }
    s->endArray();
    s->sync();
}
