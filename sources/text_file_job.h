#pragma once

// A text file read in pieces from the event loop, so that a large file never holds up the
// thread that reads it.

#include "core/latest_work.h"
#include "sources/load_job.h"
#include "sources/regular_file.h"
#include "sources/text_file_decoder.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

namespace zelvo {

/// The text of the text file at path: its bytes decoded as by decode_text_file. Fails when
/// the file system does (missing file, a folder, denied access, a read error), with the
/// operating system's message and the path, and without reading when the path is no regular
/// file (a named pipe, a device) or the file is larger than MAX_INPUT_BYTES. Running out of
/// memory fails with TEXT_OUT_OF_MEMORY_MESSAGE. Progress counts the bytes read of the file's
/// size.
class TextFileJob : public LoadJob
{
    Q_OBJECT
public:
    explicit TextFileJob(QString path, QObject *parent = nullptr);
    ~TextFileJob() override;

    /// Bytes read in one turn of the event loop.
    void set_piece_bytes(qsizetype bytes) { m_piece = std::max<qsizetype>(1, bytes); }
    /// Whether the text is cleaned up (clean_up_text); off unless set.
    void set_clean_up(bool clean) { m_clean = clean; }

    bool running() const override { return m_file.is_open() || m_cleaning.busy(); }

protected:
    /// Opens the file and reads it a piece at a time.
    void begin() override;
    /// Stops reading (or cleaning up) and closes the file.
    void stop() override;

private:
    void read_piece();
    void read_piece_or_throw();
    void fail(const QString &message);

    QTimer m_turn;
    QString m_path;
    OpenFile m_file;
    qint64 m_size = -1;
    qint64 m_read = 0;
    qsizetype m_piece = qsizetype(1) << 20;
    QByteArray m_piece_buffer;
    TextFileDecoder m_decoder;
    QString m_text;
    bool m_clean = false;
    /// The clean-up of the text read, on a worker: on a large file it takes seconds.
    LatestWork m_cleaning;
};

} // namespace zelvo
