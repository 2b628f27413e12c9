#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The hex viewer: a dump under a fixed header line. Its "Strings" button
// closes it and asks the caller for the list of printable strings instead.
class CPopupViewerDlg : public QDialog
{
    Q_OBJECT
public:
    CPopupViewerDlg(const QString &dumpText, const QString &title, QWidget *parent = nullptr);

    // Whether "Strings" closed the window.
    bool stringsRequested() const { return m_stringsRequested; }

    QString text() const;
    QString headerText() const;
    QPlainTextEdit *edit() const { return m_edit; }
    QPushButton *stringsButton() const { return m_strings; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onStrings();

    QLabel *m_header;
    QPlainTextEdit *m_edit;
    QPushButton *m_strings;
    bool m_stringsRequested = false;
};
