// Rows stay true: every command that changes a ZIP leaves its row with a
// verdict for the ZIP as it is now, and the reports say when rows are not.
#include "audit/AuditTypes.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"
#include "core/CommandFixture.h"
#include "core/DialogHost.h"
#include "core/QueuedNameDialogs.h"

#include <QDir>
#include <QFileInfo>

#include <deque>
#include <vector>

namespace {

using Kind = ScriptedPrompter::Kind;

constexpr quint32 kTime = 0x1D846000; // 1994/12/04 12:00:00

using NameDialogs = QueuedNameDialogs;

// A catalogue of one game, Whole.zip (A.EXE and B.DAT), and three ZIPs:
// each half of it alone, and the whole game under another name.
class RowsStayTrue : public CommandFixture<NameDialogs>
{
protected:
    // Builds a catalogue of one game whose file sizes and CRCs come from the same bytes that go
    // into the ZIPs, so the halves and old.zip agree with it exactly. It then points the session
    // at the collection folder and lists it, so every test starts with three rows and no verdicts.
    void SetUp() override
    {
        const QByteArray a = "alpha exe";
        const QByteArray b = "beta data";
        QByteArray dat = "\xEF\xBB\xBFTarvolend (\r\n\tName:Set\r\n\tDescription: d\r\n\tVersion: 1\r\n\tDate: x\r\n"
                         "\tAuthor: a\r\n\tHomepage: h\r\n\tComment: c\r\n\r\ngame (\r\n\tname \"Whole.zip\"\r\n";
        // Each file line takes its size and CRC from the content itself: "alpha exe" gives size 9,
        // and the CRC is printed as eight zero-padded upper-case hex digits. Because of this the
        // catalogue cannot disagree with the ZIPs built below.
        for (const auto &[name, content] : {std::pair{"A.EXE", a}, std::pair{"B.DAT", b}})
            dat += QStringLiteral("\tfile ( name %1 size %2 date 1994/12/04 12:00:00 crc %3 )\r\n")
                       .arg(QString::fromLatin1(name), QString::number(content.size()),
                            QString::asprintf("%08X", ZipBuilder::crc32(content)))
                       .toUtf8();
        dat += ")\r\n";
        testutil::writeFile(m_dir.filePath(QStringLiteral("set.dat")), dat);
        // collection(QString()) is the folder path with its trailing slash, so the folder exists
        // before any ZIP is written into it.
        ASSERT_TRUE(QDir().mkpath(collection(QString())));
        ASSERT_TRUE(
            ZipBuilder().add(QStringLiteral("A.EXE"), a, kTime).write(collection(QStringLiteral("a-part.zip"))));
        ASSERT_TRUE(
            ZipBuilder().add(QStringLiteral("B.DAT"), b, kTime).write(collection(QStringLiteral("b-part.zip"))));
        // old.zip holds both files under a name other than the game's, which makes a scan of it
        // propose the rename to Whole.zip.
        ASSERT_TRUE(ZipBuilder()
                        .add(QStringLiteral("A.EXE"), a, kTime)
                        .add(QStringLiteral("B.DAT"), b, kTime)
                        .write(collection(QStringLiteral("old.zip"))));

        session.settings().workingFolder = m_dir.filePath(QStringLiteral("workspace"));
        session.settings().DOSBoxPath = m_dir.filePath(QStringLiteral("dosbox"));
        // The DOSBox folder must exist because the report tests look for TLreport.txt inside it.
        ASSERT_TRUE(QDir().mkpath(session.settings().DOSBoxPath));
        // Undo records go to this fixture's own temporary folder, which the Undo step of the
        // entry-command test reads back.
        session.journal().setFolder(m_journal.path());
        session.flags().quietMode = true;
        session.catalogue().datPath = m_dir.filePath(QStringLiteral("set.dat"));
        session.loadDat();
        // Exactly one game must load, otherwise every later score would be measured against some
        // other catalogue.
        ASSERT_EQ(session.catalogue().gameCount, 1u);
        session.scan().zipFolder = collection(QString());
        // Listing creates the rows for a-part.zip, b-part.zip and old.zip, and none of them has
        // been scanned yet.
        run(CommandId::RefreshZipList);
    }

