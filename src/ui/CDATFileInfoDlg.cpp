/*
 * Dialog for a DAT header, used in one of two modes. In Make the fields are edited and read back
 * through header(), together with the recursive and skip-dupes choices. In Info, opened by
 * showInfo, it is a read-only view of the loaded catalogue's header and counts. The constructor
 * creates every widget with the dialog as parent, lays them out and sets the mode-dependent
 * tooltips and visibility. setHeader and header() map the same seven fields in both directions,
 * and setCounts fills the summary line.
 */
#include "ui/CDATFileInfoDlg.h"

#include "catalogue/Catalogue.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Every widget has the dialog as parent, which owns and deletes them.
CDATFileInfoDlg::CDATFileInfoDlg(Mode mode, QWidget *parent)
    : QDialog(parent), m_mode(mode), m_title(new QLineEdit(this)), m_description(new QLineEdit(this)),
      m_version(new QLineEdit(this)), m_date(new QLineEdit(this)), m_author(new QLineEdit(this)),
      m_website(new QLineEdit(this)), m_comments(new QPlainTextEdit(this)),
      m_recursive(new QCheckBox(QStringLiteral("Recursive build"), this)),
      m_skipDupes(new QCheckBox(QStringLiteral("Skip dupe files"), this)), m_summary(new QLabel(this)),
      m_ok(new QPushButton(QStringLiteral("OK"), this)), m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral(".DAT file info"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Title:"), m_title);
    form->addRow(QStringLiteral("Description:"), m_description);
    form->addRow(QStringLiteral("Version:"), m_version);
    form->addRow(QStringLiteral("Date:"), m_date);
    form->addRow(QStringLiteral("Author:"), m_author);
    form->addRow(QStringLiteral("Website:"), m_website);
    form->addRow(QStringLiteral("Comments:"), m_comments);
    // Tab moves focus on instead of typing a tab into the comments.
    m_comments->setTabChangesFocus(true);
    // Room for about four lines of comments.
    m_comments->setMinimumHeight(m_comments->fontMetrics().lineSpacing() * 4);

    auto *options = new QHBoxLayout;
    options->addWidget(m_recursive);
    options->addWidget(m_skipDupes);
    options->addStretch();

    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // OK answers Enter; Cancel is kept from taking the default role when it has focus.
    m_ok->setDefault(true);
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(options);
    layout->addWidget(m_summary);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    // The tooltips say whose header the fields hold: the DAT being built or the one loaded.
    const bool make = m_mode == Mode::Make;
    const QString header = make ? QStringLiteral("The new DAT's header: ")
                                : QStringLiteral("The loaded DAT's header: ");
    m_title->setToolTip(header + QStringLiteral("its name"));
    m_description->setToolTip(header + QStringLiteral("what it catalogues"));
    m_version->setToolTip(header + QStringLiteral("its version"));
    m_date->setToolTip(header + QStringLiteral("the date it was made"));
    m_author->setToolTip(header + QStringLiteral("who made it"));
    m_website->setToolTip(header + QStringLiteral("where it is published"));
    m_comments->setToolTip(header + QStringLiteral("comments"));
    m_recursive->setToolTip(QStringLiteral("Take in the ZIPs of the folder's sub-folders too"));
    // The box's caption is the design's; what it does is run the build without its progress and warnings.
    m_skipDupes->setToolTip(QStringLiteral("Build quietly: no progress window and no warning about empty ZIPs; "
                                           "the summary still shows"));
    m_ok->setToolTip(make ? QStringLiteral("Build the DAT with this header") : QStringLiteral("Close this window"));
    m_cancel->setToolTip(QStringLiteral("Write no DAT"));

    // Info keeps OK, which accepts and closes the dialog; the recursive box is hidden and
    // skip-dupes is shown disabled.
    if (m_mode == Mode::Info) {
        // The loaded header is shown, not edited: nothing is stored on OK.
        for (QLineEdit *edit : {m_title, m_description, m_version, m_date, m_author, m_website})
            edit->setReadOnly(true);
        m_comments->setReadOnly(true);
        m_cancel->hide();
        m_recursive->hide();
        // Shown as in the make window, but it has nothing to act on here.
        m_skipDupes->setEnabled(false);
    }
}

void CDATFileInfoDlg::showInfo(const Catalogue &catalogue, QWidget *parent)
{
    CDATFileInfoDlg dialog(Mode::Info, parent);
    dialog.setHeader(catalogue.header);
    // Without a loaded DAT the summary stays empty, while the header is still shown.
    if (catalogue.datLoaded)
        dialog.setCounts(catalogue.gameCount, catalogue.fileCount);
    // Modal; the dialog ends when this returns and nothing is read back from it.
    dialog.exec();
}

void CDATFileInfoDlg::setHeader(const DatHeader &header)
{
    // title maps to name and website to homepage, the same pairing header() uses in reverse.
    m_title->setText(header.name);
    m_description->setText(header.description);
    m_version->setText(header.version);
    m_date->setText(header.date);
    m_author->setText(header.author);
    m_website->setText(header.homepage);
    m_comments->setPlainText(header.comment);
}

DatHeader CDATFileInfoDlg::header() const
{
    DatHeader header;
    header.name = m_title->text();
    header.description = m_description->text();
    header.version = m_version->text();
    header.date = m_date->text();
    header.author = m_author->text();
    header.homepage = m_website->text();
    header.comment = m_comments->toPlainText();
    return header;
}

// 3 games and 42 files give ".DAT contains 3 zip files with 42 files".
void CDATFileInfoDlg::setCounts(quint32 gameCount, qint32 fileCount)
{
    m_summary->setText(QStringLiteral(".DAT contains %1 zip files with %2 files").arg(gameCount).arg(fileCount));
}

// Plain readers of the summary label and the two check boxes, meaningful after exec returns.
QString CDATFileInfoDlg::summaryText() const { return m_summary->text(); }
bool CDATFileInfoDlg::recursiveBuild() const { return m_recursive->isChecked(); }
bool CDATFileInfoDlg::skipDupeFiles() const { return m_skipDupes->isChecked(); }
