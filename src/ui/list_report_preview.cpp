/*
 * A print preview dialog that lays a report out on its own high-resolution printer's paper and
 * shows the pages one under the other in a scrolling view. The toolbar, the page box and the keys
 * all reach the view through showPage, setZoom and the fit calls. The view reports its current
 * page back through currentChanged, which the dialog passes on without echoing it into the page
 * box. The view only borrows the laid-out pages, so it is detached before they are replaced or
 * destroyed. Printing goes through the print dialog: the pages are laid out again when the paper
 * changed, then painted with a cancellable progress dialog.
 */
#include "ui/list_report_preview.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// The gap also sets the stride, since each page takes its height plus one gap.
constexpr int kGap = 12;              // grey between the pages and around them, in pixels
// When full, the image shown longest ago is dropped first.
constexpr int kKeptImages = 6;        // page images kept for repainting
// At 0.1 a page is painted at 10 dots per inch, and at 4 at 384.
constexpr double kMinZoom = 0.1, kMaxZoom = 4;

} // namespace

// The pages one under the other; only those in sight are painted, each into
// an image of the screen's resolution, and a few images are kept.
class ReportPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The pages are borrowed and may be null. printedAt is kept so that every page image shows the
    // same time.
    ReportPageView(const ListReportPages* pages, const QDateTime& printedAt, QWidget* parent)
        : QAbstractScrollArea(parent), pages_(pages), printedAt_(printedAt)
    {
        setObjectName(QStringLiteral("PageView"));
        // Strong focus lets the view take PageUp, PageDown, Home and End itself.
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setBackgroundRole(QPalette::Dark);
        viewport()->setAutoFillBackground(true);
        verticalScrollBar()->setSingleStep(20);
        horizontalScrollBar()->setSingleStep(20);
    }

    // Cached images belong to the old layout and are dropped. Passing null here before the old
    // pages are destroyed keeps painting from reaching them.
    void setPages(const ListReportPages* pages)
    {
        pages_ = pages;
        images_.clear();
        current_ = 0;
        updateBars();
        viewport()->update();
    }

    int count() const { return pages_ ? pages_->count() : 0; }
    int current() const { return current_; }
    double zoom() const { return zoom_; }
    int painted() const { return painted_; }

    // jumping_ stops scrollContentsBy from deriving the page from the bar. Near the end the range
    // may stop short of a page's top, yet the requested page still becomes current.
    void setCurrent(int page)
    {
        if (count() == 0)
            return;
        page = std::clamp(page, 0, count() - 1);
        jumping_ = true;
        // The product is taken in 64 bits and capped, since scroll bar values are int.
        verticalScrollBar()->setValue(int(std::min<qint64>(qint64(page) * stride(), INT_MAX)));
        jumping_ = false;
        setCurrentIndex(page);
    }

    // An explicit zoom leaves fit mode, so later resizes keep this zoom.
    void setZoom(double zoom)
    {
        fit_ = Fit::None;
        applyZoom(zoom);
    }

    void fitWidth()
    {
        fit_ = Fit::Width;
        applyFit();
    }

    void fitPage()
    {
        fit_ = Fit::Page;
        applyFit();
    }

signals:
    void currentChanged(int page);
    void zoomChanged(double zoom);

