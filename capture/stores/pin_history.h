#pragma once

// The in-memory list of recent shots that can be pinned again, bounded by a
// count and by the PNG and project bytes it holds.

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace qx::capture {

QByteArray encodePng(const QImage& picture);
// Null for a picture above the picture reader's pixel cap, checked before decoding.
QImage decodePng(const QByteArray& bytes);

class PinHistory {
public:
    enum class Order { ByUse = 0, ByCreation = 1 };

    static constexpr int defaultLimit = 20;
    static constexpr int maxLimit = 100;
    static constexpr std::int64_t defaultBudget = 50331648;

    struct Entry {
        std::int64_t id = 0;
        int version = 0;
        QImage picture;
        QByteArray png;
        QByteArray project;
        QPoint position;
        QPoint position2;
        bool flags[2] = {false, false};
        QString sourcePath;
        QString text;
        QString historyName;
        QString note;
        std::uint32_t clipboardSequence = 0; // the clipboard content it came from; 0 for none
        int kind = 0;
        std::int64_t created = 0;
        std::int64_t used = 0;

        // The decoded picture, or the PNG bytes decoded.
        QImage image() const;
    };

    std::int64_t add(Entry entry);
    void update(std::int64_t id, std::int64_t usedMs, const QImage& picture, const QByteArray& project,
        std::optional<QPoint> position = std::nullopt, std::optional<QString> sourcePath = std::nullopt);
    int setPicture(std::int64_t id, const QImage& picture, const QByteArray& project);
    void storePng(std::int64_t id, int version, const QByteArray& png);

    const Entry* findEntry(std::int64_t id) const;
    int versionOf(std::int64_t id) const;
    bool containsHistoryName(const QString& name) const;
    std::optional<std::int64_t> lastOfKind(int kind) const;
    std::optional<Entry> latest(const std::function<bool(std::int64_t)>& exclude = {}) const;

    int limit() const { return limit_; }
    void setLimit(int n);
    Order order() const { return order_; }
    void setOrder(Order order) { order_ = order; }
    std::int64_t budget() const { return budget_; }
    void setBudget(std::int64_t bytes) { budget_ = bytes; }
    std::int64_t totalBytes() const;
    const std::vector<Entry>& entries() const { return entries_; }

private:
    Entry* find(std::int64_t id);
    std::int64_t sortKey(const Entry& entry) const;
    bool newer(const Entry& a, const Entry& b) const;
    void trim();

    int limit_ = defaultLimit;
    std::int64_t budget_ = defaultBudget;
    Order order_ = Order::ByUse;
    std::int64_t nextId_ = 1;
    std::vector<Entry> entries_;
};

// "created" (trimmed, any case) orders by creation; anything else by use.
PinHistory::Order pinHistoryOrderFromText(const QString& text);

} // namespace qx::capture
