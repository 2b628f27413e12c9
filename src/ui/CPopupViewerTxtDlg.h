#pragma once

#include <QDialog>
#include <QTimer>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The text viewer: a long text in a fixed-pitch font with a search field.
// Pressing F3 searches; held, it repeats the search about three times a second.
class CPopupViewerTxtDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kF3PollMs = 25;
    static constexpr int kF3PauseMs = 300;

    // An empty title keeps the caption "File view".
    explicit CPopupViewerTxtDlg(const QString &text, const QString &title = QString(), QWidget *parent = nullptr);

    // Looks for the search field's text, case-insensitively, one character
    // after the previous match, or from the start when there was none or the
    // previous search failed. A match is selected and scrolled into view.
    bool search();
    // One check of the F3 key: searches when it is down. Returns whether it
    // searched; the next check then waits kF3PauseMs instead of kF3PollMs.
    bool pollF3();
    bool f3Down() const { return m_f3Down; }

    QString text() const;
    QString selectedText() const;
    qsizetype selectionStart() const;
    QPlainTextEdit *edit() const { return m_edit; }
    QLineEdit *searchField() const { return m_searchField; }
    QPushButton *searchButton() const { return m_searchButton; }
    QPushButton *closeButton() const { return m_closeButton; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPlainTextEdit *m_edit;
    QLineEdit *m_searchField;
    QPushButton *m_searchButton;
    QPushButton *m_closeButton;
    // The document's text: its positions are the edit's cursor positions.
    QString m_documentText;
    qsizetype m_lastMatch = -1;
    bool m_f3Down = false;
    bool m_watchingKeys = false;
    QTimer m_f3Timer;
};
