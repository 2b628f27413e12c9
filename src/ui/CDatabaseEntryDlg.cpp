/*
 * Edits one ignore-list row, held in three line edits seeded from the given texts. The stored
 * texts change only in accept(), so after Cancel or Escape the getters still return what the
 * caller passed in.
 */
#include "ui/CDatabaseEntryDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

CDatabaseEntryDlg::CDatabaseEntryDlg(const QString &fileName, const QString &extension, const QString &crc,
                                     QWidget *parent)
    : QDialog(parent), m_fileName(fileName), m_extension(extension), m_crc(crc),
      m_fileNameEdit(new QLineEdit(fileName, this)), m_extensionEdit(new QLineEdit(extension, this)),
      m_crcEdit(new QLineEdit(crc, this))
{
    setWindowTitle(QStringLiteral("Ignore List entry"));
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Filename:"), m_fileNameEdit);
    form->addRow(QStringLiteral("Extension:"), m_extensionEdit);
    form->addRow(QStringLiteral("CRC:"), m_crcEdit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDatabaseEntryDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDatabaseEntryDlg::reject);
    form->addRow(buttons);
    setMinimumWidth(320);
}

void CDatabaseEntryDlg::accept()
{
    // Copied exactly as typed. No trimming is done, and the CRC text is not checked.
    m_fileName = m_fileNameEdit->text();
    m_extension = m_extensionEdit->text();
    m_crc = m_crcEdit->text();
    QDialog::accept();
}
