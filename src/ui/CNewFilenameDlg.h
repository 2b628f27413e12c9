#pragma once

#include <QDialog>

class QLineEdit;

// "New Filename": asks for one name. exec() answers 1 after OK, 0 otherwise.
class CNewFilenameDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CNewFilenameDlg(const QString &text, QWidget *parent = nullptr);

    // The proposed name until OK, then the entered one.
    QString text() const { return m_text; }
    QLineEdit *edit() const { return m_edit; }

    void accept() override;

private:
    QString m_text;
    QLineEdit *m_edit;
};
