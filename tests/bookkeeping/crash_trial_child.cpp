// The program side of the crash and concurrency trials: runs user actions
// through the services on a data file or server book, one after another.
//   crash_trial_child PATH BOOK SEED           until it is killed
//   crash_trial_child PATH BOOK SEED COUNT     COUNT actions, then ends; every
//     fifth is an income booked with a remark of its own, reported as
//     "ok REMARK ID CENTS" or "fail REMARK" so the trial can look for it.
// Each action runs as the windows run one: a collision with another program's
// action on a server runs it again a few times before it is given up.

#include "support/trial_actions.h"

#include "data/program_state.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4 && argc != 5)
        return 2;
    Database db(QString::fromLocal8Bit(argv[1]));
    ProgramState state;
    state.CurrentBookName = QString::fromUtf8(argv[2]);
    state.TodayText = QStringLiteral("2024-03-01");
    TfrmDM dm(db, state);
    const unsigned seed = static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10));
    std::mt19937 rng(seed);
    const long count = argc == 5 ? std::strtol(argv[4], nullptr, 10) : -1;
    const auto& actions = trialActions();
    for (long n = 0; count < 0 || n < count; ++n) {
        if (count >= 0 && n % 5 == 4) {
            const QString remark = QStringLiteral("T%1-%2").arg(seed).arg(n);
            EntryFields f = trialFields(dm, EntryKind::Income, rng);
            f.remark = remark;
            qint64 id = 0;
            bool ok = false;
            try {
                db.runAction([&] { ok = !EntryService(dm, EntryKind::Income).add(f, &id).has_value(); });
            } catch (const DbError& e) {
                std::fprintf(stderr, "tracked: %s\n", e.message().toUtf8().constData());
            }
            if (ok)
                std::printf("ok %s %lld %lld\n", remark.toUtf8().constData(), static_cast<long long>(id),
                            static_cast<long long>(Money::parse(f.amount).value_or(Money()).cents()));
            else
                std::printf("fail %s\n", remark.toUtf8().constData());
        } else {
            const TrialAction& a = actions[std::uniform_int_distribution<size_t>(0, actions.size() - 1)(rng)];
            try {
                db.runAction([&] { a.run(dm, rng); });
            } catch (const DbError& e) {
                std::fprintf(stderr, "%s: %s\n", a.name, e.message().toUtf8().constData());
            }
        }
        if (n == 0)
            std::puts("ready");
        std::fflush(stdout);
    }
    std::puts("done");
    return 0;
}
