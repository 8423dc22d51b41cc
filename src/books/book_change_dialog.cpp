/*
 * Shared step of the book-changing dialogs: a refused change leaves the dialog open with the named
 * field selected, while a successful one shows its message, closes the dialog and ends the
 * program.
 */
#include "books/book_change_dialog.h"

#include "ui/action_guard.h"
#include "ui/app_context.h"
#include "ui/message_service.h"

#include <QLineEdit>

BookChangeDialog::BookChangeDialog(AppContext& ctx, LoginTokenStore& tokens, QWidget* parent)
    : QDialog(parent ? parent : ctx.shellWidget()), ctx_(ctx), books_(*ctx.dm, tokens)
{
}

void BookChangeDialog::changeAndEnd(const std::function<std::optional<Refusal>()>& change,
                                    const std::function<QLineEdit*(const Refusal&)>& fieldOf, const QString& done)
{
    std::optional<Refusal> refusal;
    // When guardAction returns false nothing else happens here and the dialog stays open.
    if (!guardAction(*ctx_.messages, this, [&] { refusal = change(); }))
        return;
    if (refusal) {
        ctx_.messages->show(this, refusal->message);
        QLineEdit* field = fieldOf(*refusal);
        field->setFocus();
        field->selectAll();
        return;
    }
    ctx_.messages->show(this, done);
    accept();
    if (ctx_.shell)
        ctx_.shell->endProgram();
}
