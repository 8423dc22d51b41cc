/*
 * Cuts single statements out of the compiled-in schema text with regular expressions, so that one
 * missing table or the schema's indexes can be created without running the whole schema.
 */
#include "data/schema.h"

#include <QRegularExpression>

QString schemaTableStatement(const QString& table)
{
    // The pattern is anchored at a line start, must read exactly "CREATE TABLE name (", and runs
    // to the first ";". Without a match, captured(0) is empty.
    const QRegularExpression create(QStringLiteral(R"(^CREATE TABLE %1 \([^;]*\);)").arg(QRegularExpression::escape(table)),
                                    QRegularExpression::MultilineOption);
    return create.match(QString::fromUtf8(kSchemaSql)).captured(0);
}

QList<std::pair<QString, QString>> schemaIndexStatements()
{
    // The statement ends before its ";". Group 1 is the index name.
    static const QRegularExpression createIndex(QStringLiteral(R"(^\s*CREATE (?:UNIQUE )?INDEX (\w+) ON [^;]+)"),
                                                QRegularExpression::MultilineOption);
    QList<std::pair<QString, QString>> out;
    for (auto it = createIndex.globalMatch(QString::fromUtf8(kSchemaSql)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.append({m.captured(1), m.captured(0)});
    }
    return out;
}
