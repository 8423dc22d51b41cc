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
    return QStringLiteral("BillImport/Mapping_") + billLayoutKey(titles);
}

} // namespace

BillSettings::BillSettings(const QString& iniFile) : iniFile_(iniFile) {}

std::optional<BillMapping> BillSettings::mapping(const QStringList& titles) const
{
    const QStringList stored = open(iniFile_)->value(mappingKey(titles)).toStringList();
    if (stored.size() != kBillRoleCount)
        return std::nullopt;
    BillMapping m;
    for (int i = 0; i < kBillRoleCount; ++i) {
        bool ok = false;
        const int c = stored[i].toInt(&ok);
        if (!ok || c < -1 || c >= titles.size())
            return std::nullopt;
        m.columns[size_t(i)] = c;
    }
    return m;
}

void BillSettings::setMapping(const QStringList& titles, const BillMapping& mapping)
{
    QStringList stored;
    for (int c : mapping.columns)
        stored << QString::number(c);
    auto s = open(iniFile_);
    s->setValue(mappingKey(titles), stored);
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
                   s->value(QStringLiteral("kind")).toString()};
        if (!r.text.isEmpty() && !r.category.isEmpty())
            rules.push_back(r);
    }
    s->endArray();
    return rules;
}

void BillSettings::setRules(const std::vector<BillRule>& rules)
{
    auto s = open(iniFile_);
    s->remove(QStringLiteral("BillImportRules"));
    s->beginWriteArray(QStringLiteral("BillImportRules"), int(rules.size()));
    for (int i = 0; i < int(rules.size()); ++i) {
        s->setArrayIndex(i);
        s->setValue(QStringLiteral("text"), rules[size_t(i)].text);
        s->setValue(QStringLiteral("category"), rules[size_t(i)].category);
        s->setValue(QStringLiteral("kind"), rules[size_t(i)].kind);
    }
    s->endArray();
    s->sync();
}
