#include "data/dialect.h"

#include "data/catalog.h"
#include "data/schema.h"

#include <QRegularExpression>
#include <QSqlError>

bool Dialect::isServerAddress(const QString& source)
{
    return source.startsWith(QLatin1String("postgresql://")) || source.startsWith(QLatin1String("postgres://"));
}

QString Dialect::driverName() const
{
    return server() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
}

namespace {

// The position just past the parenthesis that closes the one at `open`, or -1.
qsizetype closingParen(const QString& sql, qsizetype open)
{
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = open; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'(')
            ++depth;
        else if (!quoted && c == u')' && --depth == 0)
            return i + 1;
    }
    return -1;
}

QString exactSums(QString sql)
{
    static const QRegularExpression moneySum(QStringLiteral(R"(\bMONEYSUM\s*\()"), QRegularExpression::CaseInsensitiveOption);
    for (;;) {
        const QRegularExpressionMatch m = moneySum.match(sql);
        if (!m.hasMatch())
            return sql;
        const qsizetype open = m.capturedEnd() - 1;
        const qsizetype end = closingParen(sql, open);
        if (end < 0)
            return sql;
        const QString argument = sql.mid(open, end - open);
        sql.replace(m.capturedStart(), end - m.capturedStart(), QStringLiteral("coalesce(sum%1,0)").arg(argument));
    }
}

// A name as the server compares it: the case of ASCII letters ignored and
// nothing else, as a data file's NOCASE columns do (the database's own
// locale would fold every letter).
QString nameKey(const QString& operand)
{
    return QStringLiteral("lower(%1 COLLATE \"C\")").arg(operand);
}

// The word before `pos`, or the punctuation mark there.
QString tokenBefore(const QString& sql, qsizetype pos)
{
    qsizetype end = pos;
    while (end > 0 && sql.at(end - 1).isSpace())
        --end;
    qsizetype start = end;
    while (start > 0 && (sql.at(start - 1).isLetterOrNumber() || sql.at(start - 1) == u'_'))
        --start;
    if (start == end && end > 0)
        --start;
    return sql.mid(start, end - start).toUpper();
}

