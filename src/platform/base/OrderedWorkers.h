#pragma once
// Pieces of work done on worker threads while the calling thread goes on with its own; each
// piece has a follow-up that runs back on the calling thread, in the order the pieces were
// added, whatever order the workers finish them in. The calling thread keeps all that is
// its own (windows, documents, files, the database) to the follow-ups; a piece's work
// touches only what the piece holds.
//
// When follow-ups run depends only on the number of pieces added and on `ahead`, never on
// timing nor on the number of workers: a piece's follow-up runs while a later piece is added
// once `ahead` pieces wait for theirs, or in finish(). Without threads the work runs at once
// and its follow-up as late as with them. The workers split none of their work further
// (BandsInTurn): the cores are theirs already.

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class OrderedWorkers {
public:
    // Below two workers, or without a thread to be had, the work runs on the calling thread as
    // it is added. ahead: pieces that may wait for their follow-up; more workers than
    // ahead + 1 find nothing to do.
    OrderedWorkers(int workers, int ahead);
    // Waits for the work under way; follow-ups not yet run are dropped.
    ~OrderedWorkers();
    OrderedWorkers(const OrderedWorkers&) = delete;
    OrderedWorkers& operator=(const OrderedWorkers&) = delete;

    // Threads actually working (0: everything runs on the calling thread).
    int threads() const { return int(m_threads.size()); }
    // Queues work (or does it, without threads); while more than `ahead` pieces wait, runs the
    // first one's follow-up, waiting for its work. Work that throws passes its exception to the
    // caller in place of its follow-up.
    void add(std::function<void()> work, std::function<void()> then);
    // Runs every follow-up still due, in order, waiting for the work of each.
    void finish();

private:
    struct Piece {
        std::function<void()> work, then;
        std::exception_ptr error;
        bool done = false;
    };
    void run();
    void followFirst();

    std::vector<std::thread> m_threads;
    size_t m_ahead = 0;
    std::deque<std::shared_ptr<Piece>> m_due; // added, follow-up not run; the caller's alone
    std::mutex m_mutex;                       // guards what follows
    std::condition_variable m_queued, m_finished;
    std::deque<std::shared_ptr<Piece>> m_queue; // not yet taken by a worker
    bool m_stop = false;
};
