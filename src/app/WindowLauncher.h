#pragma once

#include <QString>

#include <cstdio>

// The desktop window is a module beside the program, opened only when the
// window is wanted, so batch runs never load Qt's widget and graphics
// libraries.
namespace WindowLauncher {

// The module's file name in the program's folder.
QString moduleFileName();

// The program's folder, asked before the window makes its application object:
// Qt answers only while one exists, so a short-lived one is made and removed.
QString programFolder(int argc, char **argv);

// Opens the module in folder and runs the window until it closes. When the
// module cannot be opened or lacks its entry point, says why on errors and
// gives 2.
int run(const QString &folder, int &argc, char **argv, std::FILE *errors);

} // namespace WindowLauncher