protected:
    // The first page drawn is (top − kGap) / stride. For example, with stride 812 and top 2000 it
    // is page 2, whose top lies at 12 + 1624 − 2000 = −364. A page narrower than the viewport is
    // centred; otherwise it sits kGap in and follows the horizontal bar.
    void paintEvent(QPaintEvent*) override
    {
        if (count() == 0)
            return;
        QPainter p(viewport());
        const QSize page = pageSize();
        const int top = verticalScrollBar()->value();
        const int left = std::max(kGap, (viewport()->width() - page.width()) / 2) - horizontalScrollBar()->value();
        for (int i = std::max(0, (top - kGap) / stride()); i < count(); ++i) {
            const qint64 y = kGap + qint64(i) * stride() - top;
            if (y >= viewport()->height())
                break;
            const QRect at(QPoint(left, int(y)), page);
            // A 3-pixel translucent shadow is drawn first, so only its lower right edge shows
            // beside the page.
            p.fillRect(at.translated(3, 3), QColor(0, 0, 0, 60));
            p.drawImage(at, imageOf(i));
        }
    }

    // In fit mode the zoom follows the new viewport size; otherwise only the bar ranges change.
    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractScrollArea::resizeEvent(e);
        if (fit_ != Fit::None)
            applyFit();
        else
            updateBars();
    }

    // The current page is the scroll value rounded to the nearest stride. With stride 812, a value
    // of 405 gives page 0 and 406 gives page 1. The whole viewport is repainted because paintEvent
    // places pages from the bar values.
    void scrollContentsBy(int, int) override
    {
        if (!jumping_ && count() > 0)
            setCurrentIndex(std::min(count() - 1, (verticalScrollBar()->value() + stride() / 2) / stride()));
        viewport()->update();
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        switch (e->key()) {
        case Qt::Key_PageDown: setCurrent(current_ + 1); return;
        case Qt::Key_PageUp: setCurrent(current_ - 1); return;
        case Qt::Key_Home: setCurrent(0); return;
        case Qt::Key_End: setCurrent(count() - 1); return;
        default: break;
        }
        QAbstractScrollArea::keyPressEvent(e);
    }

    // Control with the wheel zooms by 1.25 or by its inverse 0.8. A zero vertical delta counts as
    // zooming out.
    void wheelEvent(QWheelEvent* e) override
    {
        if (e->modifiers() & Qt::ControlModifier) {
            setZoom(zoom_ * (e->angleDelta().y() > 0 ? 1.25 : 0.8));
            e->accept();
            return;
        }
        QAbstractScrollArea::wheelEvent(e);
    }

private:
    enum class Fit { None, Width, Page };

    // The sheet at 96 pixels per inch times the zoom.
    QSize pageSize() const
    {
        // A null view still has a 1×1 page, so the stride stays positive for the divisions. For
        // example, A4 landscape (297 × 210 mm) at zoom 1 comes to 1123 × 794 pixels.
        if (!pages_)
            return QSize(1, 1);
        const QRectF mm = pages_->paperMm();
        const double px = dotsPerInch() / 25.4;
        return QSize(std::max(1, qRound(mm.width() * px)), std::max(1, qRound(mm.height() * px)));
    }

    // Whole dots per inch, so that the painted page and its sheet agree.
    double dotsPerInch() const { return std::max(1.0, std::round(96 * zoom_)); }

    int stride() const { return pageSize().height() + kGap; }

    // The signal is sent only on a real change.
    void setCurrentIndex(int page)
    {
        if (page == current_)
            return;
        current_ = page;
        emit currentChanged(page);
    }

    // The current page is read first because updateBars may move the bar, and setCurrent scrolls
    // back to it. Images are dropped only when the zoom really changed, since they were painted at
    // the old resolution.
    void applyZoom(double zoom)
    {
        zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
        const int page = current_;
        if (zoom != zoom_) {
            zoom_ = zoom;
            images_.clear();
            emit zoomChanged(zoom_);
        }
        updateBars();
        setCurrent(page);
        viewport()->update();
    }

    // The zoom fits the sheet plus a gap on each side. A 1000-pixel viewport and a 297 mm sheet
    // give (1000 − 24) / 1122.5 ≈ 0.87. Too small a viewport is clamped to kMinZoom by applyZoom.
    // fit_ is kept across applyZoom.
    void applyFit()
    {
        if (!pages_)
            return;
        const QRectF mm = pages_->paperMm();
        const double perMm = 96 / 25.4;
        const double byWidth = (viewport()->width() - 2 * kGap) / (mm.width() * perMm);
        const double byHeight = (viewport()->height() - 2 * kGap) / (mm.height() * perMm);
        const Fit fit = fit_;
        applyZoom(fit == Fit::Page ? std::min(byWidth, byHeight) : byWidth);
        fit_ = fit;
    }

    // The height is a gap above each page plus one below the last. The vertical range is capped to
    // int.
    void updateBars()
    {
        const QSize page = pageSize();
        const qint64 height = qint64(count()) * stride() + kGap;
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setRange(0, int(std::clamp<qint64>(height - viewport()->height(), 0, INT_MAX)));
        horizontalScrollBar()->setPageStep(viewport()->width());
        horizontalScrollBar()->setRange(0, std::max(0, page.width() + 2 * kGap - viewport()->width()));
    }

    // A cached image moves to the end of the list. A new one is painted at the screen's device
    // pixel ratio, so it is sharp on high-density screens while its logical size stays pageSize.
    // The returned reference lasts only until the next call.
    const QImage& imageOf(int page)
    {
        for (qsizetype i = 0; i < images_.size(); ++i)
            if (images_[i].first == page) {
                images_.move(i, images_.size() - 1);
                return images_.last().second;
            }
        const double ratio = devicePixelRatioF();
        QImage image = pages_->image(page, dotsPerInch() * ratio, printedAt_);
        image.setDevicePixelRatio(ratio);
        ++painted_;
        if (images_.size() >= kKeptImages)
            images_.removeFirst();
        images_.append({page, image});
        return images_.last().second;
    }

    // Not owned: the dialog owns the pages.
    const ListReportPages* pages_;
    QDateTime printedAt_;
    double zoom_ = 1;
    Fit fit_ = Fit::Width;
    int current_ = 0;
    bool jumping_ = false;
    int painted_ = 0;
    QList<QPair<int, QImage>> images_;   // most recently shown last
};

