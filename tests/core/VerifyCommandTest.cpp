/*
 * Tests Verify Contents on rows faked as perfect scans. addPerfectRow stores a Judged, perfect
 * verdict for game 3 without running a scan, so the checks see only what verification changes: the
 * colour cell, dataBad and the message boxes. Damaged data turns its row bad-data coloured while
 * keeping the game, and raises a warning. An entry with an unsupported compression method leaves
 * the colour alone and is reported in an information box.
 */
#include "audit/AuditTypes.h"
#include "audit/ZipRows.h"
#include "base/ColourCell.h"
#include "common/TestUtil.h"
#include "common/ZipBuilder.h"
#include "core/CommandFixture.h"
#include "core/DialogHost.h"

using namespace Qt::StringLiterals;

namespace {

class VerifyCommand : public CommandFixture<HeadlessDialogs>
{
protected:
    // A row scored perfect against game 3, as a scan leaves it.
    void addPerfectRow(const QString &name)
    {
        ZipRows &rows = session.scan().zipRows();
        const int row = rows.append(name);
        // at() gives read access only: the row is copied, changed and written back through store.
        ZipRow record = *rows.at(row);
        record.state = ZipRow::State::Judged;
        RowVerdict verdict;
        verdict.match = RowMatch::Perfect;
        verdict.ownName = true;
        verdict.score = RowScore{100, 1, 0, 0};
        // Game 3 is what the bad row must still carry after verification.
        verdict.gameId = 3;
        verdict.gameName = name;
        record.verdict = verdict;
        rows.store(row, record);
    }
};

// The damaged ZIP's row turns bad-data coloured and keeps its game; the
// sound one keeps its colour; the user is told which and why.
TEST_F(VerifyCommand, MarksDamagedRowsAndNamesThem)
{
    const QString folder = m_dir.path() + u"/zips/"_s;
    ASSERT_TRUE(ZipBuilder().add(u"A.TXT"_s, "sound content").write(folder + u"good.zip"_s));
    QByteArray bytes = ZipBuilder().add(u"B.TXT"_s, "damaged content").build();
    // The first "damaged" is in B.TXT's data, so changing one byte there leaves the directory
    // intact while the data no longer match it.
    bytes[bytes.indexOf("damaged")] = 'D';
    testutil::writeFile(folder + u"bad.zip"_s, bytes);
    session.scan().zipFolder = folder;
    addPerfectRow(u"good.zip"_s);
    addPerfectRow(u"bad.zip"_s);
    // The perfect row's cell is captured before Verify so it can be compared with row 0
    // afterwards.
    const QString perfectCell = session.zipList().cell(0, ZipColumn::colourCell);

    // With nothing selected the command is disabled.
    EXPECT_FALSE(enabled(CommandId::VerifySelected));
    session.zipList().selectAll();
    ASSERT_TRUE(enabled(CommandId::VerifySelected));
    ASSERT_TRUE(run(CommandId::VerifySelected));

    EXPECT_EQ(session.zipList().cell(0, ZipColumn::colourCell), perfectCell);
    const ColourCell bad = ColourCell::parse(session.zipList().cell(1, ZipColumn::colourCell));
    EXPECT_TRUE(bad.is(CellColours::badData));
    EXPECT_EQ(bad.gameId(), std::optional<quint32>(3));
    EXPECT_TRUE(session.scan().zipRows().at(1)->dataBad);
    EXPECT_EQ(session.scan().zipRows().at(1)->matchedGame(), std::optional<qint32>(3));
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Warning),
              QStringList{u"1 of 2 zip files have damaged data:\r\nbad.zip: data do not match the directory: B.TXT"_s});
}

// An entry nothing here can decode is neither sound nor damaged: the row keeps
// its colour and the user is told it could not be checked, and why.
TEST_F(VerifyCommand, UncheckedZipsKeepTheirColourAndAreNamed)
{
    const QString folder = m_dir.path() + u"/zips/"_s;
    ZipBuilder::Entry odd;
    odd.rawName = "ODD.BIN";
    odd.data = "packed by something unknown";
    odd.method = 77;
    // odd.zip mixes a sound entry with one it cannot decode; the message reports method 77 as not
    // supported.
    ASSERT_TRUE(ZipBuilder().add(u"A.TXT"_s, "sound").add(odd).write(folder + u"odd.zip"_s));
    ASSERT_TRUE(ZipBuilder().add(u"A.TXT"_s, "sound content").write(folder + u"good.zip"_s));
    session.scan().zipFolder = folder;
    addPerfectRow(u"odd.zip"_s);
    addPerfectRow(u"good.zip"_s);
    const QString perfectCell = session.zipList().cell(0, ZipColumn::colourCell);
    session.zipList().selectAll();
    ASSERT_TRUE(run(CommandId::VerifySelected));

    EXPECT_EQ(session.zipList().cell(0, ZipColumn::colourCell), perfectCell);
    // The undecodable entry raises no warning, only the information box below.
    EXPECT_TRUE(prompter.texts(ScriptedPrompter::Kind::Warning).isEmpty());
    EXPECT_EQ(prompter.texts(ScriptedPrompter::Kind::Information),
              QStringList{u"1 zip files hold entries that cannot be checked:\r\n"
                          u"odd.zip: ODD.BIN: compression method 77 is not supported"_s});
}

} // namespace
