#pragma once
// The data source the program works on — the program folder's data file or a
// server book — and the commands that choose it, switch it and copy between
// the two.  It owns the connection in use; the main window follows it through
// the signals and builds its data services over each new connection.

#include "books/server_connect_dialog.h"
#include "books/server_connections.h"
#include "data/server_address.h"
#include "program/program_folder.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class Database;
class MessageService;
class QWidget;
class SecretStore;

class DataSourceController : public QObject {
    Q_OBJECT
public:
    // `closeWindows` closes the main window's working windows (false when one
    // refused); `window` owns the dialogs.
    DataSourceController(const ProgramFiles& files, MessageService& messages, SecretStore* secrets,
                         const QString& settingsFile, std::function<bool()> closeWindows, QWidget* window);
    ~DataSourceController() override;

    // The connection in use; null before the first.
    Database* database() const { return db_.get(); }

    // At start, when the program used a server book last: that book, its
    // password from the keyring or asked for.  Null when the data file is to
    // be opened instead; `end` is set when the user chose to end the program.
    std::unique_ptr<Database> openLastServer(bool* end);
    // The program folder's data file, its missing tables and indexes added.
    // Throws DbError.
    std::unique_ptr<Database> openDataFile() const;

    // `db` becomes the connection in use (databaseInUse, then the server's
    // notices followed); the one it replaces is handed back.
    std::unique_ptr<Database> use(std::unique_ptr<Database> db);

    // What the title bar and 关于 call the open data source: empty for the
    // program folder's data file, "服务器账簿 user@host/db" for a server.
    QString sourceCaption() const;

    // The commands of the menus; each closes the working windows before it
    // changes anything.
    // 连接服务器账簿…: asks for a server book and switches to it; the program
    // opens it again at the next start.
    void connectServerBook();
    // 打开本机数据文件: back from a server book to the program folder's data file.
    void openLocalDataFile();
    // 上传到服务器…: the data file's books into an empty server database, then
    // (if the user wants) the program switches to it.
    void uploadToServer();
    // 下载到数据文件…: the server book's books into a new data file.
    void downloadToFile();

signals:
    // `db` is the connection in use from now on; what worked on the one
    // before goes now (it is still open).
    void databaseInUse(Database& db);
    // The caption of the source may have changed (a connection made again).
    void captionChanged();
    // The user chose another source: the open book closes before it is used.
    void switching();
    // The chosen source is in use: its books are to be offered.
    void switched();

private:
    struct ServerChoice {
        ServerAddress address;
        QString password;
    };
    // The connection dialog, over the keyring when there is one; nothing when
    // cancelled.  `newPasswordOf`: the server refused the password, a new one is asked for.
    std::optional<ServerChoice> askConnection(ServerConnectDialog::Purpose purpose,
                                              const std::optional<ServerAddress>& newPasswordOf = std::nullopt);
    // Asks for a server book (the connection dialog) and opens it; null when
    // cancelled.
    std::unique_ptr<Database> askForServer();
    // The server refused the password when the connection was made again:
    // the new one is asked for and the connection made with it.
    void askNewServerPassword();
    // Replaces the source in use by `db` (the book closed first), remembers it
    // for the next start and offers its books.
    void switchTo(std::unique_ptr<Database> db);
    // Copies every book of `from` into the empty `to` off the window's thread,
    // with progress and cancel; the reason when it did not happen.
    QString copyWithProgress(const QString& caption, const QString& from, const QString& to);

    ProgramFiles files_;
    MessageService& messages_;
    SecretStore* secrets_;           // none: passwords asked each time
    ServerConnectionList connections_;
    std::function<bool()> closeWindows_;
    QWidget* window_;
    std::unique_ptr<Database> db_;
};
