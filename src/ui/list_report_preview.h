#pragma once
// The print preview of a list report.  Only the pages in sight are painted
// (each from its own rows, read when it is shown), so a list of any length
// previews in the memory of a few pages.  Pages scroll one under the other;
// the tool bar and the keys print (Ctrl+P), go to a page (PgUp, PgDn, Home,
// End, the page box) and zoom (Ctrl++, Ctrl+-, fit width, whole page).
// Printing goes page by page with a progress dialog that can cancel.

#include "ui/list_report.h"

#include <QDateTime>
#include <QDialog>
#include <memory>

class QLabel;
class QPrinter;
class QSpinBox;
class ReportPageView;

class ListReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ListReportPreview(const ListReportDocument& doc, QWidget* parent = nullptr);
    ~ListReportPreview() override;

    // The printer the pages are laid out for and printed on.
    QPrinter* printer() const { return printer_.get(); }
    int pageCount() const;
    // 1-based, the page at the top of the view.
    int currentPage() const;
    void setCurrentPage(int page);
    // Pixels of the screen per pixel of a 96-per-inch page.
    double zoom() const;
    void setZoom(double zoom);
    void fitWidth();
    void fitPage();
    // Page images painted since the preview opened (the view keeps only a few).
    int pagesPainted() const;

public slots:
    // Asks for the printer (the print dialog), then prints.
    void printWithDialog();
    // Prints every page on printer() as it is set, page by page with a
    // progress dialog that can cancel; false when cancelled or not printed.
    // A cancelled print to a file leaves no file.
    bool print();

signals:
    void currentPageChanged(int page);

private:
    void showPage(int page);

    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<ListReportPages> pages_;
    QDateTime shownAt_;
    ReportPageView* view_ = nullptr;
    QSpinBox* page_ = nullptr;
    QLabel* of_ = nullptr;
};
