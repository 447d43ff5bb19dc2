#pragma once

#include <QString>

#include <ostream>

/// Shows a QString in a failed assertion as its text rather than as a row of code units.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
