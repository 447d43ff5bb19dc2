#include "core/prepare_text.h"

#include <QScopeGuard>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace zelvo {

namespace {

// Below this many units a text is walked on the calling thread: starting helpers would cost
// more than they save (the core bench's machine: even at 2 threads, 64 Ki units take as long
// either way, and from there on the pieces gain).
constexpr qsizetype PARALLEL_MIN_UNITS = qsizetype(1) << 16;
// The smallest piece worth a job of its own.
constexpr qsizetype PIECE_MIN_UNITS = qsizetype(1) << 14;
// Several pieces a thread, so that the thread that hashes takes its share of what is left...
constexpr int PIECES_PER_THREAD = 4;
// ...and none much larger than this, whose lists stay small enough to come from the heap and
// not from fresh pages (few threads, a large text).
constexpr qsizetype PIECE_MAX_UNITS = qsizetype(1) << 18;
// Beyond this the sums of the long-word factors may round (PaceCountsJoin), so the pieces could
// differ from one walk.
constexpr qsizetype PARALLEL_MAX_UNITS = qsizetype(1) << 30;
// From this many threads on the pieces are walked faster than they are encoded and hashed on
// one thread, so the walks write their UTF-8 for the hash (the core bench's machine: at 4
// threads 21.9 ms against 17.7 with the thread that hashes encoding, at 5 15.3 against 16.3).
constexpr int UTF8_BY_WALKS_THREADS = 5;
// The most room taken at once for pieces' UTF-8 that waits to be hashed; beyond it the thread
// that hashes encodes the pieces itself.
constexpr qsizetype UTF8_ROOM_MAX = qsizetype(64) << 20;

// Jobs 0 .. count - 1, each run once by whichever thread claims it first: the caller and
// helpers from the pool. A helper that starts once all are claimed does nothing and touches
// nothing of the caller's, so a busy pool only slows the work, and a caller that is itself a
// pool thread cannot wait for itself. Ends only once every job has run, even on an exception.
class SharedJobs
{
public:
    SharedJobs(int count, std::function<void(int)> job)
        : m_state(std::make_shared<State>(count, std::move(job)))
    {}
    ~SharedJobs()
    {
        m_state->help();
        m_state->wait_done();
    }
    SharedJobs(const SharedJobs &) = delete;
    SharedJobs &operator=(const SharedJobs &) = delete;

    // For a pool thread: claims and runs jobs until none is left.
    std::function<void()> helper() const
    {
        return [state = m_state] { state->help(); };
    }

    // Claims and runs one job; false when none was left.
    bool help_one() { return m_state->help_one(); }

    // Claims jobs until none is left, then waits for those that others run; rethrows the first
    // exception a job threw.
    void wait()
    {
        m_state->help();
        m_state->wait_done();
        if (m_state->error)
            std::rethrow_exception(m_state->error);
    }

private:
    struct State
    {
        State(int jobs, std::function<void(int)> run) : count(jobs), job(std::move(run)) {}

        bool help_one()
        {
            const int k = next.fetch_add(1);
            if (k >= count)
                return false;
            try {
                job(k);
            } catch (...) {
                const std::lock_guard lock(error_mutex);
                if (!error)
                    error = std::current_exception();
            }
            if (done.fetch_add(1) + 1 == count)
                done.notify_all();
            return true;
        }

        void help()
        {
            while (help_one()) {
            }
        }

        void wait_done()
        {
            for (int seen = done.load(); seen < count; seen = done.load())
                done.wait(seen);
        }

        const int count;
        const std::function<void(int)> job; ///< only called for a claimed job
        std::atomic<int> next{0};
        std::atomic<int> done{0};
        std::mutex error_mutex;
        std::exception_ptr error;
    };

