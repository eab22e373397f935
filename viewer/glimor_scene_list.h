// glimor_scene_list: what the scene lists (atoms, bonds, magnetic atoms,
// polyhedra) share: singly linked nodes owned through `next`, numbered 1,
// 2, ... from the head, with a current (last) node where a push appends; one
// display list per node (`dlist`) and a main list calling the shown ones
// (`plotting_status` 0).
#pragma once
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

// Compiles the main list (made on first use) as the calls of the shown
// nodes' lists; nothing while the list is empty.
template <class Node>
void compile_main(const std::unique_ptr<Node>& head, std::optional<unsigned>& main) {
  if (!head) return;
  if (!main) main = glGenLists(1);
  glNewList(*main, GL_COMPILE);
  for (const Node* p = head.get(); p; p = p->next.get())
    if (p->plotting_status == 0) glCallList(p->dlist);
  glEndList();
}

// After a node was removed: the main list compiled again, so that it never
// names a deleted id (GL may hand it out again); empty when no node is left.
template <class Node>
void main_after_pop(const std::unique_ptr<Node>& head, std::optional<unsigned>& main) {
  if (head) {
    compile_main(head, main);
  } else if (main) {
    glNewList(*main, GL_COMPILE);
    glEndList();
  }
}

// The main list deleted and forgotten (the list was emptied).
inline void forget_main(std::optional<unsigned>& main) {
  if (main) glDeleteLists(*main, 1);
  main.reset();
}

// The scene-file fields of the list writers. A name fills w characters,
// blank-padded, and one blank follows a name that fills them all, so the next
// name or number stays a word of its own. A real takes w characters with d
// decimals, or as many as it needs with one blank before it when it does not
// fit (never asterisks, which would not read back).
inline std::string name_field(std::string_view s, std::size_t w) {
  std::string r(s.substr(0, std::min(w, s.size())));
  r.resize(w, ' ');
  if (r.back() != ' ') r += ' ';
  return r;
}
inline std::string real_field(double v, int w, int d) {
  char b[64];
  const int n = std::snprintf(b, sizeof b, "%*.*f", w, d, v);
  if (n >= w && b[0] != ' ') return std::string(" ") + b;
  return b;
}

}  // namespace glimor_scene_list
