/*
 * Shows the book list on the shared record-window base, with entry and edit turned off, so a book
 * can only be deleted through the base's delete path or renamed from the pop-up menu. Deletion
 * goes through canDelete, which turns down an empty list and the open book, and then
 * deleteCurrent, which asks BookService::remove and reloads the list. Renaming opens TfrmB_M,
 * which gives the typed name to BookService::rename through changeAndEnd.
 */
#include "books/book_manage_window.h"

#include "data/common_messages.h"
#include "data/program_state.h"
#include "data/text_limits.h"
#include "ui/form_fields.h"
#include "ui/byte_limit.h"
#include "ui/dialog_buttons.h"
#include "ui/message_service.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace {

RecordWindowOptions bookListSpec()
{
    RecordWindowOptions options;
    options.objectName = QStringLiteral("TfrmB_Manage");
    options.caption = QStringLiteral("账簿管理");
    options.hasEntry = false;
    options.hasEdit = false;
    options.deleteQuestion = QStringLiteral("确认要删除吗？该删除将将删除该账簿所有记账数据！");
    return options;
}

const QString kNameColumn = QStringLiteral("账簿名称");

} // namespace

TfrmB_Manage::TfrmB_Manage(AppContext& ctx, LoginTokenStore& tokens, QWidget* parent)
    : RecordWindow(ctx, bookListSpec(), parent), tokens_(tokens), books_(*ctx.dm, tokens)
{
    addPopupItem("N1", QStringLiteral("修改 &M"), &TfrmB_Manage::N1Click);
    grid()->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid()->horizontalHeader()->setStretchLastSection(true);
    // The list is loaded before the column widths below are set, because those widths find their
    // columns by caption in the model.
    Ref();
    grid()->setColumnWidth(model()->columnOf(kNameColumn), 220);
    grid()->setColumnWidth(model()->columnOf(QStringLiteral("创建日期")), 140);
    setState(State::Browse);
}

QString TfrmB_Manage::currentBook() const
{
    const int row = currentRow();
    return row < 0 ? QString() : model()->value(row, kNameColumn).toString();
}

bool TfrmB_Manage::canDelete()
{
    const QString book = currentBook();
    if (book.isEmpty())
        return false;
    // The comparison ignores case, as BookService::remove does, so the open book is turned away
    // here before deleteCurrent is reached.
    if (book.compare(ctx_.state->CurrentBookName, Qt::CaseInsensitive) == 0) {
        messages().show(this, openBookNotDeletedMessage());
        return false;
    }
    return true;
}

void TfrmB_Manage::deleteCurrent()
{
    // The row is taken before removal so the selection can stay in place. After the reload, qMin
    // moves it up when the last row went: deleting row 4 of rows 0 to 4 leaves 4 rows and selects
    // row 3.
    const int row = currentRow();
    if (const auto refusal = books_.remove(currentBook())) {
        messages().show(this, refusal->message);
        return;
    }
    Ref();
    selectRow(qMin(row, model()->rowCount() - 1));
}

void TfrmB_Manage::N1Click()
{
    const QString book = currentBook();
    if (book.isEmpty())
        return;
    TfrmB_M dialog(ctx_, tokens_, book, this);
    dialog.exec();
}

TfrmB_M::TfrmB_M(AppContext& ctx, LoginTokenStore& tokens, const QString& book, QWidget* parent)
    : BookChangeDialog(ctx, tokens, parent), book_(book)
{
    setObjectName(QStringLiteral("TfrmB_M"));
    setWindowTitle(book + QStringLiteral(" 修改"));

    auto* group = new QGroupBox(QStringLiteral("账簿名称"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    name_ = new QLineEdit(book, group);
    name_->setObjectName(QStringLiteral("EdtName"));
    limitBytes(name_, kNameBytes);
    auto* row = new QHBoxLayout(group);
    auto* label = new QLabel(QStringLiteral("账簿名称："), group);
    linkLabel(label, name_);
    row->addWidget(label);
    row->addWidget(name_, 1);

    const DialogButtons buttons = addDialogButtons(this, {QStringLiteral("修改"), "ButSave", "ButExit"}, [this] { ButSaveClick(); });
    layOutGroupDialog(this, group, buttons.row);
    setFixedSize(sizeHint().expandedTo(QSize(340, 140)));
    name_->setFocus();
    name_->selectAll();
}

void TfrmB_M::ButSaveClick()
{
    // The second lambda picks the field to point at for a refusal. It always returns name_, since
    // every refusal rename gives concerns the name.
    changeAndEnd([this] { return books_.rename(book_, name_->text()); }, [this](const Refusal&) { return name_; },
                 QStringLiteral("账簿名称 修改成功，请重新打开 Quorvel ！"));
}
