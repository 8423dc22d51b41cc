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
        row = id != 0 ? model->rowOf(id) : std::min(this->row, model->rowCount() - 1);
        // Made current without scrolling to it: the view stays where the user left it.
        if (row >= 0)
            grid->selectionModel()->setCurrentIndex(model->index(row, column),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The record is gone: none takes its place, so that nothing the user does
    // next lands on a neighbour they did not choose.
    if (row < 0)
        grid->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    grid->verticalScrollBar()->setValue(scroll);
    return row;
}
