#pragma once
// The working windows of the main window: each opens maximised inside the
// multiple-document area, is known by its class name while it is open, and is
// released when it closes.  The main window keeps one open at a time by
// closing all of them, in a fixed order, before it opens the next.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

class WorkingWindows : public QObject {
    Q_OBJECT
public:
    WorkingWindows(QMdiArea* area, QStringList closeOrder, QObject* parent = nullptr);

    // Shows the window maximised under `name` and takes ownership of it.
    // The window closes itself with close(); it is then released.
    QMdiSubWindow* open(const QString& name, QWidget* window);

    bool isOpen(const QString& name) const;
    QWidget* window(const QString& name) const;
    // Names of the open windows, in close order.
    QStringList openNames() const;
    bool anyOpen() const { return !openNames().isEmpty(); }

    // Asks every open window to close, in close order.  False when one of them
    // refused (it stays open, later ones are not asked).
    bool closeAll();

    const QStringList& closeOrder() const { return closeOrder_; }

signals:
    // After the window was released.
    void closed(const QString& name);

private:
    QMdiArea* area_;
    QStringList closeOrder_;
    QHash<QString, QPointer<QMdiSubWindow>> open_;
};
