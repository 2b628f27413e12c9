/*
 * Runs the Scoring Options dialog modally and reloads the ignore list from its file only when that
 * dialog reports a change.
 */
#include "ui/IgnoreCommands.h"

#include "audit/IgnoreList.h"
#include "ui/CScoringSetupDlg.h"

bool runScoringOptions(IgnoreList &ignoreList, Prompter &prompter, QWidget *parent)
{
    CScoringSetupDlg dialog(ignoreList, prompter, parent);
    dialog.exec();
    if (!dialog.listChanged())
        return false;
    ignoreList.loadIgnoreList(prompter);
    return true;
}