// The layout must be applied to the printer before ListReportPages, which lays the document out on
// the device's page layout.
ListReportPreview::ListReportPreview(const ListReportDocument& doc, QWidget* parent)
    : QDialog(parent), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      shownAt_(QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("ListReportPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    printer_->setDocName(listReportTitle(doc));
    applyPageLayout(printer_.get(), doc.tmpl);
    pages_ = std::make_unique<ListReportPages>(doc, printer_.get());

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PreviewBar"));
    // The tooltip names a shortcut only when the action has one.
    auto action = [this, bar](const char* name, const QString& text, const QKeySequence& key, auto slot) {
        QAction* a = bar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setToolTip(QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
        }
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action("ActPrint", QStringLiteral("打印"), QKeySequence::Print, [this] { printWithDialog(); });
    bar->addSeparator();
    // Pages here are 1-based; showPage takes one off for the view.
    action("ActFirst", QStringLiteral("首页"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { showPage(1); });
    action("ActPrevious", QStringLiteral("上一页"), QKeySequence(Qt::Key_PageUp), [this] { showPage(currentPage() - 1); });
    page_ = new QSpinBox(bar);
    page_->setObjectName(QStringLiteral("PageBox"));
    // An empty report still gets a valid range, with the label showing "/ 0".
    page_->setRange(1, std::max(1, pages_->count()));
    // Without keyboard tracking, typing "12" moves only once the number is committed, not first to
    // page 1.
    page_->setKeyboardTracking(false);
    page_->setAccelerated(true);
    bar->addWidget(page_);
    of_ = new QLabel(QStringLiteral(" / %1 ").arg(pages_->count()), bar);
    of_->setObjectName(QStringLiteral("PageCount"));
    bar->addWidget(of_);
    action("ActNext", QStringLiteral("下一页"), QKeySequence(Qt::Key_PageDown), [this] { showPage(currentPage() + 1); });
    action("ActLast", QStringLiteral("末页"), QKeySequence(Qt::CTRL | Qt::Key_End), [this] { showPage(pageCount()); });
    bar->addSeparator();
    action("ActZoomIn", QStringLiteral("放大"), QKeySequence::ZoomIn, [this] { setZoom(zoom() * 1.25); });
    action("ActZoomOut", QStringLiteral("缩小"), QKeySequence::ZoomOut, [this] { setZoom(zoom() * 0.8); });
    action("ActFitWidth", QStringLiteral("适合宽度"), QKeySequence(), [this] { fitWidth(); });
    action("ActFitPage", QStringLiteral("整页"), QKeySequence(), [this] { fitPage(); });
    bar->addSeparator();
    action("ActClose", QStringLiteral("关闭"), QKeySequence(), [this] { close(); });

    view_ = new ReportPageView(pages_.get(), shownAt_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(view_, 1);
    // The blocker keeps the spin box from sending the value back into showPage.
    connect(view_, &ReportPageView::currentChanged, this, [this](int page) {
        const QSignalBlocker quiet(page_);
        page_->setValue(page + 1);
        emit currentPageChanged(page + 1);
    });
    connect(page_, &QSpinBox::valueChanged, this, [this](int page) { showPage(page); });
    view_->setFocus();
    resize(1000, 720);
}

// Detaching the view first keeps a late repaint off the destroyed pages. On glibc, malloc_trim
// hands the freed image and row memory back to the system.
ListReportPreview::~ListReportPreview()
{
    // The rows (and the snapshot they are read from) go with the pages.
    view_->setPages(nullptr);
    pages_.reset();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

int ListReportPreview::pageCount() const { return pages_ ? pages_->count() : 0; }

int ListReportPreview::currentPage() const { return view_->current() + 1; }

void ListReportPreview::setCurrentPage(int page) { showPage(page); }

void ListReportPreview::showPage(int page) { view_->setCurrent(page - 1); }

double ListReportPreview::zoom() const { return view_->zoom(); }

void ListReportPreview::setZoom(double zoom) { view_->setZoom(zoom); }

void ListReportPreview::fitWidth() { view_->fitWidth(); }

void ListReportPreview::fitPage() { view_->fitPage(); }

int ListReportPreview::pagesPainted() const { return view_->painted(); }

// Any change of paper, orientation or margins lays the document out again. The document is copied
// first because pages_ is replaced. Closing the dialog without accepting prints nothing.
void ListReportPreview::printWithDialog()
{
    const QPageLayout before = printer_->pageLayout();
    QPrintDialog dialog(printer_.get(), this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!(printer_->pageLayout() == before)) {
        // Other paper: the pages as they will come out.
        const ListReportDocument doc = pages_->document();
        view_->setPages(nullptr);
        pages_ = std::make_unique<ListReportPages>(doc, printer_.get());
        view_->setPages(pages_.get());
        page_->setRange(1, std::max(1, pages_->count()));
        of_->setText(QStringLiteral(" / %1 ").arg(pages_->count()));
    }
    print();
}

// The maximum is kept at least 1, and the step corrects it if the renderer counts other pages.
// processEvents lets a click on cancel be seen between pages. Cancelling aborts the printer and
// removes any output file begun. Success needs at least one page and no cancel.
bool ListReportPreview::print()
{
    QProgressDialog progress(QStringLiteral("正在打印……"), QStringLiteral("取消"), 0, std::max(1, pageCount()), this);
    progress.setObjectName(QStringLiteral("PrintProgress"));
    progress.setWindowTitle(QStringLiteral("打印"));
    progress.setWindowModality(Qt::WindowModal);
    // The progress appears only when printing lasts over 300 ms.
    progress.setMinimumDuration(300);
    bool cancelled = false;
    const ListReportRenderer renderer(pages_->document());
    const int printed = renderer.paint(printer_.get(), [&](int done, int pages) {
        if (progress.maximum() != std::max(1, pages))
            progress.setMaximum(std::max(1, pages));
        progress.setValue(done);
        // The progress runs events only once it shows; the program answers from the first page.
        QCoreApplication::processEvents();
        if (progress.wasCanceled()) {
            cancelled = true;
            printer_->abort();
            return false;
        }
        return true;
    });
    progress.reset();
    const QString file = printer_->outputFileName();
    if (cancelled && !file.isEmpty())
        QFile::remove(file);
    return printed > 0 && !cancelled;
}

// The dialog deletes itself when closed, so the caller must not keep or delete it.
ListReportPreview* newListReportPreview(const ListReportDocument& doc, QWidget* parent)
{
    auto* dialog = new ListReportPreview(doc, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

ListReportPreview* newListReportPreview(const ListReportTemplate& tmpl, const ReportTable& table, QWidget* parent)
{
    return newListReportPreview(ListReportDocument(tmpl, table), parent);
}

// The call blocks until the dialog closes, which then deletes it.
void showListReportPreview(const ListReportTemplate& tmpl, const ReportTable& table, QWidget* parent)
{
    newListReportPreview(tmpl, table, parent)->exec();
}

#include "list_report_preview.moc"
