/*
 * Builds one QAction per command of a scope, keyed by command id, and sends every trigger through
 * trigger(), whether it comes from a menu, a button, a list's key or a direct call. trigger()
 * checks the command's enabled rule, runs it, emits ran and then refreshes all actions from the
 * session. Keys bound to a list widget are also caught by an event filter on that widget, so a
 * bare letter reaches its command before the widget handles it. addScope must run for a scope
 * before action() or actions() return its actions.
 */
#include "ui/CommandActions.h"

#include "core/CurationSession.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

// The context is kept by value; its session is read again on every enable check and every run.
CommandActions::CommandActions(CommandContext context, QObject *parent) : QObject(parent), m_context(context) {}

void CommandActions::addScope(CommandScope scope, QWidget *keyTarget)
{
    for (const Command &command : allCommands()) {
        if (command.scope != scope)
            continue;
        auto *action = new QAction(command.text, this);
        if (!command.shortcut.isEmpty() && keyTarget) {
            // Shown in menus; a key belongs to its list: S in the file list is not a scan.
            action->setShortcut(QKeySequence::fromString(command.shortcut, QKeySequence::PortableText));
            action->setShortcutContext(Qt::WidgetShortcut);
            keyTarget->addAction(action);
            // The filter goes on each widget only once; later keyed commands for the same widget
            // only lengthen its list.
            if (m_keyedCommands.find(keyTarget) == m_keyedCommands.end())
                keyTarget->installEventFilter(this);
            m_keyedCommands[keyTarget].push_back(command.id);
        }
        // Commands with no shortcut, or added with a null keyTarget, still get an action for menus
        // and buttons, but stay out of the filter's table.
        const CommandId id = command.id;
        connect(action, &QAction::triggered, this, [this, id] { trigger(id); });
        m_actions[id] = action;
    }
    updateActions();
}

QAction *CommandActions::action(CommandId id) const
{
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QList<QAction *> CommandActions::actions(CommandScope scope) const
{
    QList<QAction *> list;
    for (const Command &command : allCommands()) {
        // Commit-mode-only commands are left out of the menu list outside commit mode; their
        // actions still exist and can be triggered.
        const bool offered = !command.commitModeOnly || m_context.session.flags().commitMode;
        if (command.scope == scope && command.inMenu && offered) {
            if (QAction *a = action(command.id))
                list << a;
        }
    }
    return list;
}

void CommandActions::updateActions()
{
    for (const auto &[id, action] : m_actions) {
        const Command &c = command(id);
        action->setEnabled(c.enabled(m_context.session));
        // "Undo Merge Selected": a caption that follows the state.
        if (c.caption)
            action->setText(c.caption(m_context.session));
    }
}

bool CommandActions::eventFilter(QObject *watched, QEvent *event)
{
    // ShortcutOverride comes before KeyPress. Accepting it makes Qt deliver the key to the widget
    // as a KeyPress, and the KeyPress branch below then runs the command.
    const bool override = event->type() == QEvent::ShortcutOverride;
    if (!override && event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto keyed = m_keyedCommands.find(watched);
    auto *key = static_cast<QKeyEvent *>(event);
    // Keys held with Ctrl, Alt or Meta pass on untouched, so those combinations still reach window
    // shortcuts and the widget.
    if (keyed == m_keyedCommands.end()
        || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return QObject::eventFilter(watched, event);
    // Only the key code is compared, so a letter typed with Shift held still matches the
    // bare-letter shortcut.
    const QKeySequence pressed(key->key());
    for (CommandId id : keyed->second) {
        // action(id) is never null here because addScope made an action for every keyed id.
        if (action(id)->shortcut() != pressed)
            continue;
        if (override) {
            // Taken as a key press here rather than as a window shortcut.
            event->accept();
            return true;
        }
        trigger(id);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CommandActions::trigger(CommandId id)
{
    if (!command(id).enabled(m_context.session))
        return;
    // A command that ended on an error may still have changed something.
    runCommand(id, m_context);
    emit ran(id);
    // Every action is refreshed because a command can change which other commands are enabled and
    // what their captions say.
    updateActions();
}
