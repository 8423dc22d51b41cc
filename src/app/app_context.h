#pragma once
// What every window of the program is given when it is made: the data file,
// the data services, the program state and the desktop-facing services.

#include <QString>

class Database;
class DesktopService;
class MessageService;
class PickBoxes;
class SoundPlayer;
class TfrmDM;
class TfrmMain;
struct ProgramState;

struct AppContext {
    QString folder;                     // the program folder
    Database* db = nullptr;
    TfrmDM* dm = nullptr;
    ProgramState* state = nullptr;
    PickBoxes* boxes = nullptr;
    MessageService* messages = nullptr;
    DesktopService* desktop = nullptr;
    SoundPlayer* sound = nullptr;
    TfrmMain* main = nullptr;           // mySum, myfrmClose, myShow, bookOpened ...
};

// Implemented by the account query window: the dashboard opens it on one
// account type with that condition ticked and the query already run.
class AccountTypeQuery {
public:
    virtual ~AccountTypeQuery() = default;
    virtual void showAccountType(const QString& type) = 0;
};
