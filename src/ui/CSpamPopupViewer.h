#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// The review window: the text of a file the classifier calls an advert,
// captioned with its entry name. exec() gives the answer: 1 "YES, Spam!",
// 2 "NOT Spam", 3 "Uncle!", 0 when it is closed any other way.
class CSpamPopupViewer : public QDialog
{
    Q_OBJECT
public:
    enum Result {
        Closed = 0,
        Spam = 1,
        NotSpam = 2,
        Uncle = 3,
    };

    CSpamPopupViewer(const QString &caption, const QString &text, QWidget *parent = nullptr);

    QPlainTextEdit *edit() const { return m_edit; }
    QPushButton *spamButton() const { return m_spamButton; }
    QPushButton *notSpamButton() const { return m_notSpamButton; }
    QPushButton *uncleButton() const { return m_uncleButton; }

private:
    QPlainTextEdit *m_edit;
    QPushButton *m_spamButton;
    QPushButton *m_notSpamButton;
    QPushButton *m_uncleButton;
};
