// glimor_scene_list: what the scene lists (atoms, bonds, and the lists that
// follow their pattern) share: singly linked nodes owned through `next`,
// numbered 1, 2, ... from the head, with a current (last) node where a push
// appends.
#pragma once
#include <memory>

namespace glimor_scene_list {

// Node n (1 is the head), or nullptr.
template <class Node>
Node* node_at(const std::unique_ptr<Node>& head, int n) {
  if (n < 1) return nullptr;
  Node* p = head.get();
  for (int i = 1; p && i < n; ++i) p = p->next.get();
  return p;
}

// Appends node; it becomes the current (last) node. True when it is the first.
template <class Node>
bool append(std::unique_ptr<Node>& head, Node*& current, std::unique_ptr<Node> node) {
  Node* raw = node.get();
  const bool first = !head;
  if (first)
    head = std::move(node);
  else
    current->next = std::move(node);
  current = raw;
  return first;
}

// Unlinks node n and hands it over (nullptr when it does not exist); the
// current node moves to its predecessor when it was the last.
template <class Node>
std::unique_ptr<Node> unlink(std::unique_ptr<Node>& head, Node*& current, int n) {
  if (n < 1 || !head) return nullptr;
  std::unique_ptr<Node>* link = &head;
  Node* pred = nullptr;
  for (int i = 1; *link && i < n; ++i) {
    pred = link->get();
    link = &(*link)->next;
  }
  if (!*link) return nullptr;
  std::unique_ptr<Node> gone = std::move(*link);
  *link = std::move(gone->next);
  if (current == gone.get()) current = pred;
  return gone;
}

template <class Node>
int count(const std::unique_ptr<Node>& head) {
  int n = 0;
  for (const Node* p = head.get(); p; p = p->next.get()) ++n;
  return n;
}

}  // namespace glimor_scene_list