// Name comparisons ("AName=?", "a.BName<>b.BName", "FName IN ('', ?)") made
// by the one rule.  An assignment (UPDATE ... SET AName=?) stays as written.
QString compareNamesByRule(QString sql)
{
    static const QRegularExpression comparison(
        QStringLiteral(R"((?<![\w."])((?:\w+\.)?\w+)\s*(<>|!=|<=|>=|=|<|>)\s*(\?|'(?:[^']|'')*'|(?:\w+\.)?\w+\b(?!\s*[(.])))"));
    static const QRegularExpression inList(
        QStringLiteral(R"((?<![\w."])((?:\w+\.)?\w+)(\s+(?:NOT\s+)?IN\s*)\(((?:\s*(?:\?|'(?:[^']|'')*')\s*,?)+)\))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression listItem(QStringLiteral(R"(\?|'(?:[^']|'')*')"));
    QString out;
    qsizetype from = 0;
    for (auto it = comparison.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString before = tokenBefore(sql, m.capturedStart());
        if (!isNameColumn(m.captured(1)) || before == QLatin1String("SET") || before == QLatin1String(","))
            continue;
        out += sql.mid(from, m.capturedStart() - from);
        out += nameKey(m.captured(1)) + m.captured(2) + nameKey(m.captured(3));
        from = m.capturedEnd();
    }
    sql = out + sql.mid(from);
    out.clear();
    from = 0;
    for (auto it = inList.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!isNameColumn(m.captured(1)))
            continue;
        QString items;
        for (auto item = listItem.globalMatch(m.captured(3)); item.hasNext();)
            items += (items.isEmpty() ? QString() : QStringLiteral(", ")) + nameKey(item.next().captured(0));
        out += sql.mid(from, m.capturedStart() - from);
        out += nameKey(m.captured(1)) + m.captured(2) + u'(' + items + u')';
        from = m.capturedEnd();
    }
    return out + sql.mid(from);
}

// Rows ordered by a name come in the rule's order, so that names the rule
// takes for one stand together.  A DISTINCT or UNION result may be ordered
// only by its own columns: left as written.
QString orderNamesByRule(const QString& sql)
{
    static const QRegularExpression orderBy(QStringLiteral(R"(\bORDER\s+BY\s)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression setResult(QStringLiteral(R"(\b(DISTINCT|UNION)\b)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression clauseEnd(QStringLiteral(R"(^\s*(LIMIT|OFFSET|FOR)\b)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression item(QStringLiteral(R"(^(\s*)((?:\w+\.)?\w+)(\s*(?:(?:ASC|DESC)\b\s*)?(?:NULLS\s+(?:FIRST|LAST)\s*)?)$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (setResult.match(sql).hasMatch())
        return sql;
    QString out;
    qsizetype from = 0;
    for (auto it = orderBy.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The clause runs to the parenthesis that closes around it, a
        // LIMIT, or the end; its items are split at its own commas.
        QList<qsizetype> cuts{m.capturedEnd()};
        int depth = 0;
        bool quoted = false;
        qsizetype i = m.capturedEnd();
        for (; i < sql.size(); ++i) {
            const QChar c = sql.at(i);
            if (c == u'\'')
                quoted = !quoted;
            if (quoted)
                continue;
            if (c == u'(')
                ++depth;
            else if (c == u')' && --depth < 0)
                break;
            else if (c == u';' || (depth == 0 && clauseEnd.match(QStringView(sql).mid(i)).hasMatch() &&
                                   (sql.at(i - 1).isSpace())))
                break;
            else if (c == u',' && depth == 0)
                cuts << i + 1;
        }
        cuts << i + 1;
        out += sql.mid(from, m.capturedEnd() - from);
        for (qsizetype k = 0; k + 1 < cuts.size(); ++k) {
            const qsizetype start = cuts[k], end = std::min(cuts[k + 1] - 1, i);
            const QString piece = sql.mid(start, end - start);
            const QRegularExpressionMatch name = item.match(piece);
            if (name.hasMatch() && isNameColumn(name.captured(2)))
                out += name.captured(1) + nameKey(name.captured(2)) + name.captured(3);
            else
                out += piece;
            if (end < i)
                out += u',';
        }
        from = i;
    }
    return out + sql.mid(from);
}

} // namespace

QString Dialect::statement(const QString& sql) const
{
    if (!server())
        return sql;
    // A bound value compared in GBK order ("? COLLATE GBK") becomes its key too.
    static const QRegularExpression gbk(QStringLiteral(R"(([\w.]+|\?)\s+COLLATE\s+GBK\b)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression nocase(QStringLiteral(R"(\s+COLLATE\s+NOCASE\b)"), QRegularExpression::CaseInsensitiveOption);
    // "+column" keeps SQLite from an index; the server plans by its own costs.
    static const QRegularExpression unaryPlus(QStringLiteral(R"(\b(AND|OR|WHERE|ON|BY)\s+\+(?=[A-Za-z_]))"),
                                              QRegularExpression::CaseInsensitiveOption);
    // SQLite's LIKE ignores the case of ASCII letters only; so does the
    // server's ILIKE under the "C" collation (any other folds every letter).
    static const QRegularExpression columnLike(QStringLiteral(R"(([\w.]+)\s+(NOT\s+)?LIKE\b)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression like(QStringLiteral(R"(\bLIKE\b)"), QRegularExpression::CaseInsensitiveOption);
    QString out = exactSums(sql);
    out.replace(gbk, QStringLiteral("gbk_key(\\1)"));
    out.replace(nocase, QString());
    out.replace(columnLike, QStringLiteral("\\1 COLLATE \"C\" \\2ILIKE"));
    out.replace(like, QStringLiteral("ILIKE"));
    out.replace(unaryPlus, QStringLiteral("\\1 "));
    out = orderNamesByRule(compareNamesByRule(out));
    if (isInsert(out) && !out.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive)) {
        while (!out.isEmpty() && (out.back().isSpace() || out.back() == u';'))
            out.chop(1);
        out += QStringLiteral(" RETURNING ID");
    }
    return out;
}

QString Dialect::numberedParameters(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    bool quoted = false;
    int n = 0;
    for (const QChar c : sql) {
        if (c == u'\'')
            quoted = !quoted;
        if (c == u'?' && !quoted)
            out += u'$' + QString::number(++n);
        else
            out += c;
    }
    return out;
}

namespace {

QString leadingKeyword(const QString& sql)
{
    static const QRegularExpression word(QStringLiteral(R"(^\s*(\w+))"));
    return word.match(sql).captured(1).toUpper();
}

} // namespace

bool Dialect::statementWrites(const QString& sql)
{
    const QString first = leadingKeyword(sql);
    if (first == QLatin1String("SELECT") || first == QLatin1String("VALUES") || first == QLatin1String("SHOW") ||
        first == QLatin1String("EXPLAIN"))
        return false;
    if (first == QLatin1String("WITH")) {
        static const QRegularExpression change(QStringLiteral(R"(\b(INSERT|UPDATE|DELETE)\b)"), QRegularExpression::CaseInsensitiveOption);
        return change.match(sql).hasMatch();
    }
    return true;
}

bool Dialect::isInsert(const QString& sql)
{
    return leadingKeyword(sql) == QLatin1String("INSERT");
}

QString Dialect::sortPlanQuery(const QString& select) const
{
    return server() ? QString() : QStringLiteral("EXPLAIN QUERY PLAN ") + select;
}

bool Dialect::planStepSorts(const QString& step) { return step.contains(QLatin1String("TEMP B-TREE")); }

QString Dialect::beginSnapshot() const
{
    return server() ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY") : QStringLiteral("BEGIN");
}

QString Dialect::beginWrite() const
{
    return server() ? QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE") : QStringLiteral("BEGIN IMMEDIATE");
}

bool Dialect::isConflict(const QSqlError& error) const
{
    const QString state = error.nativeErrorCode();
    return server() && (state == QLatin1String("40001") || state == QLatin1String("40P01"));
}

QString Dialect::versionMark(int version)
{
    return QStringLiteral("Quorvel account schema %1").arg(version);
}

int Dialect::versionFromMark(const QString& mark)
{
    static const QRegularExpression re(QStringLiteral(R"(^Quorvel account schema (\d+)$)"));
    const QRegularExpressionMatch m = re.match(mark);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString Dialect::versionQuery() const
{
    return server() ? QStringLiteral("SELECT obj_description(current_schema()::regnamespace, 'pg_namespace')")
                    : QStringLiteral("PRAGMA user_version");
}

QString Dialect::tablesQuery() const
{
    return server() ? QStringLiteral("SELECT table_name FROM information_schema.tables"
                                     " WHERE table_schema=current_schema() AND table_type='BASE TABLE' ORDER BY table_name")
                    : QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
}

QString Dialect::columnsQuery() const
{
    return server() ? QStringLiteral("SELECT column_name FROM information_schema.columns"
                                     " WHERE table_schema=current_schema() AND table_name=lower(?) ORDER BY ordinal_position")
                    : QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid");
}

QString Dialect::notNullColumnsQuery() const
{
    return server() ? QStringLiteral("SELECT column_name FROM information_schema.columns"
                                     " WHERE table_schema=current_schema() AND table_name=lower(?) AND is_nullable='NO'")
                    : QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE \"notnull\"");
}

QString Dialect::indexesQuery() const
{
    return server() ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname=current_schema()"
                                     " AND indexname NOT LIKE '%_pkey' ORDER BY indexname")
                    : QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY name");
}

QString Dialect::schemaScript() const
{
    const QString schema = QString::fromUtf8(kSchemaSql);
    if (!server())
        return schema;
    static const QRegularExpression version(QStringLiteral(R"(PRAGMA user_version\s*=\s*(\d+);)"));
    static const QRegularExpression table(QStringLiteral(R"(^CREATE TABLE (\w+) \()"), QRegularExpression::MultilineOption);
    const int schemaVersion = version.match(schema).captured(1).toInt();
    QString out = schema;
    out.replace(version, QString());
    out = serverStatement(out);

    QString head = serverFunctions();
    QString tail = QStringLiteral("DO $v$ BEGIN EXECUTE format('COMMENT ON SCHEMA %I IS %L', current_schema(), '%1'); END $v$;\n")
                       .arg(versionMark(schemaVersion));
    // Keys go on from the rows the schema brings.
    for (auto it = table.globalMatch(schema); it.hasNext();)
        tail += QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'id'), coalesce(max(ID), 0) + 1, false) FROM %1;\n")
                    .arg(it.next().captured(1).toLower());
    return head + out + tail;
}

QString Dialect::serverStatement(QString sql)
{
    static const QRegularExpression key(QStringLiteral(R"(\bINTEGER PRIMARY KEY AUTOINCREMENT\b)"));
    static const QRegularExpression nocase(QStringLiteral(R"(\bTEXT COLLATE NOCASE\b)"));
    static const QRegularExpression integer(QStringLiteral(R"(\bINTEGER\b)"));
    static const QRegularExpression real(QStringLiteral(R"(\bREAL\b)"));
    sql.replace(key, QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"));
    // Names are kept as written and compared by the name rule (nameKey).
    sql.replace(nocase, QStringLiteral("TEXT COLLATE \"C\""));
    sql.replace(integer, QStringLiteral("BIGINT"));
    sql.replace(real, QStringLiteral("DOUBLE PRECISION"));
    return serverIndexes(sql);
}

QString Dialect::serverIndexes(const QString& sql)
{
    // An index over names holds their keys, which the rewritten comparisons
    // and orders look up, and the names themselves (INCLUDE), so that a read
    // wanting only the index's columns still needs no table row.
    static const QRegularExpression index(QStringLiteral(R"(^(\s*CREATE (?:UNIQUE )?INDEX \w+ ON \w+)\(([^)]*)\))"),
                                          QRegularExpression::MultilineOption);
    QString out;
    qsizetype from = 0;
    for (auto it = index.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QStringList columns, names;
        for (const QString& c : m.captured(2).split(u',')) {
            const QString column = c.trimmed();
            if (isNameColumn(column)) {
                columns << nameKey(column);
                names << column;
            } else {
                columns << column;
            }
        }
        out += sql.mid(from, m.capturedStart() - from) + m.captured(1) + u'(' + columns.join(QStringLiteral(", ")) + u')';
        if (!names.isEmpty())
            out += QStringLiteral(" INCLUDE (%1)").arg(names.join(QStringLiteral(", ")));
        from = m.capturedEnd();
    }
    return out + sql.mid(from);
}

QString Dialect::serverFunctions()
{
    // Names sort as their GBK bytes, a character GBK cannot hold counting as
    // "?" as on the file engine.  Catching the conversion error opens a
    // subtransaction, which a parallel worker cannot: the GBK functions run
    // only in the leading process (PARALLEL UNSAFE keeps their statements
    // out of parallel plans).
    return QStringLiteral(
        "CREATE OR REPLACE FUNCTION gbk_char(c text) RETURNS bytea LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL UNSAFE AS $f$\n"
        "BEGIN RETURN convert_to(c, 'GBK'); EXCEPTION WHEN untranslatable_character THEN RETURN '\\x3f'::bytea; END $f$;\n"
        "CREATE OR REPLACE FUNCTION gbk_key(t text) RETURNS bytea LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL UNSAFE AS $f$\n"
        "BEGIN RETURN convert_to(t, 'GBK');\n"
        "EXCEPTION WHEN untranslatable_character THEN\n"
        "  RETURN (SELECT string_agg(gbk_char(c), ''::bytea ORDER BY i) FROM regexp_split_to_table(t, '') WITH ORDINALITY AS s(c, i));\n"
        "END $f$;\n"
        // The kind of a value as SQLite names it (the book check looks for amounts that are no integers).
        "CREATE OR REPLACE FUNCTION typeof(x anyelement) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $f$\n"
        "SELECT CASE WHEN x IS NULL THEN 'null'\n"
        "  WHEN pg_typeof(x) IN ('bigint'::regtype, 'integer'::regtype, 'smallint'::regtype) THEN 'integer'\n"
        "  WHEN pg_typeof(x) IN ('double precision'::regtype, 'real'::regtype, 'numeric'::regtype) THEN 'real'\n"
        "  WHEN pg_typeof(x) = 'bytea'::regtype THEN 'blob' ELSE 'text' END $f$;\n");
}

QString Dialect::serverOutdatedQuery()
{
    return QStringLiteral("SELECT 1 FROM pg_proc WHERE pronamespace = current_schema()::regnamespace"
                          " AND proname IN ('gbk_key', 'gbk_char') AND proparallel <> 'u'");
}

QString Dialect::caseFoldingNameColumnsQuery()
{
    return QStringLiteral("SELECT table_name, column_name FROM information_schema.columns"
                          " WHERE table_schema = current_schema() AND udt_name = 'citext' ORDER BY table_name, ordinal_position");
}

QStringList Dialect::nameColumnsByRule(const QList<std::pair<QString, QString>>& caseFoldingColumns)
{
    // The indexes go first (they are made anew over the names' keys, as
    // missing ones); the type change then rewrites no table.
    static const QRegularExpression index(QStringLiteral(R"(^\s*CREATE (?:UNIQUE )?INDEX (\w+) ON)"), QRegularExpression::MultilineOption);
    QStringList out;
    for (auto it = index.globalMatch(QString::fromUtf8(kSchemaSql)); it.hasNext();)
        out << QStringLiteral("DROP INDEX IF EXISTS %1").arg(it.next().captured(1));
    // The names come from the server's catalog: quoted as identifiers.
    auto identifier = [](QString name) { return u'"' + name.replace(u'"', QStringLiteral("\"\"")) + u'"'; };
    for (const auto& [table, column] : caseFoldingColumns)
        out << QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE text COLLATE \"C\"").arg(identifier(table), identifier(column));
    return out;
}

QString Dialect::keyCounterQuery(const QString& table) const
{
    return server() ? QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END FROM %1_id_seq")
                          .arg(table.toLower())
                    : QStringLiteral("SELECT coalesce((SELECT seq FROM sqlite_sequence WHERE name='%1'), 0)").arg(table);
}

QStringList Dialect::keyCounterStatements(const QString& table) const
{
    if (server())
        return {QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'id'), CAST(? AS bigint) + 1, false)").arg(table.toLower())};
    return {QStringLiteral("DELETE FROM sqlite_sequence WHERE name='%1'").arg(table),
            // A table that never gave a key has no counter row.
            QStringLiteral("INSERT INTO sqlite_sequence(name, seq) SELECT '%1', v FROM (SELECT ? AS v) WHERE v > 0").arg(table)};
}
