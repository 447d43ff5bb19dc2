#pragma once

// A PDF document opened for reading page by page, for readers that share out the pages.

#include "sources/page_furniture.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace zelvo {

class PdfPages
{
public:
    /// The document in pdf, which it keeps; no value, with error set as pdf_to_text words it,
    /// when it cannot be opened.
    static std::unique_ptr<PdfPages> open(QByteArray pdf, QString &error);
    ~PdfPages();

    int count() const;
    /// The text of page i (from 0) as pdf_to_text takes it; empty where the page yields none.
    QString text(int i) const;
    /// The text of page i (from 0) rebuilt from the positions of its words, with the lines at
    /// its top and bottom edges marked, for finding page furniture.
    PageLines lines(int i) const;

private:
    struct Impl;
    explicit PdfPages(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

/// The message for a PDF whose text is longer than MAX_INPUT_BYTES.
QString pdf_text_too_long_message();

} // namespace zelvo
