// Mivonel — exceptions raised by the platform layer and shown by the default error box, and the
// one line on stderr that reports an error.
#pragma once

#include <QString>
#include <stdexcept>

namespace platform {

// Base of every error that ends an event handler and reaches the default error box.
class Exception : public std::runtime_error
{
public:
    explicit Exception(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

// A value that cannot be converted: "'x' is not a valid integer value", "'x' is not a valid time".
class ConvertError : public Exception
{
public:
    using Exception::Exception;
};

// A file that cannot be written: "Unable to write to <path>".
class WriteError : public Exception
{
public:
    using Exception::Exception;
};

// A file that exists but cannot be read whole: "Unable to read <path>: <reason>".
class ReadError : public Exception
{
public:
    using Exception::Exception;
};

// The text with every control character and line or paragraph separator escaped (\n, \r and \t
// by name, other control characters as \xHH, U+2028 and U+2029 as \uHHHH), so that it stays on
// one line of a terminal or a log. Everything else, a backslash included, stays as it is.
QString escapeControlCharacters(const QString& text);

// Writes "mivonel: <message>" to stderr as one line, the message escaped as above.
void writeErrorLine(const QString& message);

} // namespace platform
