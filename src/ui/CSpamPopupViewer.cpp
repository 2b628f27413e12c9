/*
 * Shows one suspected advert for review in a modal dialog. The text sits in a read-only, unwrapped
 * pane above three answer buttons. Each button ends the dialog with its own Result code, so exec()
 * returns 1, 2 or 3, while closing it any other way leaves QDialog's Rejected, 0. Line endings are
 * turned into LF before the text is shown.
 */
#include "ui/CSpamPopupViewer.h"

#include "ui/DialogUnits.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CSpamPopupViewer::CSpamPopupViewer(const QString &caption, const QString &text, QWidget *parent)
    : QDialog(parent), m_edit(new QPlainTextEdit(this)),
      m_spamButton(new QPushButton(QStringLiteral("YES, Spam!"), this)),
      m_notSpamButton(new QPushButton(QStringLiteral("NOT Spam"), this)),
      m_uncleButton(new QPushButton(QStringLiteral("Uncle!"), this))
{
    setWindowTitle(caption);
    setSizeGripEnabled(true);

    // DOS texts end lines with CR LF, and now and then with a lone CR.
    QString shown = text;
    // CR LF must go first: on "a\r\nb", replacing lone CRs first would give "a\n\nb", a blank line
    // that is not in the file.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    m_edit->setReadOnly(true);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setPlainText(shown);

    // No default button: Return must not answer for the curator.
    for (QPushButton *button : {m_spamButton, m_notSpamButton, m_uncleButton})
        button->setAutoDefault(false);
    connect(m_spamButton, &QPushButton::clicked, this, [this] { done(Spam); });
    connect(m_notSpamButton, &QPushButton::clicked, this, [this] { done(NotSpam); });
    connect(m_uncleButton, &QPushButton::clicked, this, [this] { done(Uncle); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_spamButton);
    buttons->addWidget(m_notSpamButton);
    // The stretch pushes "Uncle!" to the right edge, apart from the two verdicts.
    buttons->addStretch();
    buttons->addWidget(m_uncleButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_edit, 1);
    layout->addLayout(buttons);
    resize(DialogUnits(this).size(342, 224));
}
