#pragma once

#include <QDialog>

class CTarvolendApp;
class ListTable;
class Prompter;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Settings and Tools": the DAT commands, the folder settings, the report
// options and the ignore-list editor. Buttons and boxes act at once; OK
// stores "Re-load on startup", the minimum rename score and reports the
// auto-add box.
class CSettingsandTools : public QDialog
{
    Q_OBJECT
public:
    CSettingsandTools(CTarvolendApp &app, Prompter &prompter, const QString &zipFolder, const ListTable &zipList,
                      QWidget *parent = nullptr);
    ~CSettingsandTools() override;

    bool autoAddUnknown() const { return m_autoAddResult; }
    bool datLoadedMeanwhile() const { return m_datLoaded; }

    void loadDatCommand();
    void makeDat();
    void showDatInfo();
    void generateReport();
    void editIgnoreList();

    QPushButton *datInfoButton() const { return m_datInfo; }
    QPushButton *reportButton() const { return m_report; }
    QLabel *datPathLine() const { return m_datPath; }
    QCheckBox *detailedBox() const { return m_detailed; }
    QCheckBox *perfectBox() const { return m_perfect; }
    QLineEdit *minScoreField() const { return m_minScore; }
    QCheckBox *autoAddBox() const { return m_autoAdd; }

    void accept() override;

private:
    void chooseFolder(const QString &title, QString &setting, QLabel *line);
    void updateDatControls();

    CTarvolendApp &m_app;
    Prompter &m_prompter;
    QString m_zipFolder;
    const ListTable &m_zipList;
    bool m_autoAddResult = false;
    bool m_datLoaded = false;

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
