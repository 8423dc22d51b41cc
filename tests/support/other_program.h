#pragma once
// Another program's change: made on a connection of its own and held
// uncommitted until this program's connection is seen waiting for it (for
// the data file's write lock, or on a server for the changed row), then
// committed, so that the test's next action meets the change under way.
// The constructor returns once the change is made; join() after the test's
// own action.  met() says whether the action really waited for the change:
// on a server a statement that waited for a row the other then committed
// cannot go on, so the action collided and ran again.  Without a wait the
// change is committed after a long moment, and met() is false.

#include "data/database.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>

class OtherProgramChanging {
public:
    OtherProgramChanging(Database& program, const QString& source, const QString& statement, const QVariantList& params)
        : program_(program)
    {
        // A data file: this program's connection tells when it waits for the lock.
        if (program_.handle())
            sqlite3_busy_handler(program_.handle(), &OtherProgramChanging::waiting, this);
        thread_ = std::thread([=, this] {
            try {
                Database db(source);
                Transaction tx(db);
                db.run(statement, params);
                made_ = true;
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!met_ && std::chrono::steady_clock::now() < until) {
                    // A server: a connection blocked by this one's locks is this program's.
                    if (!db.handle() && db.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                                                 "WHERE pg_backend_pid() = ANY(pg_blocking_pids(pid))"))
                                                .toInt() > 0)
                        met_ = true;
                    else
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                tx.commit();
            } catch (const DbError&) {
                made_ = true;   // the test's own checks then fail; nothing hangs
            }
        });
        while (!made_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~OtherProgramChanging()
    {
        if (thread_.joinable())
            join();
    }
    OtherProgramChanging(const OtherProgramChanging&) = delete;
    OtherProgramChanging& operator=(const OtherProgramChanging&) = delete;

    void join()
    {
        thread_.join();
        if (program_.handle())
            program_.setBusyWait(Database::kDefaultBusyWaitMs);
    }
    bool met() const { return met_; }

private:
    // The file's busy handler while the change is held: noted, then waited for as the program waits.
    static int waiting(void* self, int attempt)
    {
        static_cast<OtherProgramChanging*>(self)->met_ = true;
        sqlite3_sleep(1);
        return attempt < Database::kDefaultBusyWaitMs;
    }

    Database& program_;
    std::atomic<bool> made_ = false;
    std::atomic<bool> met_ = false;
    std::thread thread_;
};
