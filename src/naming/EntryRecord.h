#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// One title of the collection: what its ZIP file name says (filled by the
// name parser) plus what only the database knows. A default-constructed
// record is the parser's reset state: texts empty, numbers and flags 0, the
// position fields and mediaKind -1, no languages.
struct EntryRecord
{
    // Character index into fileName; all ones means "not computed yet" or
    // "absent". Compared unsigned, so an absent element sorts after every real
    // one. For versionPos, releasePos and firstTagPos, 0 means "looked for and
    // absent".
    using Pos = quint32;
    static constexpr Pos kNoPos = 0xFFFFFFFFu;

    QString name83;
    QString year;
    QString fileName;
    qint32 majorID = 0;
    qint32 minorID = 0;
    qint32 dfMajorID = 0;
    qint32 dfMinorID = 0;
    qint32 groupID = 0;
    bool ftp = false;
    bool inQZR = false;
    QString publisher;
    QString genre;
    QString version;
    QString release;
    QString titleBox;
    QString titleScreen;
    QString titleTranslation;
    QString titleTransliteration;
    QString titleQualifier;
    quint8 tagHack = 0;
    quint8 tagBad = 0;
    quint8 tagAlt = 0;
    quint8 tagOverdump = 0;
    quint8 tagFixed = 0;
    bool tagSW = false;
    bool tagSWR = false;
    bool tagFW = false;
    bool tagDc = false;
    bool tagKgd = false;
    bool installer = false;
    bool compilation = false;
    bool demo = false;
    bool patch = false;
    bool tagTranslated = false;
    QString tagsAndFlags;
    bool media360k = false;
    bool media720k = false;
    bool media1200k = false;
    bool media1440k = false;
    bool mediaCart = false;
    bool mediaCD = false;
    bool mediaDL = false;
    bool mediaHome = false;
    bool cdAudio = false;
    bool cpu8086 = false;
    bool cpu8088 = false;
    bool cpu286 = false;
    bool cpu386 = false;
    bool cpu486 = false;
    bool cpuPentium = false;
    QString type;
    qint32 mediaKind = -1;
    QString play;
    QString setup;
    QString notes;
    QDateTime dateAdded;
    QDateTime lastModified;
    QString mobyURL;
    QString DOSID;
    QString eXoName;
    quint64 languages = 0;
    QString languageText;
    qint32 languageCount = 0;

    Pos versionPos = kNoPos;
    Pos releasePos = kNoPos;
    Pos firstLanguagePos = kNoPos;
    Pos firstTagPos = kNoPos;
    Pos installerPos = kNoPos;
    Pos yearPos = kNoPos;
    Pos swPos = kNoPos;
    Pos fwPos = kNoPos;
    Pos swrPos = kNoPos;
};
