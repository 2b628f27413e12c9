#pragma once

#include <QDialog>

class CTarvolendApp;
class QtPrompter;

// The main window.
class CTarvolendDlg : public QDialog
{
    Q_OBJECT
public:
    CTarvolendDlg(CTarvolendApp &app, QtPrompter &prompter, QWidget *parent = nullptr);

private:
    CTarvolendApp &m_app;
    QtPrompter &m_prompter;
};
