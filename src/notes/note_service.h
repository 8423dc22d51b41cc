#pragma once
// Dated free-text notes of a book: a title and a text of any length, kept
// whole, with a short summary that the list shows and the search looks in.

#include "bookkeeping/entry_service.h"
#include "data/data_services.h"
#include "data/refusal.h"

#include <optional>

struct Note {
    qint64 id = 0;       // 0: a new note
    QString date;        // yyyy-mm-dd
    QString member;
    QString title;
    QString text;
};


// The text without line breaks and blanks, cut to its first 240 characters.
QString noteSummary(const QString& text);

// The query panel; an unset criterion does not filter.
struct NoteFilter {
    std::optional<std::pair<QDate, QDate>> dates;
    std::optional<QString> member;
    std::optional<QString> title;
    std::optional<QString> content;
};

enum class NoteOrder { Date, Member, Title, Content };

class NoteService {
public:
    explicit NoteService(TfrmDM& dm);

    std::optional<Note> note(qint64 id) const;
    // Stores a new note (its key goes to `newId`) or changes one.
    std::optional<Refusal> save(const Note& n, qint64* newId = nullptr);
    void remove(qint64 id);

    ListCondition condition(const NoteFilter& f) const;
    // The list: 账薄名称, 日期, 家庭成员, 标题, 内容 (the summary), Detail, ID.
    ListQuery listQuery(const ListCondition& c, NoteOrder order, bool descending) const;
    // The printed and exported rows: ID, BName, TDate, FName, Title, Detail.
    QString printSql(const ListCondition& c, NoteOrder order, bool descending) const;
    QVariantList params(const ListCondition& c) const;
    qint64 count(const ListCondition& c) const;

private:
    TfrmDM& dm_;
    Database& db_;
};
