#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The "Progress..." window: a heading line, a three-line detail and, when the
// amount of work is known, a count ("1,234 of 5,000") and a bar. Cancel asks
// the work to stop at its next item; Escape hides the window, the work goes
// on. While it shows, the other windows take no input, since the work lets
// the event loop run between items.
class CProgressDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CProgressDlg(QWidget *parent = nullptr);
    void setTexts(const QString &heading, const QString &detail);
    void setCount(qint64 done, qint64 total);
    QString heading() const;
    QString detail() const;
    QString countText() const;
    bool cancelled() const { return m_cancelled; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void reject() override { hide(); }

private:
    QLabel *m_heading;
    QLabel *m_detail;
    QLabel *m_count;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    bool m_cancelled = false;
};
