#pragma once
// The one version number of the program, account-tool and the package; it
// comes from the build (the project's VERSION).

#include <QString>

QString programVersion();
