/*
 * Holds the pop-up actions shared by the name-list and account windows: 启用 and 停用 through the
 * subclass's storeState, and the pinyin code and use count through NameCodeDialog. It also writes
 * the delete question. Each change that went through ends with relist, which lists again and shows
 * the same row by its key.
 */
#include "masterdata/master_list_window.h"

#include <QLineEdit>

MasterListWindow::MasterListWindow(AppContext& ctx, RecordWindowOptions descriptor, NameList list, QWidget* parent)
    : RecordWindow(ctx, std::move(descriptor), parent), list_(list)
{
}

// If the key is 0 or is no longer listed, the fallback row is clamped into range: row 7 with 5
// rows shows row 4. An empty list selects -1.
void MasterListWindow::relist(qint64 id, int fallbackRow)
{
    Ref();
    if (id > 0 && selectId(id))
        return;
    const int rows = model()->rowCount();
    selectRow(rows == 0 ? -1 : qBound(0, fallbackRow, rows - 1));
}

bool MasterListWindow::onListedRow() const
{
    return state() == State::Browse && model()->rowCount() > 0 && currentRow() >= 0;
}

// Unlike onListedRow, this checks that the name field is filled, not that a row is current.
bool MasterListWindow::onNamedRow() const
{
    return state() == State::Browse && !name_->text().isEmpty() && model()->rowCount() > 0;
}

void MasterListWindow::setStateOfCurrent(const QString& word)
{
    if (state() != State::Browse)
        return;
    const qint64 id = currentId();
    const int row = currentRow();
    // An empty list skips the store but still lists again. When guarded reports a failure, the
    // list is left as it is.
    if (model()->rowCount() > 0 && !guarded([&] { storeState(id, word); }))
        return;
    relist(id, row);
}

void MasterListWindow::N1Click()
{
    setStateOfCurrent(kStateOn);
}

void MasterListWindow::N2Click()
{
    setStateOfCurrent(kStateOff);
}

void MasterListWindow::P1Click()
{
    if (onListedRow())
        editCode(NameCodeDialog::Pinyin, QStringLiteral("拼音码"));
}

void MasterListWindow::editUseCount()
{
    if (onNamedRow())
        editCode(NameCodeDialog::UseCount, QStringLiteral("记账次数"));
}

void MasterListWindow::editCode(NameCodeDialog::Kind kind, const QString& column)
{
    const qint64 id = currentId();
    const int row = currentRow();
    if (editNameCode(ctx_, kind, {list_, id, name_->text(), model()->value(row, column).toString()}, this))
        relist(id, row);
}

// If the count fails, uses stays 0. Zero uses clears the question; for 3 uses the count sentence,
// with 3 in it, is put before kDeleteQuestion.
void MasterListWindow::askWithUses()
{
    const QString name = name_->text();
    qint64 uses = 0;
    guarded([&] { uses = ctx_.dm->bookingsNaming(list_, name); });
    options_.deleteQuestion = uses == 0 ? QString()
                                        : QStringLiteral("“%1”有 %2 条记账记录在用，删除后这些记录仍保留这个名称。\n")
                                                  .arg(name)
                                                  .arg(uses) +
                                              kDeleteQuestion;
}