    // The name is appended to "collection/", so an empty name yields the folder path in the
    // slash-ended form that zipFolder is given.
    QString collection(const QString &name) const { return m_dir.filePath(QStringLiteral("collection/")) + name; }
    // Selects the rows of these ZIPs, and only them.
    void select(const QStringList &names)
    {
        // Deselecting first makes the selection exactly the named rows, whatever an earlier step
        // selected.
        session.zipList().deselectAll();
        for (const QString &name : names)
            session.zipList().select(session.scan().zipRows().find(name));
    }
    // Scores old.zip, which proposes the game's name, and selects it alone.
    void scanOld()
    {
        select({QStringLiteral("old.zip")});
        ASSERT_TRUE(run(CommandId::ScanSelected));
        // Every test that starts here relies on this: old.zip was scored against the game and
        // proposes Whole.zip.
        ASSERT_EQ(newFilename(QStringLiteral("old.zip")), QStringLiteral("Whole.zip"));
    }
    const ZipRow *row(const QString &name) const
    {
        // Callers treat a null result as "no such row", which is how a renamed-away name reads as
        // "-" in newFilename.
        return session.scan().zipRows().at(session.scan().zipRows().find(name));
    }
    // What the row of this ZIP proposes; "-" when there is no such row.
    QString newFilename(const QString &name) const
    {
        const ZipRow *record = row(name);
        return record ? newFilenameText(*record) : QStringLiteral("-");
    }
    qint32 score(const QString &name) const
    {
        const ZipRow *record = row(name);
        // Returns -1 when the row is missing, has no verdict, or its verdict holds no score, so -1
        // stays apart from real scores such as 50 or 100.
        return record && record->verdict && record->verdict->score ? record->verdict->score->score : -1;
    }

