/*
 * Builds the "Ad Quellion" window and ties its controls to an AdvertDetector, which does the work
 * and calls showState through its change listener each time its state changes. The dialog is also
 * the detector's AdvertReviewer, so each advert the scan finds is put to the curator in a
 * CSpamPopupViewer. After a scan, runScan copies the detector's findings into m_listed and into
 * the ListTable m_adverts that the list view shows, each row tagged with its index in m_listed.
 * removeSelectedAdverts maps the selected rows back through those tags, confirms, removes the
 * adverts under an optional journal run, then lists again what stays.
 */
#include "ui/adQuellionDlg.h"

#include "base/ColourCell.h"
#include "base/Prompter.h"
#include "repair/RepairJournal.h"
#include "ui/CSortListCtrl.h"
#include "ui/CSpamPopupViewer.h"
#include "ui/DialogUnits.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <set>

namespace {

// Sizes in dialog units; the places above y 193 are the template's own.
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kLabelHeight = 10;

// QLabel guesses rich text from the string by default; forcing plain text shows a path holding
// markup characters such as '<' exactly as it is.
QLabel *pathLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Members are built in declaration order, so m_detector takes *this as its reviewer before any
// control exists, and m_advertList, declared last, is built on an m_adverts that already exists.
adQuellionDlg::adQuellionDlg(const AdvertPaths &paths, const QString &scanFolder, Prompter &prompter,
                             const AdvertJunk &junk, QWidget *parent)
    : QDialog(parent), m_prompter(prompter), m_junk(junk), m_detector(paths, scanFolder, prompter, *this),
      m_adverts(QStringLiteral("Color,0; ZIP,250; Entry,150")),
      m_loadButton(new QPushButton(QStringLiteral("Load database"), this)),
      m_trainSpamButton(new QPushButton(QStringLiteral("Train SPAM"), this)),
      m_trainHamButton(new QPushButton(QStringLiteral("Train HAM"), this)),
      m_browseButton(new QPushButton(QStringLiteral("Browse"), this)),
      m_goButton(new QPushButton(QStringLiteral("Go!"), this)),
      m_spamSamplesButton(new QPushButton(QStringLiteral("Change"), this)),
      m_hamSamplesButton(new QPushButton(QStringLiteral("Change"), this)),
      m_removeButton(new QPushButton(QStringLiteral("Remove from these ZIPs"), this)),
      m_databaseLabel(new QLabel(this)), m_folderLabel(new QLabel(this)), m_scanLabel(new QLabel(this)),
      m_spamSamplesLabel(pathLabel(this)), m_hamSamplesLabel(pathLabel(this)),
      m_advertList(new CSortListCtrl(m_adverts, this))
{
    setWindowTitle(QStringLiteral("Ad Quellion"));
    auto *browseLabel = new QLabel(QStringLiteral("Browse for zip files to scan"), this);
    auto *spamCaption = new QLabel(QStringLiteral("Advert samples (Train SPAM):"), this);
    auto *hamCaption = new QLabel(QStringLiteral("Ordinary samples (Train HAM):"), this);
    auto *advertCaption = new QLabel(QStringLiteral("Adverts confirmed in the last scan:"), this);
    auto *okButton = new QPushButton(QStringLiteral("OK"), this);
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    okButton->setDefault(true);

    // Each rect is x, y, width, height in dialog units, turned into pixels by DialogUnits for this
    // window; the fixed size below holds the lowest control, the remove button, whose bottom is
    // 350 + 14 = 364 of the 371 units.
    const DialogUnits du(this);
    m_loadButton->setGeometry(du.rect(7, 14, 70, kButtonHeight));
    m_databaseLabel->setGeometry(du.rect(89, 18, 100, kLabelHeight));
    m_trainHamButton->setGeometry(du.rect(198, 7, kButtonWidth, kButtonHeight));
    browseLabel->setGeometry(du.rect(7, 59, 180, kLabelHeight));
    m_browseButton->setGeometry(du.rect(7, 71, kButtonWidth, kButtonHeight));
    m_folderLabel->setGeometry(du.rect(7, 90, 241, kLabelHeight));
    m_trainSpamButton->setGeometry(du.rect(198, 107, kButtonWidth, kButtonHeight));
    m_goButton->setGeometry(du.rect(7, 127, kButtonWidth, kButtonHeight));
    m_scanLabel->setGeometry(du.rect(7, 146, 180, kLabelHeight));
    okButton->setGeometry(du.rect(198, 155, kButtonWidth, kButtonHeight));
    cancelButton->setGeometry(du.rect(198, 172, kButtonWidth, kButtonHeight));
    // Below the template: the sample folders and the adverts found.
    spamCaption->setGeometry(du.rect(7, 193, 180, kLabelHeight));
    m_spamSamplesLabel->setGeometry(du.rect(7, 204, 186, kLabelHeight));
    m_spamSamplesButton->setGeometry(du.rect(198, 199, kButtonWidth, kButtonHeight));
    hamCaption->setGeometry(du.rect(7, 218, 180, kLabelHeight));
    m_hamSamplesLabel->setGeometry(du.rect(7, 229, 186, kLabelHeight));
    m_hamSamplesButton->setGeometry(du.rect(198, 224, kButtonWidth, kButtonHeight));
    advertCaption->setGeometry(du.rect(7, 245, 241, kLabelHeight));
    m_advertList->setGeometry(du.rect(7, 256, 241, 90));
    m_removeButton->setGeometry(du.rect(7, 350, 100, kButtonHeight));
    setFixedSize(du.size(255, 371));
    // Tab order follows the window's controls as listed, not their places.
    setTabOrder(m_loadButton, m_trainSpamButton);
    setTabOrder(m_trainSpamButton, m_trainHamButton);
    setTabOrder(m_trainHamButton, m_browseButton);
    setTabOrder(m_browseButton, m_goButton);
    setTabOrder(m_goButton, okButton);
    setTabOrder(okButton, cancelButton);
    setTabOrder(cancelButton, m_spamSamplesButton);
    setTabOrder(m_spamSamplesButton, m_hamSamplesButton);
    setTabOrder(m_hamSamplesButton, m_advertList);
    setTabOrder(m_advertList, m_removeButton);

    m_loadButton->setToolTip(QStringLiteral("Read both token files (spam.tok and ham.tok), adding what they hold to "
                                            "the tables"));
    m_trainSpamButton->setToolTip(QStringLiteral("Learn the words of every file in the advert samples folder and "
                                                 "save the spam tokens"));
    m_trainHamButton->setToolTip(QStringLiteral("Learn the words of every file in the ordinary samples folder and "
                                                "save the ham tokens"));
    m_browseButton->setToolTip(QStringLiteral("Choose the folder of ZIPs to scan (its subfolders too)"));
    m_goButton->setToolTip(QStringLiteral("Read every small file of the ZIPs and show each one that looks like an "
                                          "advert for your verdict"));
    m_spamSamplesButton->setToolTip(QStringLiteral("Choose the folder of advert files \"Train SPAM\" learns from"));
    m_hamSamplesButton->setToolTip(QStringLiteral("Choose the folder of ordinary files \"Train HAM\" learns from"));
    m_removeButton->setToolTip(QStringLiteral("Delete the selected adverts from their ZIPs, a copy of each going to "
                                              "the junk archive first"));
    okButton->setToolTip(QStringLiteral("Close the window; what was learnt is saved already"));
    cancelButton->setToolTip(QStringLiteral("Close the window; what was learnt is saved already"));
    m_advertList->setToolTip(QStringLiteral("Every entry answered \"YES, Spam!\" in the last scan, with its ZIP"));

    // These buttons only forward to the detector, which reports its changes through the listener
    // set below, so no label is updated here.
    connect(m_loadButton, &QPushButton::clicked, this, [this] { m_detector.loadDatabase(); });
    connect(m_trainSpamButton, &QPushButton::clicked, this, [this] { m_detector.trainSpam(); });
    connect(m_trainHamButton, &QPushButton::clicked, this, [this] { m_detector.trainHam(); });
    connect(m_browseButton, &QPushButton::clicked, this, [this] { m_detector.browse(); });
    connect(m_spamSamplesButton, &QPushButton::clicked, this, [this] { m_detector.browseSpamSamples(); });
    connect(m_hamSamplesButton, &QPushButton::clicked, this, [this] { m_detector.browseHamSamples(); });
    // Go and Remove use the dialog's own slots, because both also refill the advert list after the
    // detector's work.
    connect(m_goButton, &QPushButton::clicked, this, &adQuellionDlg::runScan);
    connect(m_removeButton, &QPushButton::clicked, this, &adQuellionDlg::removeSelectedAdverts);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // The detector calls this on each change of its state, scans included; the direct call after
    // it fills the labels for the first time.
    m_detector.setChangeListener([this] { showState(); });
    showState();
}

// QDialog deletes its children only after this class's members are destroyed, so without this
// delete the list view would outlive m_adverts for a while.
adQuellionDlg::~adQuellionDlg() { delete m_advertList; }

void adQuellionDlg::showState()
{
    // Every label is rewritten from the detector, whatever changed; paths also go into tooltips,
    // since a long path can be cut off by the label's fixed width.
    m_databaseLabel->setText(m_detector.databaseStatus());
    m_folderLabel->setText(m_detector.scanFolder());
    m_folderLabel->setToolTip(m_detector.scanFolder());
    m_scanLabel->setText(m_detector.scanStatus());
    m_spamSamplesLabel->setText(m_detector.paths().spamSamples);
    m_spamSamplesLabel->setToolTip(m_detector.paths().spamSamples);
    m_hamSamplesLabel->setText(m_detector.paths().hamSamples);
    m_hamSamplesLabel->setToolTip(m_detector.paths().hamSamples);
    // Removal is offered only with a junk archive to copy into and at least one advert listed; an
    // empty selection is not checked here but makes removeSelectedAdverts return.
    m_removeButton->setEnabled(!m_junk.junkArchive.isEmpty() && !m_listed.empty());
    // The scan runs without returning to the event loop: paint the name of
    // the ZIP being read now, not when the scan is over.
    if (isVisible()) {
        m_scanLabel->repaint();
        m_databaseLabel->repaint();
    }
}

void adQuellionDlg::runScan()
{
    // scan returns only when every ZIP is read and every review answered; its findings then
    // replace whatever the list held, even when there are none.
    m_detector.scan();
    fillAdvertList(m_detector.findings());
}

void adQuellionDlg::fillAdvertList(std::vector<AdvertFinding> findings)
{
    // Taken by value so callers can move a vector in; m_listed is replaced before the table is
    // refilled, because each row's tag is its index into it.
    m_listed = std::move(findings);
    m_adverts.clear();
    const QString plain = CellColours::plain.toString();
    // The ZIP column is relative to the scan folder: with scan folder /z/ and a ZIP /z/sub/D.ZIP
    // the cell reads sub/D.ZIP, with native separators.
    const QDir scanned(m_detector.scanFolder());
    for (size_t i = 0; i < m_listed.size(); ++i) {
        const AdvertFinding &f = m_listed[i];
        m_adverts.appendRow({plain, QDir::toNativeSeparators(scanned.relativeFilePath(f.zipPath)), f.entryName},
                            qint32(i));
    }
    // All of them, until the curator says otherwise.
    m_adverts.selectAll();
    showState();
}

void adQuellionDlg::removeSelectedAdverts()
{
    // The findings are copied out of m_listed, because fillAdvertList at the end replaces it; rows
    // are read through their tags, so the table's row order does not matter.
    std::vector<AdvertFinding> chosen;
    // A set counts each ZIP once: three adverts chosen from two ZIPs make the question read
    // "Remove 3 advert file(s) from 2 ZIP(s)?".
    std::set<QString> zips;
    std::vector<AdvertFinding> unchosen;
    for (int row = 0; row < m_adverts.rowCount(); ++row) {
        const AdvertFinding &f = m_listed[size_t(m_adverts.rowTag(row))];
        if (m_adverts.isSelected(row)) {
            chosen.push_back(f);
            zips.insert(f.zipPath);
        } else {
            unchosen.push_back(f);
        }
    }
    // Nothing is asked when no row is chosen or no junk archive is set.
    if (chosen.empty() || m_junk.junkArchive.isEmpty())
        return;
    if (!m_prompter.question(QStringLiteral("Remove %1 advert file(s) from %2 ZIP(s)?\r\nEach goes to the junk "
                                            "archive first:\r\n")
                                 .arg(chosen.size())
                                 .arg(zips.size())
                             + QDir::toNativeSeparators(m_junk.junkArchive)))
        return;
    // One undoable run, named as the button is.
    const std::unique_ptr<JournalRun> run =
        m_junk.journal ? m_junk.journal->beginRun(QStringLiteral("Remove from these ZIPs")) : nullptr;
    // Without a journal, removeAdverts gets unjournaled() and nothing is recorded for undo; a run,
    // when there is one, lives until this method returns.
    const AdvertRemovalReport report =
        removeAdverts(chosen, m_junk.junkArchive, m_junk.workingFolder, m_prompter, run ? *run : unjournaled());
    // Changed ZIPs accumulate over every removal while the window is open.
    m_changedFiles += report.changed;
    QString text = QStringLiteral("Removed %1 advert file(s) from %2 ZIP(s).").arg(report.removed).arg(report.zips);
    // What stays is listed again, with the rows not chosen.
    for (const KeptAdvert &kept : report.kept) {
        text += QStringLiteral("\r\nKept ")
                + advertCaption(QFileInfo(kept.finding.zipPath).fileName(), kept.finding.entryName)
                + QStringLiteral(": ") + kept.reason;
        // Kept findings join the rows not chosen, so they stay listed and can be tried again.
        unchosen.push_back(kept.finding);
    }
    m_prompter.information(text);
    fillAdvertList(std::move(unchosen));
    // fillAdvertList selects every row; deselecting afterwards means a second click removes
    // nothing until the curator picks rows again.
    m_adverts.deselectAll();
}

ReviewAnswer adQuellionDlg::reviewAdvert(const QString &caption, const QString &text)
{
    // The viewer is run modally by exec and lives only for this one answer.
    CSpamPopupViewer viewer(caption, text, this);
    // Adverts from boards are drawn in ASCII art: letters of one width keep it whole.
    viewer.edit()->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Any result other than the three answer buttons, such as closing the viewer, counts as
    // Closed.
    switch (viewer.exec()) {
    case CSpamPopupViewer::Spam:
        return ReviewAnswer::Spam;
    case CSpamPopupViewer::NotSpam:
        return ReviewAnswer::NotSpam;
    case CSpamPopupViewer::Uncle:
        return ReviewAnswer::Uncle;
    default:
        return ReviewAnswer::Closed;
    }
}
