#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace uitest {

inline void ensureApplication()
{
    if (QApplication::instance())
        return;
    // Dialogs are driven without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_ui";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Answers the modal windows a call opens, in order. A window nobody expected
// fails the test and is closed, so a wrong turn never hangs the run.
class ModalScript : public QObject
{
public:
    ModalScript()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalScript::poll);
        m_timer.start(5);
    }
    template <class D>
    ModalScript &then(std::function<void(D *)> action)
    {
        m_steps.push_back([action](QWidget *w) {
            auto *dialog = qobject_cast<D *>(w);
            if (dialog)
                action(dialog);
            return dialog != nullptr;
        });
        return *this;
    }
    bool finished() const { return m_steps.empty(); }

private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        if (m_steps.empty() || !m_steps.front()(w)) {
            ADD_FAILURE() << "unexpected window " << w->metaObject()->className() << " \""
                          << w->windowTitle().toStdString() << '"';
            w->close();
        }
        if (!m_steps.empty())
            m_steps.pop_front();
    }

    QTimer m_timer;
    std::deque<std::function<bool(QWidget *)>> m_steps;
};

} // namespace uitest
