#pragma once

// A loaded book shown in the paste area a slice per turn of the event loop: laying out a
// megabyte of text in one go holds the window for most of a second.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QPlainTextEdit;

namespace zelvo {

class PasteAreaFill : public QObject
{
    Q_OBJECT
public:
    explicit PasteAreaFill(QObject *parent = nullptr);

    /// How many UTF-16 units go in at a time, and how long one turn may write.
    void set_slice(qsizetype units) { m_slice = std::max<qsizetype>(2, units); }
    void set_turn_budget_ms(int ms) { m_budget_ms = std::max(1, ms); }

    /// Replaces the area's content with text, as setPlainText would, over as many turns as it
    /// takes: the area then holds the same blocks, its cursor at the start and no undo history.
    /// The area's old content goes with the first slice, in the first turn after this call.
    void start(QPlainTextEdit *area, QString text);
    bool running() const { return m_timer.isActive(); }
    /// Stops writing; what was written stays.
    void stop() { m_timer.stop(); }

Q_SIGNALS:
    /// Before and after each write to the area, for those that tell the program's own writes
    /// from the user's.
    void writing(bool on);
    void finished();

private:
    void write_turn();
    /// Where the slice starting at from may end: after a line break when there is one in reach,
    /// never inside a surrogate pair or between a carriage return and its line feed.
    qsizetype slice_end(qsizetype from) const;

    QPointer<QPlainTextEdit> m_area;
    QString m_text;
    qsizetype m_at = 0; ///< how much is written; -1 before the first turn
    // Short turns: a timer due behind one (the reading tick, a repaint) is late by at most that.
    qsizetype m_slice = 4 * 1024;
    int m_budget_ms = 2;
    QTimer m_timer;
};

} // namespace zelvo
