/*
 * Makes elements on first use and keeps the list of those the renderer has yet to hear of. A
 * setter that changes a value calls Touch, which queues the element on changed_ through
 * MarkPending; TakeChanges hands the list over and resets the flags, so the next change queues it
 * anew. byId_ owns the elements; order_ and changed_ hold plain pointers.
 */
#include "engine/ui.h"

#include <cassert>

namespace engine {

void Element::MarkPending() {
  pending_ = true;
  ui_->MarkPending(this);
}

void Label::SetText(std::string_view t) {
  Settle();
  if (text_.size() == t.size()) {
    if (SameChars(text_.data(), t.data(), t.size())) return;
    // A view of the text itself has its size only when it is the whole
    // text, which is the same.
    CopyChars(text_.data(), t.data(), t.size());
  } else {
    text_.assign(t);
  }
  Touch();
}

void Label::SetChangedText(std::string_view t) {
  Settle();
  if (text_.size() == t.size()) {
    CopyChars(text_.data(), t.data(), t.size());
  } else {
    text_.assign(t);
  }
  Touch();
}

template <typename T>
T& Ui::Get(const std::string& id, Element::Kind kind) {
  auto it = byId_.find(id);
  if (it == byId_.end()) {
    std::unique_ptr<Element> made;
    if constexpr (std::is_same_v<T, Element>) {
      made = std::make_unique<Element>(*this, id, Element::Kind::Object);
    } else {
      made = std::make_unique<T>(*this, id);
    }
    Element* raw = made.get();
    it = byId_.emplace(id, std::move(made)).first;
    order_.push_back(raw);
    // A new element counts as changed, so the renderer learns of it even if no value is ever set.
    raw->Touch();
  }
  assert(it->second->kind() == kind && "one id, one kind of element");
  (void)kind;
  return static_cast<T&>(*it->second);
}

// Get's body is in this source file, so each type that the header's getters use needs its line
// here to link.
template Element& Ui::Get<Element>(const std::string&, Element::Kind);
template Label& Ui::Get<Label>(const std::string&, Element::Kind);
template Image& Ui::Get<Image>(const std::string&, Element::Kind);
template Slider& Ui::Get<Slider>(const std::string&, Element::Kind);
template InputField& Ui::Get<InputField>(const std::string&, Element::Kind);
template Button& Ui::Get<Button>(const std::string&, Element::Kind);

Element* Ui::Find(const std::string& id) const {
  auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second.get();
}

const Font* Ui::GetFont(const std::string& name) {
  auto& f = fonts_[name];
  // Label::SetFont compares pointers, so one name must keep giving the same Font.
  if (!f) f = std::make_unique<Font>(Font{name});
  return f.get();
}

bool Ui::Press(const std::string& id) {
  Element* e = Find(id);
  if (e == nullptr || e->kind() != Element::Kind::Button) return false;
  static_cast<engine::Button*>(e)->Press();
  return true;
}

std::vector<Element*> Ui::TakeChanges() {
  std::vector<Element*> out;
  out.swap(changed_);
  for (Element* e : out) e->pending_ = false;
  return out;
}

void Ui::ClearElements() {
  // Pointers got earlier from Find, TakeChanges or the getters dangle after this.
  changed_.clear();
  order_.clear();
  byId_.clear();
}

}  // namespace engine
