#pragma once

#include "ui/dialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

namespace zelvo {

/// The dialog seam for tests: records every dialog asked for and answers from queues filled in
/// advance, without ever showing a window. A null QString, or an empty queue, answers
/// "cancelled".
class RecordingDialogs : public Dialogs
{
public:
    struct Shown
    {
        QString kind; ///< "information", "error", "open_file" or "text_prompt"
        QString title;
        QString text;      ///< message or prompt label
        QStringList extra; ///< file filters, or the prompt's initial text
    };

    std::vector<Shown> shown;
    std::deque<QString> file_answers;
    std::deque<QString> prompt_answers;

    void information(QWidget *, const QString &title, const QString &text) override
    {
        shown.push_back({QStringLiteral("information"), title, text, {}});
    }
    void error(QWidget *, const QString &title, const QString &text) override
    {
        shown.push_back({QStringLiteral("error"), title, text, {}});
    }
    std::optional<QString> open_file(QWidget *, const QString &title,
                                     const QStringList &filters) override
    {
        shown.push_back({QStringLiteral("open_file"), title, QString(), filters});
        return take(file_answers);
    }
    std::optional<QString> text_prompt(QWidget *, const QString &title, const QString &label,
                                       const QString &initial) override
    {
        shown.push_back({QStringLiteral("text_prompt"), title, label, {initial}});
        return take(prompt_answers);
    }

private:
    static std::optional<QString> take(std::deque<QString> &answers)
    {
        if (answers.empty())
            return std::nullopt;
        const QString answer = answers.front();
        answers.pop_front();
        if (answer.isNull())
            return std::nullopt;
        return answer;
    }
};

} // namespace zelvo