    std::shared_ptr<State> m_state;
};

// Where text is cut into `pieces`: at the first white space at or after each even share, so no
// token and no unspaced run is cut. A text of one long token leaves the later pieces empty.
std::vector<qsizetype> piece_cuts(const QString &text, int pieces)
{
    const qsizetype n = text.size();
    std::vector<qsizetype> cuts{0};
    qsizetype at = 0;
    for (int k = 1; k < pieces; ++k) {
        at = std::max(at, qsizetype(double(n) * k / pieces));
        while (at < n && !is_token_space(text[at].unicode()))
            ++at;
        cuts.push_back(at);
    }
    cuts.push_back(n);
    return cuts;
}

PreparedText prepare_one_walk(const QString &text, const std::vector<qsizetype> &paragraph_ends)
{
    PreparedText prepared;
    // Most texts take five units or more a word, blank included.
    PaceCounter counter(text.size() / 5);
    if (paragraph_ends.empty()) {
        prepared.words = tokenize_and_fingerprint(
            text, prepared.doc_fp,
            [&counter](QStringView token, bool ends) { counter.add(token, ends); });
    } else {
        // A given end marks the last token that starts before it: known once the next token
        // is seen, so each token is counted one step late.
        const char16_t *start = reinterpret_cast<const char16_t *>(text.constData());
        auto next_end = paragraph_ends.begin();
        QStringView held;
        bool held_ends = false;
        prepared.words =
            tokenize_and_fingerprint(text, prepared.doc_fp, [&](QStringView token, bool ends) {
                const qsizetype offset = reinterpret_cast<const char16_t *>(token.data()) - start;
                bool marked = false;
                for (; next_end != paragraph_ends.end() && *next_end <= offset; ++next_end)
                    marked = true;
                if (!held.isNull())
                    counter.add(held, held_ends || marked);
                held = token;
                held_ends = ends;
            });
        if (!held.isNull())
            counter.add(held, held_ends);
        add_paragraph_ends(prepared.words, paragraph_ends);
    }
    prepared.counts = counter.finish();
    return prepared;
}

// The hash on one thread (SHA-256 goes in order), while the pieces are tokenized, counted and
// encoded on the others and joined in order. The thread that hashes walks a piece itself when
// the next one to hash is not ready, so that two threads share the work too.
PreparedText prepare_pieces(const QString &text, const std::vector<qsizetype> &paragraph_ends,
                            int pieces, int threads)
{
    const std::vector<qsizetype> cuts = piece_cuts(text, pieces);
    const auto length = [&cuts](std::size_t k) { return cuts[k + 1] - cuts[k]; };
    std::vector<TokenizedPiece> words(static_cast<std::size_t>(pieces));
    std::vector<PaceCounts> counts(static_cast<std::size_t>(pieces));
    std::vector<std::atomic<bool>> walked(static_cast<std::size_t>(pieces));
    std::atomic<qsizetype> utf8_room{0};
    SharedJobs walks(pieces, [&](int k) {
        const auto piece = std::size_t(k);
        // Set even when the walk throws: the thread that hashes waits for it.
        const auto done = qScopeGuard([&] {
            walked[piece].store(true);
            walked[piece].notify_all();
        });
        const qsizetype room = 3 * length(piece);
        bool with_utf8 = threads >= UTF8_BY_WALKS_THREADS;
        if (with_utf8 && utf8_room.fetch_add(room) + room > UTF8_ROOM_MAX) {
            utf8_room.fetch_sub(room);
            with_utf8 = false;
        }
        PaceCounter counter(length(piece) / 5);
        words[piece] = tokenize_piece(
            text, cuts[piece], cuts[piece + 1],
            [&counter](QStringView token, bool) { counter.add(token, false); }, with_utf8);
        counts[piece] = counter.finish();
    });
    PreparedText prepared;
    SharedJobs hash(1, [&](int) {
        TextHash hashed;
        for (std::size_t k = 0; k < std::size_t(pieces); ++k) {
            while (!walked[k].load()) {
                if (!walks.help_one())
                    walked[k].wait(false);
            }
            TokenizedPiece &piece = words[k];
            if (piece.utf8) {
                hashed.add_utf8(piece.utf8.get(), piece.utf8_size);
                piece.utf8.reset();
                utf8_room.fetch_sub(3 * length(k));
            } else {
                hashed.add_text(QStringView(text).sliced(cuts[k], length(k)));
            }
        }
        prepared.doc_fp = hashed.hex();
    });

    // The joins are made once every piece is walked; the helpers that find no walk left wait for
    // them and copy pieces into them, the thread that hashes too once it is done. Without ends
    // given beside the text the paragraph ends are known before the spans are copied, so the
    // counts are filled in the same turn.
    std::optional<WordListJoin> word_join;
    std::optional<PaceCountsJoin> count_join;
    std::atomic<bool> joins_made{false};
    SharedJobs copies(pieces, [&](int k) {
        joins_made.wait(false);
        if (!word_join)
            return; // a walk failed: walks.wait() throws
        word_join->copy(std::size_t(k));
        if (count_join)
            count_join->fill(std::size_t(k));
    });
    // Set however this ends, so that no helper waits for ever.
    const auto release = qScopeGuard([&] {
        joins_made.store(true);
        joins_made.notify_all();
    });

    QThreadPool *pool = QThreadPool::globalInstance();
    const int helpers = std::min(threads - 1, pieces);
    for (int k = 0; k < helpers; ++k) {
        if (k == 0)
            pool->start(
                [hashing = hash.helper(), walking = walks.helper(), copying = copies.helper()] {
                    hashing();
                    walking();
                    copying();
                });
        else
            pool->start([walking = walks.helper(), copying = copies.helper()] {
                walking();
                copying();
            });
    }
    walks.wait();

    word_join.emplace(text, words);
    if (paragraph_ends.empty())
        count_join.emplace(counts, word_join->words());
    joins_made.store(true);
    joins_made.notify_all();
    copies.wait();
    prepared.words = word_join->finish();
    if (!count_join) {
        add_paragraph_ends(prepared.words, paragraph_ends);
        count_join.emplace(counts, prepared.words);
        // The thread that hashes may still be at work: one helper fewer.
        SharedJobs fills(pieces, [&](int k) { count_join->fill(std::size_t(k)); });
        for (int k = 0; k < helpers - 1; ++k)
            pool->start(fills.helper());
        fills.wait();
    }
    prepared.counts = count_join->finish();

    hash.wait();
    return prepared;
}

} // namespace

int prepare_piece_count(qsizetype text_size)
{
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    if (threads < 2 || text_size < PARALLEL_MIN_UNITS || text_size > PARALLEL_MAX_UNITS)
        return 1;
    const qsizetype wanted =
        std::max(qsizetype(threads) * PIECES_PER_THREAD, text_size / PIECE_MAX_UNITS);
    return int(std::clamp<qsizetype>(wanted, 2, text_size / PIECE_MIN_UNITS));
}

PreparedText prepare_text(const QString &text, const std::vector<qsizetype> &paragraph_ends)
{
    return prepare_text_in_pieces(text, paragraph_ends, prepare_piece_count(text.size()));
}

PreparedText prepare_text_in_pieces(const QString &text,
                                    const std::vector<qsizetype> &paragraph_ends, int pieces)
{
    if (pieces <= 1 || text.size() > PARALLEL_MAX_UNITS)
        return prepare_one_walk(text, paragraph_ends);
    return prepare_pieces(text, paragraph_ends, pieces,
                          std::max(2, QThreadPool::globalInstance()->maxThreadCount()));
}

} // namespace zelvo
