#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// The modeless "Progress..." window: a heading line, a three-line detail and
// a bar when the amount of work is known. Escape hides it; the work goes on.
class CProgressDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CProgressDlg(QWidget *parent = nullptr);
    void setTexts(const QString &heading, const QString &detail);
    void setCount(qint64 done, qint64 total);
    QString heading() const;
    QString detail() const;

protected:
    void reject() override { hide(); }

private:
    QLabel *m_heading;
    QLabel *m_detail;
    QProgressBar *m_bar;
};
