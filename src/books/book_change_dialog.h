#pragma once
// The dialogs that change the book in a way the open program cannot follow
// (its name, its password): after the change the program ends, so that the
// user opens the book again.

#include "books/book_service.h"

#include <QDialog>

#include <functional>

struct AppContext;
class QLineEdit;

class BookChangeDialog : public QDialog {
    Q_OBJECT
protected:
    BookChangeDialog(AppContext& ctx, LoginTokenStore& tokens, QWidget* parent);

    // Runs the change: a refusal is shown and `fieldOf` says which field gets the focus;
    // otherwise `done` is shown, the dialog closes and the program ends.
    void changeAndEnd(const std::function<std::optional<Refusal>()>& change,
                      const std::function<QLineEdit*(const Refusal&)>& fieldOf, const QString& done);

    AppContext& ctx_;
    BookService books_;
};
