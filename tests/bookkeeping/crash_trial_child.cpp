// The program side of the crash trial: runs user actions through the services
// on a data file, one after another, until it is killed.
//   crash_trial_child PATH BOOK SEED

#include "support/trial_actions.h"

#include "data/program_state.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    Database db(QString::fromLocal8Bit(argv[1]));
    ProgramState state;
    state.CurrentBookName = QString::fromUtf8(argv[2]);
    state.TodayText = QStringLiteral("2024-03-01");
    TfrmDM dm(db, state);
    std::mt19937 rng(static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
    const auto& actions = trialActions();
    for (long n = 0;; ++n) {
        const TrialAction& a = actions[std::uniform_int_distribution<size_t>(0, actions.size() - 1)(rng)];
        try {
            a.run(dm, rng);
        } catch (const DbError& e) {
            std::fprintf(stderr, "%s: %s\n", a.name, e.message().toUtf8().constData());
        }
        if (n == 0) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}
