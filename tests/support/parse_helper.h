#pragma once

// The document reader this build made: test programs and benchmarks start it as their parser
// child, as the installed program does.

#include <QString>

namespace zelvo::test {

inline QString parse_helper()
{
    return QStringLiteral(ZELVO_PARSE_HELPER);
}

} // namespace zelvo::test
