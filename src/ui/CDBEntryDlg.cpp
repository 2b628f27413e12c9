/*
 * Edits db.currentEntry. Publisher, genre, year and languages appear as plain labels, and every
 * other field gets a line edit or check box whose object name is its field name. Three static
 * tables pair each name with an EntryRecord member pointer, so the constructor, accept() and the
 * tests all reach the same widget through findChild. The two lookups only fill edits. Nothing
 * reaches the record until accept() copies every table's widgets back, so Cancel leaves
 * currentEntry untouched.
 */
#include "ui/CDBEntryDlg.h"

#include "base/ScanfNumber.h"
#include "database/CollectionDb.h"
#include "database/PickList.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One text edit: the object name it is found by, the label beside it, the record member it fills
// and is written back to, and how accept() stores it.
struct TextField
{
    const char *name;
    const char *label;
    // Used as e.*field both to seed the edit in the constructor and to store its text in accept().
    QString EntryRecord::*field;
    // When true, accept() stores text.trimmed(). The 8.3 name, URL, notes, play and setup are
    // stored exactly as typed, spaces included.
    bool trimmed;
};

// The edits of texts, in the window's order.
const TextField kTextFields[] = {
    {"version", "Version:", &EntryRecord::version, true},
    {"release", "Release:", &EntryRecord::release, true},
    {"titleBox", "Title (box)", &EntryRecord::titleBox, true},
    {"titleQualifier", "Title qualifier", &EntryRecord::titleQualifier, true},
    {"titleScreen", "Title (screen)", &EntryRecord::titleScreen, true},
    {"titleTranslation", "Title (translated)", &EntryRecord::titleTranslation, true},
    {"titleTransliteration", "Title (translit'ed)", &EntryRecord::titleTransliteration, true},
    {"name83", "8.3 name", &EntryRecord::name83, false},
    {"mobyURL", "Moby URL", &EntryRecord::mobyURL, false},
    {"notes", "Notes", &EntryRecord::notes, false},
    {"play", "Play", &EntryRecord::play, false},
    {"setup", "Setup", &EntryRecord::setup, false},
};

// One check box per bool member. Its checked state is copied straight across, with no conversion.
struct FlagField
{
    const char *name;
    const char *label;
    bool EntryRecord::*field;
};

// Nine boxes laid out three to a row inside "Source Media", in this order.
const FlagField kMediaBoxes[] = {
    {"media360k", "360k", &EntryRecord::media360k},    {"media720k", "720k", &EntryRecord::media720k},
    {"media1200k", "1200k", &EntryRecord::media1200k}, {"media1440k", "1440k", &EntryRecord::media1440k},
    {"mediaCart", "Cart", &EntryRecord::mediaCart},    {"mediaDL", "DLC", &EntryRecord::mediaDL},
    {"mediaCD", "CD", &EntryRecord::mediaCD},          {"mediaHome", "Hbrew", &EntryRecord::mediaHome},
    {"cdAudio", "CD Audio", &EntryRecord::cdAudio},
};

// Kept out of the media group and placed on their own row under it.
const FlagField kOtherBoxes[] = {
    {"demo", "Demo", &EntryRecord::demo},
    {"installer", "Installer", &EntryRecord::installer},
};

// Numbers carry no label, because the constructor builds the ID rows by hand. accept() uses only
// the name to find each edit.
struct NumberField
{
    const char *name;
    qint32 EntryRecord::*field;
};

// accept() looks each edit up by these names, so they must match the names the constructor passes
// to addEdit for the two ID rows.
const NumberField kNumberFields[] = {
    {"majorID", &EntryRecord::majorID},
    {"minorID", &EntryRecord::minorID},
    {"dfMajorID", &EntryRecord::dfMajorID},
    {"dfMinorID", &EntryRecord::dfMinorID},
};

