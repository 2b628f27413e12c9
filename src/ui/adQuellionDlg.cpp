#include "ui/adQuellionDlg.h"

#include "ui/CSpamPopupViewer.h"
#include "ui/DialogUnits.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Sizes in dialog units; the places are the template's own.
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kLabelHeight = 10;

} // namespace

adQuellionDlg::adQuellionDlg(const AdvertPaths &paths, const QString &scanFolder, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_detector(paths, scanFolder, prompter, *this),
      m_loadButton(new QPushButton(QStringLiteral("Load database"), this)),
      m_trainSpamButton(new QPushButton(QStringLiteral("Train SPAM"), this)),
      m_trainHamButton(new QPushButton(QStringLiteral("Train HAM"), this)),
      m_browseButton(new QPushButton(QStringLiteral("Browse"), this)),
      m_goButton(new QPushButton(QStringLiteral("Go!"), this)), m_databaseLabel(new QLabel(this)),
      m_folderLabel(new QLabel(this)), m_scanLabel(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Ad Quellion"));
    auto *browseLabel = new QLabel(QStringLiteral("Browse for zip files to scan"), this);
    auto *okButton = new QPushButton(QStringLiteral("OK"), this);
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    okButton->setDefault(true);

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
    setFixedSize(du.size(255, 193));
    // Tab order follows the window's controls as listed, not their places.
    setTabOrder(m_loadButton, m_trainSpamButton);
    setTabOrder(m_trainSpamButton, m_trainHamButton);
    setTabOrder(m_trainHamButton, m_browseButton);
    setTabOrder(m_browseButton, m_goButton);
    setTabOrder(m_goButton, okButton);
    setTabOrder(okButton, cancelButton);

    connect(m_loadButton, &QPushButton::clicked, this, [this] { m_detector.loadDatabase(); });
    connect(m_trainSpamButton, &QPushButton::clicked, this, [this] { m_detector.trainSpam(); });
    connect(m_trainHamButton, &QPushButton::clicked, this, [this] { m_detector.trainHam(); });
    connect(m_browseButton, &QPushButton::clicked, this, [this] { m_detector.browse(); });
    connect(m_goButton, &QPushButton::clicked, this, [this] { m_detector.scan(); });
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    m_detector.setChangeListener([this] { showState(); });
    showState();
}

void adQuellionDlg::showState()
{
    m_databaseLabel->setText(m_detector.databaseStatus());
    m_folderLabel->setText(m_detector.scanFolder());
    m_folderLabel->setToolTip(m_detector.scanFolder());
    m_scanLabel->setText(m_detector.scanStatus());
    // The scan runs without returning to the event loop: paint the name of
    // the ZIP being read now, not when the scan is over.
    if (isVisible()) {
        m_scanLabel->repaint();
        m_databaseLabel->repaint();
    }
}

ReviewAnswer adQuellionDlg::reviewAdvert(const QString &entryName, const QString &text)
{
    CSpamPopupViewer viewer(entryName, text, this);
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
