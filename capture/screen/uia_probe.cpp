/*
 * Finds the nested accessible elements under a point on a detached thread and posts the result to
 * a Qt object's thread. ask leaves one request in Shared, overwriting one not yet taken; the
 * thread takes it, walks the element tree without the lock and queues the answer. The probe, the
 * thread and the queued answers hold Shared together, so it outlives the probe. Destruction sets
 * stop and clears the callback but does not wait for a walk in progress.
 */
#include "capture/screen/uia_probe.h"

#include <QDebug>
#include <QMetaObject>
#include <QPointer>

#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace qx::capture {

namespace {

using platform::automation::Element;
using std::chrono::steady_clock;

constexpr int minimumSide = 8;

// The smallest area among the rectangles of at least 8 x 8; none counts as infinite.
std::int64_t smallestArea(const QList<QRect>& path)
{
    std::int64_t smallest = std::numeric_limits<std::int64_t>::max();
    for (const QRect& r : path) {
        if (r.width() >= minimumSide && r.height() >= minimumSide)
            smallest = std::min(smallest, std::int64_t(r.width()) * r.height());
    }
    return smallest;
}

// The smaller usable area wins, then the longer path. A 100 x 50 button gives 5000; a 4 x 4 icon
// inside it leaves the area at 5000, but its path is longer and wins. Tiny rectangles alone still
// beat an empty best.
bool betterPath(const QList<QRect>& path, const QList<QRect>& best)
{
    const std::int64_t a = smallestArea(path);
    const std::int64_t b = smallestArea(best);
    return a < b || (a == b && path.size() > best.size());
}

struct Walk {
    QPoint point;
    steady_clock::time_point deadline;
    const UiaProbe::Clock& clock;
    int budget = UiaProbe::elementBudget;
    QList<QRect> path;
    QList<QRect> best;

    bool exhausted() const { return budget <= 0 || clock() > deadline; }

    void visit(Element& element, int depth)
    {
        if (depth >= UiaProbe::maxDepth || exhausted())
            return;
        std::optional<std::vector<std::unique_ptr<Element>>> children = element.children();
        if (!children)
            return;
        std::vector<std::pair<Element*, QRect>> kept;
        // Last child first: betterPath needs a strict gain, so of two equal siblings the later one
        // wins.
        for (auto child = children->rbegin(); child != children->rend(); ++child) {
            if (exhausted())
                break;
            --budget;
            const std::optional<platform::automation::Rect> r = (*child)->bounds();
            if (!r || point.x() < r->x || point.x() >= r->x + r->width || point.y() < r->y
                || point.y() >= r->y + r->height)
                continue;
            // Asked only of elements that hold the point, which saves a call for the others. An
            // unknown state drops the element and its subtree.
            const std::optional<bool> offscreen = (*child)->offscreen();
            if (!offscreen || *offscreen)
                continue;
            // The raw pointer stays good because `children` owns the elements until this visit
            // returns.
            kept.emplace_back(child->get(), QRect(r->x, r->y, r->width, r->height));
        }
        // Elements kept before the budget ran out are still compared here; visit then returns at
        // once for them.
        for (const auto& [child, rect] : kept) {
            path.append(rect);
            if (betterPath(path, best))
                best = path;
            visit(*child, depth + 1);
            path.removeLast();
        }
    }
};

} // namespace

struct UiaProbe::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::uint64_t window = 0;
    QPoint point;
    bool pending = false;
    bool stop = false;
    QPointer<QObject> target;
    std::function<void(const Answer&)> answer; // cleared under the mutex, read on the target's thread
};

QList<QRect> UiaProbe::collect(Element& root, QPoint point, steady_clock::time_point deadline, const Clock& clock)
{
    Walk walk{point, deadline, clock, elementBudget, {}, {}};
    walk.visit(root, 0);
    return walk.best;
}

UiaProbe::UiaProbe(std::shared_ptr<Shared> shared)
    : shared_(std::move(shared))
{
}

std::unique_ptr<UiaProbe> UiaProbe::start(
    QObject* target, std::function<void(const Answer&)> answer, ProviderMaker provider, Clock clock)
{
    auto shared = std::make_shared<Shared>();
    shared->target = target;
    shared->answer = std::move(answer);
    if (!clock)
        clock = [] { return steady_clock::now(); };
    if (!provider)
        provider = [] { return platform::automation::connectProvider(budgetMs); };
    try {
        std::thread([shared, provider = std::move(provider), clock = std::move(clock)] {
            const std::unique_ptr<platform::automation::Provider> source = provider();
            std::unique_lock lock(shared->mutex);
            for (;;) {
                // The predicate also catches a request made before this thread began to wait.
                shared->wake.wait(lock, [&] { return shared->stop || shared->pending; });
                if (shared->stop)
                    return;
                Answer a;
                a.window = shared->window;
                a.point = shared->point;
                shared->pending = false;
                // The walk runs unlocked, so ask and the destructor need not wait for it.
                lock.unlock();
                const steady_clock::time_point started = clock();
                // Without a provider or a root element the answer still goes out, with ok false
                // and no rectangles.
                if (std::unique_ptr<Element> root = source ? source->windowElement(a.window) : nullptr) {
                    a.ok = true;
                    a.rects = collect(*root, a.point, started + std::chrono::milliseconds(budgetMs), clock);
                }
                a.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(clock() - started).count();
                lock.lock();
                if (shared->stop)
                    return;
                if (shared->target) {
                    QMetaObject::invokeMethod(
                        shared->target,
                        [shared, a] {
                            // The callback is read without the mutex, so the probe has to be
                            // destroyed on the target's thread.
                            if (shared->answer)
                                shared->answer(a);
                        },
                        Qt::QueuedConnection);
                }
            }
        }).detach();
    } catch (const std::system_error& e) {
        qWarning("Screen capture: AT-SPI is off for this capture: its thread could not start (%s)", e.what());
        return nullptr;
    }
    return std::unique_ptr<UiaProbe>(new UiaProbe(std::move(shared)));
}

UiaProbe::~UiaProbe()
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
        shared_->answer = nullptr;
    }
    shared_->wake.notify_all();
}

void UiaProbe::ask(std::uint64_t window, QPoint point)
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->window = window;
        shared_->point = point;
        shared_->pending = true;
    }
    shared_->wake.notify_one();
}

} // namespace qx::capture
