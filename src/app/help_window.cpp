#include "app/help_window.h"

#include <QFile>
#include <QHBoxLayout>
#include <QListWidget>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>

namespace {

const QString kManual = QStringLiteral("qrc:/docs/manual.html");

} // namespace

HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("帮助"));
    resize(980, 680);

    auto* splitter = new QSplitter(this);
    contents_ = new QListWidget(splitter);
    contents_->setObjectName(QStringLiteral("HelpContents"));
    contents_->setAccessibleName(QStringLiteral("目录"));
    browser_ = new QTextBrowser(splitter);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setAccessibleName(QStringLiteral("使用说明"));
    browser_->setOpenExternalLinks(true);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 760});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    browser_->setSource(QUrl(kManual));

    // The contents: one entry per chapter heading of the manual.
    QFile file(QStringLiteral(":/docs/manual.html"));
    if (file.open(QIODevice::ReadOnly)) {
        static const QRegularExpression heading(QStringLiteral("<h2 id=\"([^\"]+)\">(.*?)</h2>"));
        const QString html = QString::fromUtf8(file.readAll());
        for (auto it = heading.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            auto* item = new QListWidgetItem(m.captured(2), contents_);
            item->setData(Qt::UserRole, m.captured(1));
        }
    }
    connect(contents_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { browser_->scrollToAnchor(item->data(Qt::UserRole).toString()); });
    connect(contents_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            browser_->scrollToAnchor(item->data(Qt::UserRole).toString());
    });
    setTabOrder(contents_, browser_);
}
