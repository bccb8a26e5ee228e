#pragma once
// The deadlines the server's connections wait on, kept so that the next one due is always at hand.
// A TimerList holds items whose deadlines all have the same lifetime (the request's, a reply's
// progress, an answered connection's idle time), so it stays in deadline order by appending: the
// front is always the first due and the one that has waited longest. A DeadlineSet holds items by
// deadlines of their own (a whole reply's, which depends on its length).
//
// An item carries its place in each as a member: `timer` for a TimerList, `replyDeadline` for a
// DeadlineSet. Nothing here allocates per step of a reply.

#include <chrono>
#include <list>
#include <map>

namespace kvizor::server {

using SteadyTime = std::chrono::steady_clock::time_point;

template <class Item>
class TimerList {
 public:
  struct Hook {
    TimerList* list = nullptr;
    typename std::list<Item*>::iterator pos;
    SteadyTime since{};     // when it entered the list, or last made progress there
    SteadyTime deadline{};  // since + the list's lifetime
  };

  // Puts the item at the back with its deadline `since + lifetime` (it must be in no other list); true
  // when the front of this list changed.
  bool Put(Item& item, SteadyTime since, std::chrono::milliseconds lifetime) {
    Hook& h = item.timer;
    h.since = since;
    h.deadline = since + lifetime;
    if (h.list == this) {
      // Progress: to the back of the same list, without a new node.
      const bool wasFront = items_.front() == &item;
      items_.splice(items_.end(), items_, h.pos);
      return wasFront;
    }
    h.list = this;
    h.pos = items_.insert(items_.end(), &item);
    return items_.size() == 1;
  }
  // Takes the item out; true when it was the front.
  bool Remove(Item& item) {
    Hook& h = item.timer;
    const bool wasFront = items_.front() == &item;
    items_.erase(h.pos);
    h.list = nullptr;
    return wasFront;
  }
  bool empty() const { return items_.empty(); }
  Item* Front() const { return items_.empty() ? nullptr : items_.front(); }
  // The front when its deadline has come.
  Item* Due(SteadyTime now) const { return !items_.empty() && items_.front()->timer.deadline <= now ? items_.front() : nullptr; }

 private:
  std::list<Item*> items_;
};

template <class Item>
class DeadlineSet {
 public:
  struct Hook {
    typename std::multimap<SteadyTime, Item*>::iterator pos;
    bool in = false;
    SteadyTime at{};
  };

  void Set(Item& item, SteadyTime at) {
    Hook& h = item.replyDeadline;
    if (h.in && h.at == at) return;
    h.at = at;
    if (h.in) {
      // The same node under its new time.
      auto node = items_.extract(h.pos);
      node.key() = at;
      h.pos = items_.insert(std::move(node));
      return;
    }
    h.pos = items_.emplace(at, &item);
    h.in = true;
  }
  void Clear(Item& item) {
    Hook& h = item.replyDeadline;
    if (!h.in) return;
    items_.erase(h.pos);
    h.in = false;
  }
  bool empty() const { return items_.empty(); }
  SteadyTime Earliest() const { return items_.begin()->first; }
  Item* Due(SteadyTime now) const { return !items_.empty() && items_.begin()->first <= now ? items_.begin()->second : nullptr; }

 private:
  std::multimap<SteadyTime, Item*> items_;
};

}  // namespace kvizor::server
