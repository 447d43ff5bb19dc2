#include "ui/paste_fill.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace zelvo {

PasteAreaFill::PasteAreaFill(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &PasteAreaFill::write_turn);
}

void PasteAreaFill::start(QPlainTextEdit *area, QString text)
{
    m_area = area;
    m_text = std::move(text);
    m_at = -1; // the first turn replaces the old content
    m_timer.start();
}

qsizetype PasteAreaFill::slice_end(qsizetype from) const
{
    const qsizetype size = m_text.size();
    if (size - from <= m_slice)
        return size;
    qsizetype end = from + m_slice;
    const qsizetype line_end = m_text.lastIndexOf(QLatin1Char('\n'), end - 1);
    if (line_end >= from + m_slice / 2)
        return line_end + 1;
    if (m_text.at(end - 1).isHighSurrogate() || m_text.at(end - 1) == QLatin1Char('\r'))
        --end;
    return end;
}

void PasteAreaFill::write_turn()
{
    if (!m_area) {
        m_timer.stop();
        return;
    }
    QElapsedTimer turn;
    turn.start();
    QTextDocument *document = m_area->document();
    Q_EMIT writing(true);
    if (m_at < 0) {
        // An undo history of a book's slices would cost as much again; setPlainText keeps
        // none. The area's own cursor stays at the start, where later slices do not move it.
        document->setUndoRedoEnabled(false);
        m_at = slice_end(0);
        m_area->setPlainText(m_text.first(m_at));
    }
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    // One edit block a turn: the area lays out its last lines and sets its scroll bars once for
    // all of the turn's slices, not after each, which cost five times the writing itself.
    end.beginEditBlock();
    while (m_at < m_text.size() && turn.elapsed() < m_budget_ms) {
        const qsizetype next = slice_end(m_at);
        end.insertText(QStringView(m_text).sliced(m_at, next - m_at).toString());
        m_at = next;
    }
    end.endEditBlock();
    Q_EMIT writing(false);
    if (m_at < m_text.size())
        return;
    m_timer.stop();
    m_text = QString();
    document->setUndoRedoEnabled(true);
    document->setModified(false);
    Q_EMIT finished();
}

} // namespace zelvo
