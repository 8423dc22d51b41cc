#pragma once
// A second connection to a book that reads one moment of it while other
// programs (and this one) go on writing: a print or an export reads every row
// it needs from the state at its start.  The connection lives in a thread of
// its own (a connection serves only the thread that opened it), so the
// window's thread hands it work and stays free meanwhile.
//
// On a server the read is one REPEATABLE READ READ ONLY transaction, which
// keeps no one waiting however long it lasts.  A data file's read holds the
// file's shared lock, which keeps other programs' commits waiting: rows that
// are read later (a print preview) are first kept in a temporary table of
// the session, and the read then ends.

#include "data/list_query.h"

#include <QString>
#include <functional>
#include <memory>

class Database;
class QObject;
class QThread;

class ReadSession {
public:
    // Opens the connection and begins the read; throws DbError when the book
    // cannot be opened.
    explicit ReadSession(const QString& source);
    ~ReadSession();
    ReadSession(const ReadSession&) = delete;
    ReadSession& operator=(const ReadSession&) = delete;

    // Runs `work` on the session's connection in its thread and waits for it;
    // what it throws is thrown here.
    void call(const std::function<void(Database&)>& work);

    // The rows of `query` as they are now, for reads after the work: the
    // query that reads them on this session, in the same order.
    ListQuery keepRows(const ListQuery& query);

private:
    std::unique_ptr<QThread> thread_;
    QObject* context_ = nullptr;          // lives in thread_: the queued work runs on it
    std::unique_ptr<Database> db_;        // opened and closed in thread_
    bool reading_ = false;                // the read transaction is open
    void endRead();
    void shutDown();
    void inThread(const std::function<void()>& work);
};
