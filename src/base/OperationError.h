#pragma once

#include <QString>

#include <stdexcept>

// The one error type that ends a command part-way: the ZIP editor and the
// database raise it, the command layer catches it and shows its text (a
// message box in the window, a line on standard error in batch modes).
class OperationError : public std::runtime_error
{
public:
    explicit OperationError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};
