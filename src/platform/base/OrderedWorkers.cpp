#include "platform/base/OrderedWorkers.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/base/Cores.h"

OrderedWorkers::OrderedWorkers(int workers, int ahead) : m_ahead(size_t(std::max(ahead, 0))) {
    if (workers < 2) return;
    try {
        m_threads.reserve(size_t(workers));
        for (int i = 0; i < workers; ++i)
            m_threads.emplace_back([this] { run(); });
    } catch (const std::system_error&) {
        // Fewer threads than asked for still share the work; none leaves it to the caller.
    }
}

OrderedWorkers::~OrderedWorkers() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_queued.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

void OrderedWorkers::run() {
    // The work may call kernels that share out their own rows: here they keep to this thread.
    BandsInTurn inTurn;
    for (;;) {
        std::shared_ptr<Piece> piece;
        {
            std::unique_lock lock(m_mutex);
            m_queued.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty()) return;
            piece = std::move(m_queue.front());
            m_queue.pop_front();
        }
        std::exception_ptr error;
        try {
            piece->work();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(m_mutex);
            piece->error = error;
            piece->done = true;
            // Let go while the caller still holds it: what the follow-up captured is destroyed
            // on the caller's thread.
            piece.reset();
        }
        m_finished.notify_all();
    }
}

void OrderedWorkers::add(std::function<void()> work, std::function<void()> then) {
    auto piece = std::make_shared<Piece>();
    piece->then = std::move(then);
    if (m_threads.empty()) {
        try {
            work();
        } catch (...) {
            piece->error = std::current_exception();
        }
        piece->done = true;
    } else {
        piece->work = std::move(work);
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(piece);
        }
        m_queued.notify_one();
    }
    m_due.push_back(std::move(piece));
    while (m_due.size() > m_ahead)
        followFirst();
}

void OrderedWorkers::finish() {
    while (!m_due.empty())
        followFirst();
}

void OrderedWorkers::followFirst() {
    const std::shared_ptr<Piece> piece = std::move(m_due.front());
    m_due.pop_front();
    {
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [&] { return piece->done; });
    }
    if (piece->error) std::rethrow_exception(piece->error);
    piece->then();
}
