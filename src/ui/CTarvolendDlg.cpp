#include "ui/CTarvolendDlg.h"

#include "app/CTarvolendApp.h"
#include "ui/QtPrompter.h"

#include <QLabel>
#include <QVBoxLayout>

CTarvolendDlg::CTarvolendDlg(CTarvolendApp &app, QtPrompter &prompter, QWidget *parent)
    : QDialog(parent), m_app(app), m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("Tarvolend - July 2024"));
    m_prompter.setParent(this);
    // The window reads the settings and empties the workspace once more as it opens.
    m_app.prepare(m_prompter);
    m_app.ignoreList.loadIgnoreList(m_prompter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Zip folder: ") + m_app.settings.zipFolders, this));
    resize(900, 600);
}
