#pragma once

class IgnoreList;
class Prompter;
class QWidget;

// "Ignore files configuration": shows Scoring Options and, when it saved
// changes, reloads the list so the lookup maps follow the rewritten file.
// Returns whether the list changed.
bool runScoringOptions(IgnoreList &ignoreList, Prompter &prompter, QWidget *parent = nullptr);
