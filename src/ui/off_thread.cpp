/*
 * Starts `work` on a new QThread and spins a local event loop on the caller's thread, which calls
 * `tick` every 100 ms until the thread finishes.
 */
#include "ui/off_thread.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <memory>

void runOffThread(const std::function<void()>& work, const std::function<void()>& tick)
{
    std::unique_ptr<QThread> worker(QThread::create(work));
    QEventLoop wait;
    QObject::connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &wait, tick);
    timer.start(100);
    worker->start();
    wait.exec();
    // Joins the thread so the QThread is destroyed only after it has stopped.
    worker->wait();
}
