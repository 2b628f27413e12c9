/*
 * Runs Settings and Tools modally and returns its auto-add-unknown choice.
 */
#include "ui/WindowDialogs.h"

#include "ui/CSettingsandTools.h"

bool WindowDialogs::openSettingsAndTools()
{
    CSettingsandTools tools(m_session, m_prompter, m_parent);
    tools.exec();
    return tools.autoAddUnknown();
}
