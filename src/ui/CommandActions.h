#pragma once

#include "core/Commands.h"

#include <QObject>

#include <map>

class QAction;
class QWidget;

// One QAction per command of a scope, shared by its menu items, keys and
// buttons; updateActions() sets every action's enabled state from the
// command's rule. Triggering an action runs the command, then onRan.
class CommandActions : public QObject
{
    Q_OBJECT
public:
    CommandActions(CommandContext context, QObject *parent);

    // Makes the actions of scope; their keys work while keyTarget has the focus
    // (the window when keyTarget is null).
    void addScope(CommandScope scope, QWidget *keyTarget);

    QAction *action(CommandId id) const;
    // The scope's menu items in command order.
    QList<QAction *> actions(CommandScope scope) const;

    void updateActions();
    // Runs id as a trigger of its action does (nothing when it is greyed).
    void trigger(CommandId id);

signals:
    void ran(CommandId id);

protected:
    // Keys of a list are read on the list itself, before its type-ahead
    // search takes the letter, and whether or not its window is active.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CommandContext m_context;
    std::map<CommandId, QAction *> m_actions;
    std::map<QObject *, std::vector<CommandId>> m_keyedCommands;
};
