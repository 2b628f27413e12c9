#pragma once

#include "reports/CollectionChart.h"
#include "ui/CommandDialogs.h"

#include <QDialog>

class CommandActions;
class CurationSession;
class Prompter;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Settings and Tools": the DAT commands, the folder settings, the report
// options and the ignore-list editor. Buttons run their commands at once and
// boxes set their values at once; OK stores "Re-load on startup", the minimum
// rename score and reports the auto-add box.
class CSettingsandTools : public QDialog
{
    Q_OBJECT
public:
    CSettingsandTools(CurationSession &session, Prompter &prompter, QWidget *parent = nullptr);
    ~CSettingsandTools() override;

    bool autoAddUnknown() const { return m_autoAddResult; }
    CommandActions &actions() const { return *m_actions; }

    QPushButton *datInfoButton() const { return m_datInfo; }
    QPushButton *reportButton() const { return m_report; }
    QLabel *datPathLine() const { return m_datPath; }
    QCheckBox *detailedBox() const { return m_detailed; }
    QCheckBox *perfectBox() const { return m_perfect; }
    QLineEdit *minScoreField() const { return m_minScore; }
    QCheckBox *autoAddBox() const { return m_autoAdd; }

    // What the "Collection" button shows, as it stands now.
    CollectionPicture collectionPicture() const;

    void accept() override;

private:
    void showCollection();
    void chooseFolder(const QString &title, QString &setting, QLabel *line);
    void updateDatControls();

    CurationSession &m_session;
    Prompter &m_prompter;
    CommandDialogs m_dialogs;
    CommandActions *m_actions = nullptr;
    bool m_autoAddResult = false;
    QString m_workspace; // the run-time workspace while the base is edited

    QPushButton *m_datInfo = nullptr;
    QPushButton *m_report = nullptr;
    QLabel *m_datPath = nullptr;
    QLabel *m_collectionLine = nullptr;
    QCheckBox *m_reload = nullptr;
    QCheckBox *m_detailed = nullptr;
    QCheckBox *m_perfect = nullptr;
    QCheckBox *m_autoAdd = nullptr;
    QLineEdit *m_minScore = nullptr;
};
