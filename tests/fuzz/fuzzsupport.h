// Mivonel — shared helpers of the fuzz targets: splitting one input into several fields, and a
// check that stops the run with the failing values.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

// Consumes the input field by field: each field ends at the next 0xFF byte (which never occurs in
// UTF-8), the last one takes the rest.
class Fields
{
public:
    Fields(const std::uint8_t* data, std::size_t size)
        : m_data(reinterpret_cast<const char*>(data), qsizetype(size))
    {}
    QByteArray next()
    {
        const qsizetype end = m_data.indexOf('\xff', m_at);
        const qsizetype stop = end < 0 ? m_data.size() : end;
        QByteArray field = m_data.mid(m_at, stop - m_at);
        m_at = end < 0 ? m_data.size() : end + 1;
        return field;
    }

private:
    QByteArray m_data;
    qsizetype m_at = 0;
};

[[noreturn]] inline void violation(const char* what, const QString& detail = QString())
{
    std::fprintf(stderr, "invariant violated: %s\n%s\n", what, qPrintable(detail));
    std::abort();
}

inline void check(bool ok, const char* what, const QString& detail = QString())
{
    if (!ok)
        violation(what, detail);
}

// Printable form of bytes for a report.
inline QString show(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toPercentEncoding(" =[]^;#"));
}

} // namespace fuzzsupport
