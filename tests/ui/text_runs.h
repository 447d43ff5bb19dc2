#pragma once

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

#include <vector>

namespace zelvo {

/// A run of text in one character format, as a user sees it drawn.
struct TextRun
{
    int position; ///< in document positions (UTF-16 units)
    QString text;
    QTextCharFormat format;

    QColor colour() const { return format.foreground().color(); }
    bool bold() const { return format.fontWeight() >= QFont::Bold; }
};

inline std::vector<TextRun> text_runs(const QTextDocument &document)
{
    std::vector<TextRun> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                runs.push_back({fragment.position(), fragment.text(), fragment.charFormat()});
        }
    }
    return runs;
}

/// The runs drawn bold in the given colour.
inline std::vector<TextRun> bold_runs_in(const QTextDocument &document, const QColor &colour)
{
    std::vector<TextRun> found;
    for (const TextRun &run : text_runs(document)) {
        if (run.bold() && run.colour() == colour)
            found.push_back(run);
    }
    return found;
}

} // namespace zelvo