// An empty value shows the placeholder instead. Plain-text format shows characters such as '<'
// literally rather than as rich text.
QLabel *shown(const QString &value, const QString &placeholder, QWidget *parent)
{
    auto *label = new QLabel(value.isEmpty() ? placeholder : value, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// Reads the entry once to seed the widgets. From then on the widgets hold the values, and the
// record is left alone until accept().
CDBEntryDlg::CDBEntryDlg(CollectionDb &db, DatabaseDialogs &pickLists, QWidget *parent)
    : QDialog(parent), m_db(db), m_pickLists(pickLists)
{
    const EntryRecord &e = m_db.currentEntry;
    setWindowTitle(e.fileName);

    // Version and release come first from the text table, but they are placed here by name, beside
    // the fixed labels.
    auto *fixed = new QFormLayout;
    fixed->addRow(QStringLiteral("Publisher:"), shown(e.publisher, QStringLiteral("--"), this));
    fixed->addRow(QStringLiteral("Genre:"), shown(e.genre, QStringLiteral("--"), this));
    fixed->addRow(QStringLiteral("Year:"), shown(e.year, QStringLiteral("----"), this));
    fixed->addRow(QStringLiteral("Version:"), addEdit(QStringLiteral("version"), e.version));
    fixed->addRow(QStringLiteral("Release:"), addEdit(QStringLiteral("release"), e.release));

    auto *media = new QGroupBox(QStringLiteral("Source Media"), this);
    auto *mediaGrid = new QGridLayout(media);
    int at = 0;
    for (const FlagField &f : kMediaBoxes) {
        auto *check = new QCheckBox(QLatin1String(f.label), media);
        check->setObjectName(QLatin1String(f.name));
        check->setChecked(e.*f.field);
        // Index into a three-column grid: the fifth box, "Cart" (at 4), goes to row 1, column 1.
        mediaGrid->addWidget(check, at / 3, at % 3);
        ++at;
    }
    auto *others = new QHBoxLayout;
    for (const FlagField &f : kOtherBoxes) {
        auto *check = new QCheckBox(QLatin1String(f.label), this);
        check->setObjectName(QLatin1String(f.name));
        check->setChecked(e.*f.field);
        others->addWidget(check);
    }
    others->addStretch();

    auto *titles = new QFormLayout;
    // Empty placeholder: an entry with no languages shows a blank label, not dashes.
    titles->addRow(QStringLiteral("Language(s):"), shown(e.languageText, QString(), this));
    for (const TextField &f : kTextFields) {
        const QString name = QLatin1String(f.name);
        // These two edits already exist in the fixed form. A second edit with the same object name
        // would leave findChild returning either one.
        if (name == QStringLiteral("version") || name == QStringLiteral("release"))
            continue;
        titles->addRow(QLatin1String(f.label), addEdit(name, e.*f.field));
    }

    // IDs are shown through QString::number, so an ID of zero appears as "0" rather than as an
    // empty edit.
    auto *ids = new QHBoxLayout;
    ids->addWidget(new QLabel(QStringLiteral("MajorID . MinorID"), this));
    ids->addWidget(addEdit(QStringLiteral("majorID"), QString::number(e.majorID)));
    ids->addWidget(new QLabel(QStringLiteral("."), this));
    ids->addWidget(addEdit(QStringLiteral("minorID"), QString::number(e.minorID)));
    auto *lookup = new QPushButton(QStringLiteral("Lookup"), this);
    lookup->setObjectName(QStringLiteral("titleLookup"));
    // Keeps Return from firing a lookup when this button has the focus.
    lookup->setAutoDefault(false);
    lookup->setToolTip(QStringLiteral("Make this entry the next variant of a title picked from the database"));
    ids->addWidget(lookup);

    auto *derived = new QGroupBox(QStringLiteral("Derived From"), this);
    auto *derivedRow = new QHBoxLayout(derived);
    derivedRow->addWidget(new QLabel(QStringLiteral("MajorID . MinorID"), derived));
    derivedRow->addWidget(addEdit(QStringLiteral("dfMajorID"), QString::number(e.dfMajorID)));
    derivedRow->addWidget(new QLabel(QStringLiteral("."), derived));
    derivedRow->addWidget(addEdit(QStringLiteral("dfMinorID"), QString::number(e.dfMinorID)));
    // Not in any table, so accept() never writes it. It only feeds derivedFromLookup().
    QLineEdit *search = addEdit(QStringLiteral("derivedSearch"), QString());
    search->setToolTip(QStringLiteral("A name to look for among the database's entries"));
    // Stretch 1 gives the search edit the row's spare width.
    derivedRow->addWidget(search, 1);
    auto *derivedLookup = new QPushButton(QStringLiteral("Lookup"), derived);
    derivedLookup->setObjectName(QStringLiteral("derivedLookup"));
    derivedLookup->setAutoDefault(false);
    derivedLookup->setToolTip(QStringLiteral("Take the title this one derives from from the database"));
    derivedRow->addWidget(derivedLookup);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDBEntryDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDBEntryDlg::reject);
    connect(lookup, &QPushButton::clicked, this, &CDBEntryDlg::titleLookup);
    connect(derivedLookup, &QPushButton::clicked, this, &CDBEntryDlg::derivedFromLookup);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fixed);
    layout->addWidget(media);
    layout->addLayout(others);
    layout->addLayout(titles);
    layout->addLayout(ids);
    layout->addWidget(derived);
    layout->addWidget(buttons);
    setMinimumWidth(560);
}

