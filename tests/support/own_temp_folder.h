#pragma once
// A fresh temporary folder of the test's own that the program uses as its
// temporary folder (TMPDIR) while the object lives, so that what the code
// under test leaves there can be seen; the earlier setting comes back after.

#include <QDir>
#include <QTemporaryDir>

class OwnTemporaryFolder {
public:
    OwnTemporaryFolder() : before_(qgetenv("TMPDIR")), had_(qEnvironmentVariableIsSet("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(dir_.path()));
    }
    ~OwnTemporaryFolder()
    {
        if (had_)
            qputenv("TMPDIR", before_);
        else
            qunsetenv("TMPDIR");
    }
    OwnTemporaryFolder(const OwnTemporaryFolder&) = delete;
    OwnTemporaryFolder& operator=(const OwnTemporaryFolder&) = delete;

    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    QStringList entries() const { return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot); }

private:
    QTemporaryDir dir_;
    QByteArray before_;
    bool had_;
};
