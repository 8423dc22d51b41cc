#pragma once
// The book's name lists kept by their list windows: income, expense and
// investment categories, contacts and family members.  One service, one
// descriptor per kind: table, captions and messages; the places a rename
// reaches come from the data catalog.  Every change is one transaction.

#include "data/data_services.h"

#include <optional>
#include <vector>

enum class NameKind { Income, Expense, Investment, Contact, Family };

struct NameKindInfo {
    NameList list;              // table and name column
    const char* windowClass;    // "TfrmIn_Manage"
    QString caption;            // "收入类别"
    QString nameTitle;          // "收入类别" (column title; label adds "：")
    QString detailGroup;        // "收入类别信息"
    QString emptyMessage;       // "收入类别不能为空！请重新录入！"
    QString duplicateMessage;   // "收入类别添加重复！"
    bool hasMonthLimit = false; // expense categories: "月上限"
    bool hasState = true;       // family members have no state, count or enable/disable
    bool isPerson = false;      // family members: relation and birthday, and their journal from the list
    bool titleSort = false;     // a click on a column title sorts the list
    QString editCaption = {};   // the edit button's caption; empty: the window's own
};
const NameKindInfo& nameKindInfo(NameKind kind);

// One row as the list window edits it.
struct NameRow {
    qint64 id = 0;
    QString name;
    QString remark;
    Money monthLimit;      // expense categories
    QString relation;      // family members: 关系
    QString birthday;      // family members: yyyy-mm-dd or ""
};


class NameListService {
public:
    NameListService(TfrmDM& dm, NameKind kind);
    const NameKindInfo& info() const { return info_; }

    // The list statement of the window, with its column titles, in the
    // book's list order (family members unordered).
    ListQuery listQuery() const;

    // The name is trimmed before the checks.
    std::optional<Refusal> add(const NameRow& row);
    // Saves an edited row; a changed name is refused when the book has it
    // already, and otherwise rewritten everywhere the book refers to it.
    std::optional<Refusal> update(const QString& oldName, const NameRow& row);
    // Deletes the name and the budgets set for it (records keep the name).
    void remove(qint64 id);
    // How many budget rows the book keeps for the name (the delete question says so).
    qint64 budgetCount(const QString& name) const;
    void setState(qint64 id, const QString& state);

private:
    // Empty or longer than a name field holds.
    std::optional<Refusal> checkName(const QString& name) const;

    TfrmDM& dm_;
    Database& db_;
    const NameKindInfo& info_;
};

// The two small editors every name list shares: the pinyin code and the use count.
std::optional<Refusal> setPinyinCode(TfrmDM& dm, NameList list, qint64 id, const QString& code);
std::optional<Refusal> setUseCount(TfrmDM& dm, NameList list, qint64 id, const QString& countText);
