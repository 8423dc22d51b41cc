#include "ui/shared_book.h"

#include "ui/query_table_model.h"

#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>

ListPlace ListPlace::of(const QTableView* grid, const QueryTableModel* model)
{
    ListPlace place;
    const QModelIndex at = grid->currentIndex();
    if (at.isValid()) {
        place.row = at.row();
        place.column = at.column();
        place.id = model->id(at.row());
    }
    place.scroll = grid->verticalScrollBar()->value();
    return place;
}

int ListPlace::restore(QTableView* grid, const QueryTableModel* model) const
{
    int row = -1;
    if (this->row >= 0 && model->rowCount() > 0) {
        row = id != 0 ? model->rowOf(id) : -1;
        if (row < 0)
            row = std::min(this->row, model->rowCount() - 1);
        // Made current without scrolling to it: the view stays where the user left it.
        grid->selectionModel()->setCurrentIndex(model->index(row, column),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    grid->verticalScrollBar()->setValue(scroll);
    return row;
}
