/*
 * Asks for one file name. The proposed name is kept until OK is pressed, and closing any other way
 * leaves text() at the proposal.
 */
#include "ui/CNewFilenameDlg.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

CNewFilenameDlg::CNewFilenameDlg(const QString &text, QWidget *parent)
    : QDialog(parent), m_text(text), m_edit(new QLineEdit(text, this))
{
    setWindowTitle(QStringLiteral("New Filename"));
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    // Return in the edit presses OK. There is no Cancel button, so Escape is the only way out.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CNewFilenameDlg::accept);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_edit, 1);
    layout->addWidget(ok);
    // Names are long: one line across a wide window.
    setMinimumWidth(m_edit->fontMetrics().horizontalAdvance(QString(80, u'x')));
}

void CNewFilenameDlg::accept()
{
    m_text = m_edit->text();
    QDialog::accept();
}
