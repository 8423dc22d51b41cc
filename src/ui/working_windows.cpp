/*
 * Tracks working windows by name. open wraps a widget in a frame that deletes itself on close,
 * stores it as a guarded pointer and adds a new name to the end of the close order. The frame's
 * destroyed signal removes the entry and emits closed. A filter on the inner widget closes the
 * frame when the widget accepts its own close. closeAll walks openNames in close order and stops
 * at the first refusal.
 */
#include "ui/working_windows.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// A window that closes itself (its 退出 button) takes its frame with it.
class CloseWithFrame : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a close the widget accepted counts, and only for the widget that is the frame's own
        // content.
        if (event->type() == QEvent::Close && event->isAccepted()) {
            // Queued, so the frame closes after the widget's close event has finished rather than
            // from inside it.
            if (auto* frame = qobject_cast<QMdiSubWindow*>(parent()); frame && frame->widget() == watched)
                QMetaObject::invokeMethod(frame, &QMdiSubWindow::close, Qt::QueuedConnection);
        }
        // The event is never consumed, so the widget still handles its close normally.
        return false;
    }
};

} // namespace

WorkingWindows::WorkingWindows(QMdiArea* area, QStringList closeOrder, QObject* parent)
    : QObject(parent), area_(area), closeOrder_(std::move(closeOrder))
{
}

QMdiSubWindow* WorkingWindows::open(const QString& name, QWidget* window)
{
    Q_ASSERT(!isOpen(name));
    if (!closeOrder_.contains(name))
        closeOrder_ << name;
    QMdiSubWindow* frame = area_->addSubWindow(window);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setObjectName(name + QStringLiteral("Frame"));
    window->installEventFilter(new CloseWithFrame(frame));
    open_.insert(name, frame);
    connect(frame, &QObject::destroyed, this, [this, name] {
        open_.remove(name);
        emit closed(name);
    });
    frame->showMaximized();
    return frame;
}

bool WorkingWindows::isOpen(const QString& name) const
{
    // A deleted frame makes the QPointer null, so a name whose frame is gone reads as closed even
    // before destroyed is handled.
    return !open_.value(name).isNull();
}

QWidget* WorkingWindows::window(const QString& name) const
{
    const QPointer<QMdiSubWindow> frame = open_.value(name);
    return frame ? frame->widget() : nullptr;
}

QStringList WorkingWindows::openNames() const
{
    QStringList names;
    // Names added by open go to the end of closeOrder_, so those windows close last.
    for (const QString& n : closeOrder_)
        if (isOpen(n))
            names << n;
    return names;
}

bool WorkingWindows::closeAll()
{
    for (const QString& name : openNames()) {
        const QPointer<QMdiSubWindow> frame = open_.value(name);
        if (!frame)
            continue;
        // A refusing window stays open and later windows are not asked.
        if (!frame->close())
            return false;
        // Release it now, so the next window starts from a clean area and the
        // closed() notice has been sent.
        delete frame.data();
    }
    return true;
}
