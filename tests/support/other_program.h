#pragma once
// Another program's change: made on a connection of its own and held
// uncommitted for a moment, so that what the test does next meets it under
// way (waits for the file's write lock, or collides on a server).  The
// constructor returns once the change is made; join() after the test's own
// action.

#include "data/database.h"

#include <atomic>
#include <chrono>
#include <thread>

class OtherProgramChanging {
public:
    OtherProgramChanging(const QString& source, const QString& statement, const QVariantList& params)
        : thread_([=, this] {
            Database db(source);
            Transaction tx(db);
            db.run(statement, params);
            made_ = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            tx.commit();
        })
    {
        while (!made_)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~OtherProgramChanging()
    {
        if (thread_.joinable())
            thread_.join();
    }
    void join() { thread_.join(); }

private:
    std::atomic<bool> made_ = false;
    std::thread thread_;
};
