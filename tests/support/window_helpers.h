#pragma once
// What the window tests share: a real data file with the services a window
// is given, or the whole program in a folder of its own with its main window
// shown; finding controls by name, clicking and typing as a user does, and
// acting on modal dialogs once they are up.

#include "app/main_window.h"
#include "data/database.h"
#include "support/test_database.h"
#include "ui/app_context.h"
#include "ui/desktop_service.h"
#include "ui/pick_boxes.h"
#include "support/recording_services.h"
#include "support/scripted_messages.h"
#include "ui/secret_store.h"
#include "ui/sound_player.h"
#include "ui/working_windows.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>

struct WindowFixture {
    TestDatabase t;
    ScriptedMessageService messages;
    RecordingDesktopService desktop;   // what exports open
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
        ctx.desktop = &desktop;
    }
    Database& db() { return t.db(); }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) { return t.db().scalar(sql, params); }
};

// A child by object name; a missing one fails the test.
template <class T = QWidget>
T* child(const QObject* parent, const QString& name)
{
    T* found = parent ? parent->findChild<T*>(name) : nullptr;
    if (!found)
        throw std::runtime_error("missing control " + name.toStdString());
    return found;
}

// A click with the mouse, on a button the user can see and press.
inline void click(const QObject* parent, const char* name)
{
    auto* b = child<QAbstractButton>(parent, QLatin1String(name));
    if (!b->isVisible() || !b->isEnabled())
        throw std::runtime_error(std::string("button not clickable: ") + name);
    QTest::mouseClick(b, Qt::LeftButton);
}

// A button's own click, as the data-file window tests use it on windows that
// may not be shown (a disabled button does nothing).
inline void press(const QObject* parent, const char* name)
{
    child<QAbstractButton>(parent, QLatin1String(name))->click();
}

// Runs the menu or pop-up command named `name`.
inline void trigger(const QObject* parent, const char* name)
{
    child<QAction>(parent, QLatin1String(name))->trigger();
}

// Sets a line edit's text at once.
inline void type(const QObject* parent, const char* name, const QString& text)
{
    child<QLineEdit>(parent, QLatin1String(name))->setText(text);
}

inline QString text(const QObject* parent, const char* name)
{
    return child<QLineEdit>(parent, QLatin1String(name))->text();
}

inline QString label(const QObject* parent, const char* name)
{
    return child<QLabel>(parent, QLatin1String(name))->text();
}

// Types text key by key, as a keyboard does (Chinese included).
inline void type(QWidget* w, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Replaces an edit's or a pick list's text by what is typed.
inline void typeInto(QLineEdit* edit, const QString& text)
{
    edit->clear();
    type(edit, text);
}

inline void typeInto(QComboBox* box, const QString& text)
{
    typeInto(box->lineEdit(), text);
}

// Picks the item of a list box; an item that is not there fails the test.
inline void choose(const QObject* parent, const char* box, const QString& item)
{
    auto* b = child<QComboBox>(parent, QLatin1String(box));
    b->setCurrentIndex(b->findText(item));
    if (b->currentText() != item)
        throw std::runtime_error("no such item " + item.toStdString());
}

// Runs `handle` on the next modal dialog that appears.
inline void onNextDialog(std::function<void(QDialog*)> handle)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, handle] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            handle(dialog);
        }
    });
    timer->start(10);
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

// The program in a temporary folder of its own, on an empty data file (or
// none), with its messages, opened links and sounds recorded.
struct ProgramWindow {
    QTemporaryDir dir;
    ScriptedMessageService messages;
    RecordingDesktopService desktop;
    RecordingSoundPlayer sound;
    MemorySecretStore secrets;
    std::unique_ptr<TfrmMain> main;

    explicit ProgramWindow(bool withDataFile = true)
    {
        if (withDataFile)
            Database::create(dataFile());
    }

    QString dataFile() const { return dir.filePath(QStringLiteral("Data/db.hlx")); }
    AppContext& ctx() { return main->context(); }
    Database& db() { return *ctx().db; }
    ProgramState& state() { return main->state(); }
    QString balance(const char* account) { return ctx().dm->RetAMoney(QString::fromUtf8(account)).toPlain(); }

    // Adds `book` with its preference row and fills it through the data
    // services, all in one transaction (before the program starts).
    void addBook(const QString& book, const std::function<void(TfrmDM&)>& fill = {}) { addBookTo(dataFile(), book, fill); }

    // The same on any data source (a data file, a server database).
    static void addBookTo(const QString& source, const QString& book, const std::function<void(TfrmDM&)>& fill = {})
    {
        Database db(source);
        ProgramState state;
        state.CurrentBookName = book;
        TfrmDM dm(db, state);
        Transaction tx(db);
        db.run(QStringLiteral("INSERT INTO SBook(BName,BPass,BDate,Remark,thePX,theJZPX) VALUES(?,'','2024-01-01','',5,3)"), {book});
        db.run(QStringLiteral("INSERT INTO SMRX(BName) VALUES(?)"), {book});
        if (fill)
            fill(dm);
        tx.commit();
    }

    // Makes the main window over `windows`, not started yet.
    TfrmMain& make(const WindowTable& windows = programWindows())
    {
        main = std::make_unique<TfrmMain>(dir.path(), TfrmMain::Services{&messages, &desktop, &sound, &secrets, dir.filePath(QStringLiteral("settings.ini"))}, windows);
        return *main;
    }

    // Makes the main window and starts it; false when start-up fails.
    bool start(const WindowTable& windows = programWindows()) { return make(windows).FormCreate(); }

    // Opens `book` after start-up, with `settings` applied, and shows the main window.
    void openBook(const QString& book, const std::function<void(ProgramState&)>& settings = {})
    {
        ProgramState& s = state();
        s.CurrentBookName = book;
        if (settings)
            settings(s);
        main->bookOpened();
        main->show();
        if (!QTest::qWaitForWindowExposed(main.get()))
            throw std::runtime_error("main window not shown");
    }

    // Starts with only the working windows (and those `keep` accepts): no book
    // dialog at start-up; then opens `book`.
    void startOn(const QString& book, const std::function<void(ProgramState&)>& settings = {},
                 const std::function<bool(const WindowEntry&)>& keep = {})
    {
        WindowTable windows = programWindows();
        for (WindowEntry& e : windows)
            if (e.kind != WindowKind::Working && !(keep && keep(e)))
                e.create = {};
        if (!start(windows))
            throw std::runtime_error("start-up failed");
        openBook(book, settings);
    }

    // Opens a working window by its menu command, as the user does.
    QWidget* open(const char* action, const char* windowClass)
    {
        trigger(main.get(), action);
        return main->workingWindows().window(QLatin1String(windowClass));
    }
};