    QTemporaryDir m_journal;
};

// Merging the two halves must leave the new row already scored: it proposes Whole.zip at 100, and
// no information box is raised.
TEST_F(RowsStayTrue, AMergedZipIsScoredWhereItLands)
{
    select({QStringLiteral("a-part.zip"), QStringLiteral("b-part.zip")});
    ASSERT_TRUE(run(CommandId::MergeSelected));
    EXPECT_EQ(newFilename(QStringLiteral("a-part_b-part_merged.zip")), QStringLiteral("Whole.zip"));
    EXPECT_EQ(score(QStringLiteral("a-part_b-part_merged.zip")), 100);
    EXPECT_TRUE(prompter.texts(Kind::Information).isEmpty());
}

// One way of giving old.zip the game's name: the command to run, and a step that queues dialog
// answers, a clipboard or files beforehand.
struct RenameCase
{
    const char *label;
    CommandId id;
    std::function<void(CurationSession &, NameDialogs &, ScriptedPrompter &)> answer;
};

class RenamedRows : public RowsStayTrue, public ::testing::WithParamInterface<RenameCase>
{
};

// Renamed, a row once showed nothing until scanned again by hand.
TEST_P(RenamedRows, KeepATrueVerdictUnderTheNewName)
{
    scanOld();
    GetParam().answer(session, dialogs, prompter);
    // Each of the four commands must end with collection/Whole.zip on disk, a perfect verdict on
    // that row, and no row left under old.zip.
    ASSERT_TRUE(run(GetParam().id));
    ASSERT_TRUE(QFileInfo::exists(collection(QStringLiteral("Whole.zip"))));
    EXPECT_EQ(newFilename(QStringLiteral("Whole.zip")), perfectText());
    EXPECT_EQ(row(QStringLiteral("Whole.zip"))->verdict->match, RowMatch::Perfect);
    EXPECT_EQ(newFilename(QStringLiteral("old.zip")), QStringLiteral("-"));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RenamedRows,
    ::testing::Values(RenameCase{"autoRename", CommandId::AutoRenameSelected,
                                 [](CurationSession &, NameDialogs &, ScriptedPrompter &) {}},
                      RenameCase{"renameManually", CommandId::RenameManually,
                                 [](CurationSession &, NameDialogs &d, ScriptedPrompter &) {
                                     d.names.push_back(QStringLiteral("Whole.zip"));
                                 }},
                      RenameCase{"renameFromClipboard", CommandId::RenameFromClipboard,
                                 [](CurationSession &, NameDialogs &d, ScriptedPrompter &p) {
                                     // The clipboard holds only "Whole"; the queued dialog answer
                                     // "Whole.zip" is the name the command ends up using.
                                     p.clipboard = QStringLiteral("Whole");
                                     d.names.push_back(QStringLiteral("Whole.zip"));
                                 }},
                      RenameCase{"moveToTheListedFolder", CommandId::MoveToFolder,
                                 [](CurationSession &s, NameDialogs &, ScriptedPrompter &p) {
                                     // sub/old.zip, listed recursively, moved up into the listed folder.
                                     QDir(s.scan().zipFolder).mkdir(QStringLiteral("sub"));
                                     QFile::rename(s.scan().zipFolder + QStringLiteral("old.zip"),
                                                   s.scan().zipFolder + QStringLiteral("sub/Whole.zip"));
                                     // Without recursive listing the file in sub/ would get no row
                                     // to select.
                                     s.scan().recursive = true;
                                     s.scan().listZips();
                                     s.zipList().select(s.scan().zipRows().find(QStringLiteral("sub/Whole.zip")));
                                     // Choosing the listed folder itself is what makes
                                     // MoveToFolder a rename from sub/Whole.zip to Whole.zip.
                                     p.answerChooser(s.scan().zipFolder);
                                 }}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(RowsStayTrue, EntryCommandsAndTheirUndoScanTheShownZipsRowAgain)
{
    scanOld();
    run(CommandId::ShowZipFiles);
    // Only the row whose name cell equals "B" is selected; the question text checked below
    // confirms that exactly one file was picked.
    for (int r = 0; r < session.fileList().rowCount(); ++r)
        if (session.fileList().cell(r, FileColumn::name) == QStringLiteral("B"))
            session.fileList().select(r);
    // The queued Yes answers the delete confirmation, whose text names the count and the ZIP.
    prompter.answerQuestion(true);
    ASSERT_TRUE(run(CommandId::DeleteFromZip));
    EXPECT_EQ(prompter.texts(Kind::Question), QStringList{QStringLiteral("Delete 1 file(s) from old.zip?")});
    EXPECT_EQ(row(QStringLiteral("old.zip"))->verdict->match, RowMatch::MissingFiles);
    // One of the game's two files remains, and the rescored row reads as missing files at 50.
    EXPECT_EQ(score(QStringLiteral("old.zip")), 50);

    // Undo puts B.DAT back and must rescore as well, bringing back the proposal and the score of
    // 100.
    ASSERT_TRUE(run(CommandId::Undo));
    EXPECT_EQ(newFilename(QStringLiteral("old.zip")), QStringLiteral("Whole.zip"));
    EXPECT_EQ(score(QStringLiteral("old.zip")), 100);
}

// Without a catalogue there is nothing to score against: the changed row
// no longer claims its old verdict, but keeps its numbers.
TEST_F(RowsStayTrue, WithoutACatalogueAChangedRowSaysItIsNotScanned)
{
    scanOld();
    // The catalogue is emptied after the scan, so the rename that follows has nothing to rescore
    // against.
    session.catalogue().purgeCatalogue();
    dialogs.names.push_back(QStringLiteral("renamed.zip"));
    ASSERT_TRUE(run(CommandId::RenameManually));
    const ZipRow *renamed = row(QStringLiteral("renamed.zip"));
    ASSERT_NE(renamed, nullptr);
    EXPECT_FALSE(renamed->scanned());
    EXPECT_EQ(newFilenameText(*renamed), QString());
    // score still finds a verdict with 100 in it, although scanned() is false and the name text is
    // empty.
    EXPECT_EQ(score(QStringLiteral("renamed.zip")), 100);
}

struct StaleCase
{
    const char *label;
    // Answers are queued in this order and consumed one per question.
    std::vector<bool> answers; // to "Scan them first?", then to going on as it is
    // written says whether TLreport.txt must exist afterwards; scanned says whether both part rows
    // end up scanned.
    bool written;
    bool scanned;
};

class StaleReport : public RowsStayTrue, public ::testing::WithParamInterface<StaleCase>
{
};

// Yes scans them then writes; No writes as it is; No and No stops.
TEST_P(StaleReport, SaysHowManyRowsAreNotScannedAndOffersToScanThem)
{
    // After scanOld only old.zip is scanned, so the two parts are the "2 of 3" the question
    // counts.
    scanOld();
    // Selecting a-part.zip alone lets the last check prove that the report's own scan leaves the
    // user's selection as it was.
    select({QStringLiteral("a-part.zip")});
    for (bool answer : GetParam().answers)
        prompter.answerQuestion(answer);
    ASSERT_TRUE(run(CommandId::GenerateReport));
    const QStringList questions = prompter.texts(Kind::Question);
    ASSERT_FALSE(questions.isEmpty());
    EXPECT_EQ(questions.front(),
              QStringLiteral("2 of 3 ZIPs are not scanned (or changed since their scan). Scan them first?"));
    EXPECT_EQ(QFileInfo::exists(session.settings().DOSBoxPath + QStringLiteral("/TLreport.txt")), GetParam().written);
    EXPECT_EQ(row(QStringLiteral("a-part.zip"))->scanned(), GetParam().scanned);
    EXPECT_EQ(row(QStringLiteral("b-part.zip"))->scanned(), GetParam().scanned);
    // The user's selection is kept.
    EXPECT_EQ(session.zipList().selectedRows(),
              std::vector<int>{session.scan().zipRows().find(QStringLiteral("a-part.zip"))});
}

// "yes" needs a single answer; "no" needs a second Yes to write anyway; "cancel" answers No twice,
// and no report is written.
INSTANTIATE_TEST_SUITE_P(Answers, StaleReport,
                         ::testing::Values(StaleCase{"yes", {true}, true, true},
                                           StaleCase{"no", {false, true}, true, false},
                                           StaleCase{"cancel", {false, false}, false, false}),
                         [](const auto &info) { return std::string(info.param.label); });

// Two No answers: both questions are asked, and the command stops before any folder chooser opens.
TEST_F(RowsStayTrue, ExportMissingAsDatAsksTooAndStopsBeforeTheChooser)
{
    scanOld();
    prompter.answerQuestion(false);
    prompter.answerQuestion(false);
    ASSERT_TRUE(run(CommandId::ExportMissingAsDat));
    EXPECT_EQ(prompter.texts(Kind::Question).size(), 2);
    // An empty chooserTitles list shows the chooser was never reached.
    EXPECT_TRUE(prompter.chooserTitles.isEmpty());
}

} // namespace
