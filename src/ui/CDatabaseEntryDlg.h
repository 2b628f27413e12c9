#pragma once

#include <QDialog>

class QLineEdit;

// "Ignore List entry": one ignore row's filename, extension and CRC text.
class CDatabaseEntryDlg : public QDialog
{
    Q_OBJECT
public:
    CDatabaseEntryDlg(const QString &fileName, const QString &extension, const QString &crc, QWidget *parent = nullptr);

    // The texts given, or after OK the texts entered.
    QString fileName() const { return m_fileName; }
    QString extension() const { return m_extension; }
    QString crc() const { return m_crc; }

    QLineEdit *fileNameEdit() const { return m_fileNameEdit; }
    QLineEdit *extensionEdit() const { return m_extensionEdit; }
    QLineEdit *crcEdit() const { return m_crcEdit; }

    void accept() override;

private:
    QString m_fileName;
    QString m_extension;
    QString m_crc;
    QLineEdit *m_fileNameEdit;
    QLineEdit *m_extensionEdit;
    QLineEdit *m_crcEdit;
};
