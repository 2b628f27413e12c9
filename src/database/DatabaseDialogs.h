#pragma once

#include <QString>

#include <vector>

class CollectionDb;

// One entry of a closest-match list: its file name and its score (0 to
// 200); an empty slot has an empty name and score 0.
struct MatchSlot
{
    QString name;
    int score = 0;
    friend bool operator==(const MatchSlot &, const MatchSlot &) = default;
};

// How the pick list was closed and the text it answered.
struct PickAnswer
{
    bool ok = false;
    QString text;
};

// The windows the database work opens: the pick list and the entry editor.
// The desktop shows them; batch modes and tests answer otherwise.
class DatabaseDialogs
{
public:
    virtual ~DatabaseDialogs() = default;
    // The pick list under title: an "Add as new" row, then every slot. OK
    // answers the chosen row's name, Cancel the title.
    virtual PickAnswer showPickList(const QString &title, const std::vector<MatchSlot> &matches) = 0;
    // The entry editor on db.currentEntry; true on OK (fields written back).
    virtual bool editDatabaseEntry(CollectionDb &db) = 0;
};