// The object name is the key that edit(), accept() and the tests use. A widget added to the
// Derived From group is reparented to that group, but findChild searches recursively, so it is
// still found.
QLineEdit *CDBEntryDlg::addEdit(const QString &field, const QString &text)
{
    auto *line = new QLineEdit(text, this);
    line->setObjectName(field);
    return line;
}

// Recursive search by object name. It returns null for a name no edit carries.
QLineEdit *CDBEntryDlg::edit(const QString &field) const { return findChild<QLineEdit *>(field); }

QCheckBox *CDBEntryDlg::box(const QString &field) const { return findChild<QCheckBox *>(field); }

// Fills only the edits. The record changes only if OK follows.
void CDBEntryDlg::titleLookup()
{
    // The :: prefix reaches the free function; unqualified, the name would resolve to this member.
    const std::optional<LookupResult> found = ::titleLookup(m_db, m_pickLists);
    if (!found)
        return;
    edit(QStringLiteral("majorID"))->setText(QString::number(found->majorID));
    edit(QStringLiteral("minorID"))->setText(QString::number(found->minorID));
    // A result without a URL keeps whatever the URL edit holds.
    if (found->mobyURL)
        edit(QStringLiteral("mobyURL"))->setText(*found->mobyURL);
}

// Searches with the text in the derivedSearch edit. A hit fills the Derived From IDs, and also the
// entry's own URL edit when the result carries a URL.
void CDBEntryDlg::derivedFromLookup()
{
    const std::optional<LookupResult> found =
        ::derivedFromLookup(m_db, edit(QStringLiteral("derivedSearch"))->text(), m_pickLists);
    if (!found)
        return;
    edit(QStringLiteral("dfMajorID"))->setText(QString::number(found->majorID));
    edit(QStringLiteral("dfMinorID"))->setText(QString::number(found->minorID));
    if (found->mobyURL)
        edit(QStringLiteral("mobyURL"))->setText(*found->mobyURL);
}

void CDBEntryDlg::accept()
{
    EntryRecord &e = m_db.currentEntry;
    // Every name in the table has an edit, because the constructor creates one per entry (version
    // and release in the fixed form, the rest in the titles loop).
    for (const TextField &f : kTextFields) {
        const QString text = edit(QLatin1String(f.name))->text();
        e.*f.field = f.trimmed ? text.trimmed() : text;
    }
    for (const FlagField &f : kMediaBoxes)
        e.*f.field = box(QLatin1String(f.name))->isChecked();
    for (const FlagField &f : kOtherBoxes)
        e.*f.field = box(QLatin1String(f.name))->isChecked();
    // Only the four ID edits are parsed. A parse that succeeds stores the unsigned result through
    // a qint32 cast.
    for (const NumberField &f : kNumberFields) {
        // An empty edit, or one that does not start with a number, keeps the value.
        quint32 value = 0;
        const QString text = edit(QLatin1String(f.name))->text();
        if (!text.isEmpty() && ScanfNumber::parseDecimal(text, value))
            e.*f.field = qint32(value);
    }
    // Called last, so the dialog reports Accepted only after the record has been written.
    QDialog::accept();
}
