#include "data/read_session.h"

#include "data/bare_statement.h"
#include "data/database.h"

#include <QObject>
#include <QThread>
#include <exception>

ReadSession::ReadSession(const QString& source) : thread_(std::make_unique<QThread>())
{
    thread_->setObjectName(QStringLiteral("ReadSession"));
    thread_->start();
    context_ = new QObject;
    context_->moveToThread(thread_.get());
    try {
        inThread([this, &source] {
            db_ = std::make_unique<Database>(source);
            db_->execScript(db_->dialect().beginSnapshot());
            // The moment is fixed by the first read, not by BEGIN.
            db_->scalar(QStringLiteral("SELECT 1 FROM UList LIMIT 1"));
            reading_ = true;
        });
    } catch (...) {
        shutDown();
        throw;
    }
}

ReadSession::~ReadSession()
{
    shutDown();
}

void ReadSession::shutDown()
{
    if (!thread_)
        return;
    try {
        inThread([this] {
            endRead();
            db_.reset();
        });
    } catch (...) {
    }
    thread_->quit();
    thread_->wait();
    delete context_;
    context_ = nullptr;
    thread_.reset();
}

void ReadSession::call(const std::function<void(Database&)>& work)
{
    inThread([this, &work] {
        if (!db_)
            throw DbError(QStringLiteral("数据库未打开"));
        work(*db_);
    });
}

void ReadSession::inThread(const std::function<void()>& work)
{
    std::exception_ptr failure;
    auto run = [&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    };
    if (QThread::currentThread() == thread_.get())
        run();
    else
        QMetaObject::invokeMethod(context_, run, Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

void ReadSession::endRead()
{
    if (!reading_ || !db_)
        return;
    reading_ = false;
    try {
        db_->execScript(QStringLiteral("COMMIT"));
    } catch (const DbError&) {
    }
}

ListQuery ReadSession::keepRows(const ListQuery& query)
{
    ListQuery kept;
    call([&](Database& db) {
        // A server's read keeps no one waiting; a file's holds its shared lock.
        if (!db.backend().readKeepsWritersWaiting()) {
            kept = query;
            return;
        }
        // A temporary table belongs to this connection alone and takes no
        // lock on the data file; its row numbers follow the list's order.
        db.execScript(QStringLiteral("DROP TABLE IF EXISTS temp.kept_rows"));
        BareStatement(db, QStringLiteral("CREATE TEMP TABLE kept_rows AS ") + query.statement(), query.params).next();
        endRead();
        // A column "expression AS title" is the table's column "title".
        for (const QString& c : query.columns) {
            const qsizetype as = c.lastIndexOf(QStringLiteral(" AS "), -1, Qt::CaseInsensitive);
            kept.columns << (as < 0 ? c.trimmed() : c.mid(as + 4).trimmed());
        }
        kept.from = QStringLiteral("temp.kept_rows");
        kept.order = {ListOrderTerm{QStringLiteral("rowid"), QString(), false}};
    });
    return kept;
}
