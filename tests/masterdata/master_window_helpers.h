#pragma once
// What the master-data window tests share: a real data file with the
// services a window is given, finding controls by name, and acting on modal
// dialogs once they are up.

#include "app/app_context.h"
#include "support/test_database.h"
#include "ui/pick_boxes.h"
#include "ui/scripted_messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>

struct WindowFixture {
    TestDatabase t;
    ScriptedMessageService messages;
    PickBoxes boxes{t.dm()};
    AppContext ctx;

    explicit WindowFixture(const QString& book = QStringLiteral("家庭账簿")) : t(book)
    {
        ctx.folder = t.folder();
        ctx.db = &t.db();
        ctx.dm = &t.dm();
        ctx.state = &t.state();
        ctx.boxes = &boxes;
        ctx.messages = &messages;
    }
    Database& db() { return t.db(); }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) { return t.db().scalar(sql, params); }
};

template <class T = QWidget>
T* child(const QObject* parent, const char* name)
{
    T* found = parent->findChild<T*>(QLatin1String(name));
    if (!found)
        qWarning("no child named %s", name);
    return found;
}

inline void click(const QObject* parent, const char* name)
{
    if (auto* b = child<QAbstractButton>(parent, name))
        b->click();
}

inline void type(const QObject* parent, const char* name, const QString& text)
{
    if (auto* e = child<QLineEdit>(parent, name))
        e->setText(text);
}

inline QString text(const QObject* parent, const char* name)
{
    auto* e = child<QLineEdit>(parent, name);
    return e ? e->text() : QStringLiteral("<missing>");
}

// Runs `act` on the modal dialog named `name` as soon as it is the active
// modal window.  A dialog that never comes leaves `missed` set; whatever
// modal window is up then is closed so the test goes on.
inline void onDialog(const QString& name, std::function<void(QDialog*)> act, bool* missed = nullptr)
{
    auto* timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, ticks, name, act, missed] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->objectName() == name) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
            return;
        }
        if (++*ticks > 1000) {
            timer->stop();
            timer->deleteLater();
            if (missed)
                *missed = true;
            if (dialog)
                dialog->reject();
        }
    });
    timer->start(5);
}

// The window's widget that has (or will have) the focus.
inline QString focused(QWidget* window)
{
    QWidget* w = window->window()->focusWidget();
    // A combo box's line edit stands for the box.
    while (w && w->objectName().isEmpty())
        w = w->parentWidget();
    return w ? w->objectName() : QString();
}
