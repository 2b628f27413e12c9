#pragma once

#include <QString>

#include <functional>

class CurationSession;
class DialogHost;
class Prompter;

// Every user operation, by name. The window makes one action per command;
// batch modes run the same commands.
enum class CommandId {
    BrowseZipFolder,
    OpenSettingsAndTools,
    ToggleDatView,
    // The DAT view lists every game, or only those no scanned ZIP matches.
    ToggleMissingGamesOnly,
    RefreshZipList,
    ScanSelected,
    ShowZipFiles,
    ShowGameFiles,
    AddToDatabase,
    AddToDat,
    ViewFile,
    AddToIgnoreList,
    FileInfo,
    LoadDat,
    ShowDatInfo,
    MakeDat,
    GenerateReport,
    EditIgnoreList,
    OpenAdvertDetector,
    UnzipToDosBox,
    FixZipfile,
    ExportListingToClipboard,
    ExportColourListingToClipboard,
    ExportListingToFile,
    ExportColourListingToFile,
    DeleteFromZip,
    RenameZipFile,
    ExtractToZip,
    ExtractHere,
    TouchFiles,
    AddToJunkArchive,
    AddDroppedFiles,
    // Whole-ZIP commands of the ZIP list (core/ZipListCommands.cpp).
    AutoRenameSelected,
    RenameManually,
    RenameFromClipboard,
    ForgetMatch,
    DeleteZips,
    MergeSelected,
    MoveToFolder,
    MoveHome,
    ExportSelection,
    RemoveFromList,
    MoveFilesUp,
    // The collection database (core/DatabaseCommands.cpp).
    CommitSelected,
    AuditDatabase,
    ImportMissingList,
    ExportMissingAsDat,
    VerifySelected,
    // Takes back the last repair command (core/ZipListCommands.cpp).
    Undo,
    // Not a command: how many there are. A new one goes above, and gets
    // exactly one row in allCommands().
    Count,
};

// Where a command's key works and whose menu shows it.
enum class CommandScope { Window, ZipList, FileList, GameList, SettingsAndTools };

// What a command runs on: the run's state, the user, and the windows beyond
// message boxes.
struct CommandContext
{
    CurationSession &session;
    Prompter &prompter;
    DialogHost &dialogs;
};

struct Command
{
    CommandId id;
    QString text;     // menu item or button caption
    QString shortcut; // key in QKeySequence's portable text ("S", "F5", "\\"); empty for none
    CommandScope scope;
    bool inMenu; // listed in its scope's context menu (else reached by key, click or button)
    // Whether the command is offered now (greyed otherwise); a function of the state only.
    std::function<bool(const CurationSession &)> enabled;
    std::function<void(CommandContext &)> run;
    // The nested menu the item sits in, levels separated by '/' ("Zip commands"); empty: the menu itself.
    QString submenu = {};
    // Listed only when the run is in commit mode.
    bool commitModeOnly = false;
    // The caption as the state has it now ("Undo Merge Selected"); empty: text, always.
    std::function<QString(const CurationSession &)> caption = {};
};
