// A bounded hand-over of work between the render thread and the encoder
// thread: push blocks while the queue is full, pop blocks while it is
// empty, and close() wakes both sides for good. Work is handed over in
// order; a pool of free buffers is taken newest first (Order::Newest), so
// that the buffer just released, still in the caches, is the next one
// written.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace glimmerdot::host {

enum class Order { Oldest, Newest };

template <typename Item>
class FrameQueue {
public:
    explicit FrameQueue(size_t capacity, Order order = Order::Oldest) : capacity_(capacity), order_(order) {}

    // False when the queue was closed; the item is then dropped.
    bool push(Item item) {
        std::unique_lock<std::mutex> lock(mutex_);
        notFull_.wait(lock, [&] { return closed_ || items_.size() < capacity_; });
        if (closed_) {
            return false;
        }
        items_.push_back(std::move(item));
        notEmpty_.notify_one();
        return true;
    }

    // Empty once the queue is closed and drained.
    std::optional<Item> pop() {
        std::unique_lock<std::mutex> lock(mutex_);
        notEmpty_.wait(lock, [&] { return closed_ || !items_.empty(); });
        if (items_.empty()) {
            return std::nullopt;
        }
        Item item;
        if (order_ == Order::Oldest) {
            item = std::move(items_.front());
            items_.pop_front();
        } else {
            item = std::move(items_.back());
            items_.pop_back();
        }
        notFull_.notify_one();
        return item;
    }

    void close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        notEmpty_.notify_all();
        notFull_.notify_all();
    }

private:
    size_t capacity_;
    Order order_;
    std::mutex mutex_;
    std::condition_variable notEmpty_;
    std::condition_variable notFull_;
    std::deque<Item> items_;
    bool closed_ = false;
};

}  // namespace glimmerdot::host
