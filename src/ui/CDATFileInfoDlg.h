#pragma once

#include "catalogue/CatalogueTypes.h"

#include <QDialog>

class Catalogue;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The DAT information window. Info mode shows the loaded catalogue's header
// read-only; make mode collects the header of a DAT about to be written,
// with the build options.
class CDATFileInfoDlg : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Make, Info };

    CDATFileInfoDlg(Mode mode, QWidget *parent = nullptr);
    // Info mode for the loaded catalogue: its header, and its counts when a
    // DAT is loaded.
    static void showInfo(const Catalogue &catalogue, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }

    void setHeader(const DatHeader &header);
    // The seven fields as they stand.
    DatHeader header() const;
    // ".DAT contains %d zip files with %d files"
    void setCounts(quint32 gameCount, qint32 fileCount);
    QString summaryText() const;

    bool recursiveBuild() const;
    bool skipDupeFiles() const;

    QLineEdit *titleEdit() const { return m_title; }
    QLineEdit *descriptionEdit() const { return m_description; }
    QLineEdit *versionEdit() const { return m_version; }
    QLineEdit *dateEdit() const { return m_date; }
    QLineEdit *authorEdit() const { return m_author; }
    QLineEdit *websiteEdit() const { return m_website; }
    QPlainTextEdit *commentsEdit() const { return m_comments; }
    QCheckBox *recursiveBox() const { return m_recursive; }
    QCheckBox *skipDupesBox() const { return m_skipDupes; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    Mode m_mode;
    QLineEdit *m_title;
    QLineEdit *m_description;
    QLineEdit *m_version;
    QLineEdit *m_date;
    QLineEdit *m_author;
    QLineEdit *m_website;
    QPlainTextEdit *m_comments;
    QCheckBox *m_recursive;
    QCheckBox *m_skipDupes;
    QLabel *m_summary;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
